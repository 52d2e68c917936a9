/*
 * Splits a prompt into literal runs and placeholder names and shows each piece as a child widget
 * in a flow layout. pieces() does the parsing and knows no widgets; rebuild() runs it on the
 * stored text, at construction and on each changed text, and replaces the whole set of widgets, so
 * pointers taken from pieceWidgets() are invalid after a change.
 */
#include "theme/PromptTextView.h"

#include "theme/InlineFlowLayout.h"
#include "theme/TextStyles.h"
#include "theme/VariableChip.h"

#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace cadrel::theme {

namespace {

// A literal run: wraps inside the width it is offered, but asks for its unwrapped width first so
// the flow can tell whether it still fits in the current row.
class TextRun : public QLabel {
public:
    TextRun(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setFont(TextStyles::systemFont(15, QFont::Normal, true));
        setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    QSize sizeHint() const override {
        // Without a wrap flag the text is measured broken only at its own newlines; the margins
        // are added by hand because this bypasses QLabel's own hint.
        const QSize text = fontMetrics().size(0, this->text());
        const QMargins m = contentsMargins();
        return QSize(text.width() + m.left() + m.right() + 2 * margin(),
                     text.height() + m.top() + m.bottom() + 2 * margin());
    }
};

QString trimSpacesAndTabs(const QString& name) {
    qsizetype start = 0, end = name.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(name[start]))
        ++start;
    while (end > start && blank(name[end - 1]))
        --end;
    return name.mid(start, end - start);
}

} // namespace

QList<PromptTextView::Piece> PromptTextView::pieces(const QString& text) {
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{([^}]+)\\}\\}"));
    QList<Piece> result;
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // For "Hi {{ name }}!" the match spans 3 to 13: the run "Hi " is added, then the variable
        // "name", and the rest from 13 gives "!". Placeholders side by side leave no run between
        // them.
        if (match.capturedStart() > last)
            result.append({false, text.mid(last, match.capturedStart() - last)});
        // A name of blanks only still makes a variable, with an empty text.
        result.append({true, trimSpacesAndTabs(match.captured(1))});
        last = match.capturedEnd();
    }
    if (last < text.size())
        result.append({false, text.mid(last)});
    return result;
}

PromptTextView::PromptTextView(const QString& text, QWidget* parent)
    : QWidget(parent), m_text(text), m_layout(new InlineFlowLayout(this, 0)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    rebuild();
}

void PromptTextView::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    rebuild();
}

QList<QWidget*> PromptTextView::pieceWidgets() const {
    QList<QWidget*> widgets;
    for (int i = 0; i < m_layout->count(); ++i)
        widgets.append(m_layout->itemAt(i)->widget());
    return widgets;
}

void PromptTextView::rebuild() {
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so both go; the loop ends when
        // takeAt() returns null.
        delete item->widget();
        delete item;
    }
    for (const Piece& piece : pieces(m_text)) {
        if (!piece.isVariable) {
            m_layout->addWidget(new TextRun(piece.text, this));
            continue;
        }
        // The chip with two points above and below, so it sits in a line of text.
        auto* holder = new QWidget(this);
        auto* padding = new QVBoxLayout(holder);
        padding->setContentsMargins(0, 2, 0, 2);
        padding->addWidget(new VariableChip(piece.text, holder));
        m_layout->addWidget(holder);
    }
    updateGeometry();
}

} // namespace cadrel::theme
