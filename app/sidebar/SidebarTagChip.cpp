#include "app/sidebar/SidebarTagChip.h"

#include "app/sidebar/SidebarTags.h"
#include "theme/MacDesignTokens.h"
#include "theme/PlainToolTip.h"
#include "theme/TextStyles.h"

#include <QPainter>

namespace cadrel::app {

namespace Tokens = theme::MacDesignTokens;

namespace {
QFont chipFont() {
    return theme::TextStyles::systemFont(11, QFont::Medium);
}
} // namespace

SidebarTagChip::SidebarTagChip(const QString& tag, bool active, QWidget* parent)
    : QAbstractButton(parent), m_tag(tag), m_active(active) {
    setText(SidebarTags::label(tag));
    // A tag is the user's data: shown as written, never read as markup.
    const QString tip = SidebarTags::tooltip(tag, active);
    setToolTip(active ? tip : theme::plainToolTip(tip));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { emit tagTapped(m_tag); });
}

QSize SidebarTagChip::sizeHint() const {
    const QFontMetrics metrics(chipFont());
    return {metrics.horizontalAdvance(text()) + 12, metrics.height() + 4};
}

void SidebarTagChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_active ? Tokens::blueFill() : Tokens::blueTint());
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
    painter.setFont(chipFont());
    // Small words on the tint: the blue made for text, as the blue itself reads below 4.5:1 there.
    painter.setPen(m_active ? QColor(Qt::white) : Tokens::blueText().resolve(this));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace cadrel::app
