/*
 * Paints the title shortened whenever the button is narrower than its size hint. The minimum width
 * and the elision both rest on textRoom(), which treats everything in the size hint except the
 * title as fixed.
 */
#include "theme/ElidedButton.h"

#include "theme/PlainToolTip.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace cadrel::theme {

ElidedButton::ElidedButton(const QString& text, QWidget* parent) : QPushButton(parent) {
    setText(text);
}

void ElidedButton::setText(const QString& text) {
    QPushButton::setText(text);
    setToolTip(plainToolTip(text));
}

QSize ElidedButton::minimumSizeHint() const {
    const QSize whole = sizeHint();
    return {whole.width() - textRoom(whole.width()) +
                fontMetrics().horizontalAdvance(QStringLiteral("\u2026")),
            whole.height()};
}

// Everything but the title (the style's margins, an icon) keeps its width; the title takes what is
// left.
int ElidedButton::textRoom(int width) const {
    // With a hint of 100 and a title of 70, the surroundings take 30, so width 80 leaves 50. Below
    // width 30 the result is negative, which paintEvent() clamps to 0.
    return width - (sizeHint().width() - fontMetrics().horizontalAdvance(text()));
}

bool ElidedButton::isElided() const {
    return width() < sizeHint().width();
}

void ElidedButton::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (isElided())
        option.text = fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, textRoom(width())));
    painter.drawControl(QStyle::CE_PushButton, option);
}

} // namespace cadrel::theme
