#include "app/common/ToolbarScopeTitle.h"

#include "theme/MacDesignTokens.h"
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
    return {10 + 14 + 6 + QFontMetrics(titleFont()).horizontalAdvance(m_title) + 10, 26};
}

void ToolbarScopeTitle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(shape, QColor(128, 128, 128, int(255 * 0.1)));
    painter.setPen(QPen(theme::MacDesignTokens::hairline().resolve(this), 0.5));
    painter.drawPath(shape);

    const QIcon icon = theme::SymbolImage::icon(m_icon);
    if (!icon.isNull())
        icon.paint(&painter, QRect(10, (height() - 14) / 2, 14, 14));
    painter.setFont(titleFont());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(10 + 14 + 6, 0, width() - 30, height()), Qt::AlignVCenter, m_title);
}

} // namespace cadrel::app
