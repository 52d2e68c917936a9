/*
 * Paints its text itself, cut to the contents width, instead of leaving that to QLabel. setText()
 * stores a one-line form beside QLabel's full text, and the elision, painting and minimum height
 * follow from that form.
 */
#include "theme/ElidedLabel.h"

#include "theme/LongLineBreaks.h"
#include "theme/PlainToolTip.h"

#include <QPainter>

namespace cadrel::theme {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent, Qt::TextElideMode mode)
    : QLabel(parent), m_mode(mode) {
    setTextFormat(Qt::PlainText);
    setText(text);
}

void ElidedLabel::setText(const QString& text) {
    m_line = LongLineBreaks::onOneLine(text);
    // QLabel::setText is not virtual: called through a QLabel pointer, it would leave m_line at
    // the old text.
    QLabel::setText(text);
    setToolTip(plainToolTip(text));
}

QSize ElidedLabel::sizeHint() const {
    // For a text with line ends QLabel would ask for several lines of height, so the hint is then
    // computed from m_line.
    if (m_line == text())
        return QLabel::sizeHint();
    // What QLabel asks for its text when that is one line.
    const QMargins frame = contentsMargins();
    const int around = 2 * margin();
    return {fontMetrics().horizontalAdvance(m_line) + around + frame.left() + frame.right(),
            fontMetrics().height() + around + frame.top() + frame.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const {
    // Room for "…" within the label's padding (a chip's style sheet gives it some).
    const QMargins frame = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) + frame.left() + frame.right(),
            sizeHint().height()};
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(m_line, m_mode, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    painter.drawText(area, int(alignment()), shownText());
}

} // namespace cadrel::theme
