#include "app/detail/VariableHighlighter.h"

#include "theme/MacDesignTokens.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace cadrel::app {

VariableHighlighter::VariableHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(static_cast<QObject*>(nullptr)),
      m_color(theme::MacDesignTokens::indigoText().light()) {
    setParent(document);
    follow(document);
    setDocument(document);
    connect(document, &QTextDocument::contentsChange, this, &VariableHighlighter::remarkMovedPlaceholders);
}

// Connected before the base class's own handler, so the placeholders are current when Qt marks the
// changed lines; remarkMovedPlaceholders runs after it, for lines outside the change.
void VariableHighlighter::follow(QTextDocument* document) {
    connect(document, &QTextDocument::contentsChange, this, &VariableHighlighter::textChanging);
}

void VariableHighlighter::loadUnmarked(const QString& text, const std::function<void()>& load) {
    QTextDocument* doc = document();
    // Every handler of this object, Qt's own included (the base class connects its private slot,
    // named here as it is to connect it again).
    disconnect(doc, nullptr, this, nullptr);
    load();
    m_before.clear();
    m_changed = {};
    // The document keeps a text's positions unless it holds carriage returns (CR LF is one break)
    // or a long line was cut into pieces for display (a break of the document's own between them).
    const bool samePositions = !text.contains(u'\r') && doc->characterCount() - 1 == text.size();
    m_ranges = placeholders(samePositions ? text : doc->toPlainText());
    follow(doc);
    connect(doc, SIGNAL(contentsChange(int, int, int)), this, SLOT(_q_reformatBlocks(int, int, int)));
    connect(doc, &QTextDocument::contentsChange, this, &VariableHighlighter::remarkMovedPlaceholders);
}

QList<VariableHighlighter::Range> VariableHighlighter::placeholders(const QString& text) {
    // Two opening braces, one or more characters other than "}" (line breaks included), two
    // closing braces; found left to right, none inside another. The first "}" after an opening
    // decides: it must start the closing pair. Scanned by hand: a long body holds thousands of
    // placeholders, and a match object for each costs more than the scan.
    const QStringView view(text);
    QList<Range> ranges;
    qsizetype close = -1; // the first "}" at or after the current search position, once known
    for (qsizetype open = view.indexOf(u"{{"); open >= 0;) {
        if (close < open + 2)
            close = view.indexOf(u'}', open + 2);
        if (close < 0)
            break;
        if (close > open + 2 && close + 1 < view.size() && view[close + 1] == u'}') {
            ranges.append({int(open), int(close + 2)});
            open = view.indexOf(u"{{", close + 2);
        } else {
            open = view.indexOf(u"{{", open + 1);
        }
    }
    return ranges;
}

void VariableHighlighter::setColor(const QColor& text) {
    if (text == m_color)
        return;
    m_color = text;
    rehighlight();
}

void VariableHighlighter::textChanging(int from, int removed, int added) {
    m_before.clear();
    m_changed = {from, from + added};
    const int delta = added - removed;
    for (const Range& range : std::as_const(m_ranges)) {
        if (range.end <= from)
            m_before.append(range);
        else if (range.start >= from + removed)
            m_before.append({range.start + delta, range.end + delta});
        else
            m_before.append({std::min(range.start, from), std::max(range.end + delta, from + added)});
    }
    // The document separates lines with U+2029; as plain text each is one "\n", so positions agree.
    m_ranges = placeholders(document()->toPlainText());
}

void VariableHighlighter::remarkMovedPlaceholders() {
    const QList<Range> before = std::exchange(m_before, {});
    // Qt has just marked the changed lines themselves.
    const auto outsideChange = [this](const Range& range) {
        return range.start < m_changed.start || range.end > m_changed.end;
    };
    for (const Range& range : before) {
        if (outsideChange(range) && !m_ranges.contains(range))
            rehighlightRange(range);
    }
    for (const Range& range : std::as_const(m_ranges)) {
        if (outsideChange(range) && !before.contains(range))
            rehighlightRange(range);
    }
}

void VariableHighlighter::rehighlightRange(const Range& range) {
    const QTextBlock last = document()->findBlock(std::max(range.start, range.end - 1));
    for (QTextBlock block = document()->findBlock(range.start); block.isValid(); block = block.next()) {
        rehighlightBlock(block);
        if (block == last)
            break;
    }
}

void VariableHighlighter::highlightBlock(const QString& text) {
    if (m_ranges.isEmpty())
        return;
    const int start = currentBlock().position();
    const int end = start + int(text.size());
    QTextCharFormat format;
    format.setForeground(m_color);
    format.setBackground(theme::MacDesignTokens::indigoTint());
    format.setFontWeight(QFont::DemiBold);
    auto it = std::upper_bound(m_ranges.cbegin(), m_ranges.cend(), start,
                               [](int position, const Range& range) { return position < range.end; });
    for (; it != m_ranges.cend() && it->start < end; ++it) {
        const int from = std::max(it->start, start);
        setFormat(from - start, std::min(it->end, end) - from, format);
    }
}

} // namespace cadrel::app
