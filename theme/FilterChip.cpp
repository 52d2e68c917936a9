/*
 * Draws a filter button as a capsule with an optional icon before its text. The fixed size policy
 * keeps the chip at the size sizeHint() computes, and paintEvent() places its content with the
 * same padding, icon size and gap. A click only runs the stored action; the look changes when the
 * owner calls setSelected(), and colors() turns that flag into fill, text and border at each
 * paint.
 */
#include "theme/FilterChip.h"

#include "theme/AppColors.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

namespace cadrel::theme {

namespace {
const QMargins chipPadding(14, 7, 14, 7);
constexpr int iconSpacing = 4;
} // namespace

FilterChip::FilterChip(const QString& title, std::optional<QString> icon, bool isSelected,
                       std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_icon(std::move(icon)), m_selected(isSelected), m_action(std::move(action)) {
    setText(title);
    setFont(TextStyles::font(TextStyles::TextStyle::subheadline));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

void FilterChip::setIcon(std::optional<QString> symbol) {
    m_icon = std::move(symbol);
    // An icon widens the chip and may make it taller, so the layout has to ask for the size again;
    // a repaint alone would leave the text short of room.
    updateGeometry();
    update();
}

void FilterChip::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

FilterChip::Colors FilterChip::colors() const {
    if (m_selected)
        return {AppColors::accentFill().resolve(this), QColor(Qt::white), QColor()};
    return {AppColors::subtleFill(palette()), SystemColors::label(palette()),
            AppColors::chipOutline().resolve(this)};
}

int FilterChip::iconSize() const {
    return QFontMetrics(TextStyles::font(TextStyles::TextStyle::caption2)).height();
}

QSize FilterChip::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    int width = metrics.horizontalAdvance(text());
    int height = metrics.height();
    if (m_icon) {
        width += iconSize() + iconSpacing;
        height = std::max(height, iconSize());
    }
    return QSize(width, height).grownBy(chipPadding);
}

void FilterChip::paintEvent(QPaintEvent*) {
    const Colors c = colors();
    const QRectF bounds = rect();
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(capsule);
    painter.fillPath(capsule, c.fill);
    if (c.border.isValid()) {
        // Half a pixel in on each side, the 1-wide pen covers the outermost pixels whole instead
        // of losing its outer half to the clip.
        const QRectF inner = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(c.border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    }

    QRect content = rect().marginsRemoved(chipPadding);
    if (m_icon) {
        const int size = iconSize();
        const QPixmap image =
            SymbolImage::tinted(SymbolImage::icon(*m_icon), size, c.text, devicePixelRatioF());
        const QRect iconRect(content.left(), content.center().y() - size / 2, size, size);
        if (!image.isNull())
            painter.drawPixmap(iconRect, image);
        // QRect::right() is left + width - 1, hence the + 1: an icon of 12 at left 14 ends at 25
        // and the text starts at 30. The shift also happens for a null image, so the text stays
        // where sizeHint() made room for it.
        content.setLeft(iconRect.right() + 1 + iconSpacing);
    }
    painter.setPen(c.text);
    painter.setFont(font());
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

} // namespace cadrel::theme
