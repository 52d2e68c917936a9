#include "app/quickpanel/GrowingTextField.h"

#include "theme/SoftBreaks.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace cadrel::app {

GrowingTextField::GrowingTextField(int maxLines, QWidget* parent)
    : QPlainTextEdit(parent), m_maxLines(maxLines) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(2);
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextField::fitHeight);
}

QString GrowingTextField::text() const {
    return theme::SoftBreaks::plainText(document());
}

void GrowingTextField::setText(const QString& text) {
    if (text == this->text())
        return;
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

int GrowingTextField::visibleLines() const {
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    return std::clamp(lines, 1, m_maxLines);
}

QSize GrowingTextField::sizeHint() const {
    const QMargins margins = contentsMargins();
    // The frame, border and padding are part of the contents margins.
    const int height = visibleLines() * fontMetrics().lineSpacing() + 2 * int(document()->documentMargin()) +
                       margins.top() + margins.bottom();
    return {QPlainTextEdit::sizeHint().width(), height};
}

void GrowingTextField::fitHeight() {
    setVerticalScrollBarPolicy(visibleLines() >= m_maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Only a change of height asks the form for a new layout: in a form of many fields, laying
    // every row out again at each key held the window for a fifth of a second.
    const int height = sizeHint().height();
    if (height == this->height() && minimumHeight() == height && maximumHeight() == height)
        return;
    setFixedHeight(height);
    updateGeometry();
}

// A style sheet applied or a font changed gives the field other margins or lines: it takes its
// height at once rather than at the first key typed into it.
void GrowingTextField::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        fitHeight();
}

void GrowingTextField::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    fitHeight(); // wrapping depends on the width
}

void GrowingTextField::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && event->modifiers() == Qt::NoModifier) {
        emit submitted();
        return;
    }
    if (isReturn && event->modifiers() == Qt::AltModifier) {
        insertPlainText(QStringLiteral("\n"));
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace cadrel::app
