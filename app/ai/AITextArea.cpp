#include "app/ai/AITextArea.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace cadrel::app {

AITextArea::AITextArea(int minLines, int maxLines, int minHeight, QWidget* parent)
    : theme::LongTextEdit(parent), m_minLines(minLines), m_maxLines(maxLines), m_minHeight(minHeight) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &AITextArea::fitHeight);
    fitHeight();
}

int AITextArea::textLines() const {
    // A plain text layout measures the document in lines.
    return std::max(1, int(std::lround(document()->documentLayout()->documentSize().height())));
}

qreal AITextArea::lineHeight() const {
    // The layout rounds each line up to whole pixels; before any layout the font's spacing stands in.
    const QTextLayout* layout = document()->firstBlock().layout();
    if (layout && layout->lineCount() > 0)
        return layout->lineAt(0).height();
    return std::ceil(QFontMetricsF(document()->defaultFont()).lineSpacing());
}

QSize AITextArea::sizeHint() const {
    const int lines = std::clamp(textLines(), m_minLines, m_maxLines);
    // Whatever surrounds the text (frame, border, a style's padding) as the widget lays it out now.
    const int chrome = height() - viewport()->height();
    const int text = int(lines * lineHeight() + 2 * document()->documentMargin()) + 1;
    return {QPlainTextEdit::sizeHint().width(), std::max(text + chrome, m_minHeight)};
}

void AITextArea::fitHeight() {
    const bool fits = textLines() <= m_maxLines;
    setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setFixedHeight(sizeHint().height());
    // Typing may have scrolled before the field grew; a text that fits shows from its first line.
    if (fits)
        verticalScrollBar()->setValue(0);
}

void AITextArea::resizeEvent(QResizeEvent* event) {
    theme::LongTextEdit::resizeEvent(event);
    fitHeight(); // wrapping follows the width
}

} // namespace cadrel::app
