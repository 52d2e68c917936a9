/*
 * Paints a rounded pill holding a symbol and a title, both in the palette's window text colour.
 * The constructor stores the two and fixes the size policy, so the size hint alone decides the
 * widget's size in a layout. The hint and the painting share the same offsets and the same font
 * helper, and must change together.
 */
#include "app/common/ToolbarScopeTitle.h"

#include "theme/AppColors.h"
#include "theme/SymbolImage.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace cadrel::app {

ToolbarScopeTitle::ToolbarScopeTitle(const QString& icon, const QString& title, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_title(title) {
    setObjectName("ToolbarScopeTitle");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont ToolbarScopeTitle::titleFont() const {
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize ToolbarScopeTitle::sizeHint() const {
    // Left margin, symbol, gap, title, right margin: a title 60 pixels wide gives 10 + 14 + 6 + 60
    // + 10 = 100.
    return {10 + 14 + 6 + QFontMetrics(titleFont()).horizontalAdvance(m_title) + 10, 26};
}

void ToolbarScopeTitle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(shape, theme::AppColors::subtleFill(palette()));
    painter.setPen(QPen(theme::AppColors::chipOutline().resolve(this), 1));
    painter.drawPath(shape);

    // The symbol takes the title's colour: an icon theme's own dark glyph would vanish on a dark bar.
    const QColor text = palette().color(QPalette::WindowText);
    const QPixmap symbol =
        theme::SymbolImage::tinted(theme::SymbolImage::icon(m_icon), 14, text, devicePixelRatioF());
    if (!symbol.isNull())
        painter.drawPixmap(QRect(10, (height() - 14) / 2, 14, 14), symbol);
    painter.setFont(titleFont());
    painter.setPen(text);
    // The text starts at 30, where the symbol and its gap end.
    painter.drawText(QRect(10 + 14 + 6, 0, width() - 30, height()), Qt::AlignVCenter, m_title);
}

} // namespace cadrel::app
