#include "app/sidebar/SidebarTagChip.h"

#include "app/sidebar/SidebarTags.h"
#include "theme/LongLineBreaks.h"
#include "theme/MacDesignTokens.h"
#include "theme/PlainToolTip.h"
#include "theme/TextStyles.h"

#include <QPainter>

#include <algorithm>

namespace cadrel::app {

namespace Tokens = theme::MacDesignTokens;

namespace {
QFont chipFont() {
    return theme::TextStyles::systemFont(11, QFont::Medium);
}

constexpr int horizontalPadding = 12;
} // namespace

SidebarTagChip::SidebarTagChip(const QString& tag, bool active, QWidget* parent)
    : QAbstractButton(parent), m_tag(tag), m_active(active) {
    setText(SidebarTags::label(tag));
    // A long tag is shortened to the sidebar's width rather than widening it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateToolTip();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { emit tagTapped(m_tag); });
}

QSize SidebarTagChip::sizeHint() const {
    const QFontMetrics metrics(chipFont());
    return {metrics.horizontalAdvance(measured()) + horizontalPadding, metrics.height() + 4};
}

QSize SidebarTagChip::minimumSizeHint() const {
    const QFontMetrics metrics(chipFont());
    return {std::min(sizeHint().width(),
                     metrics.horizontalAdvance(QStringLiteral("#\u2026")) + horizontalPadding),
            metrics.height() + 4};
}

QString SidebarTagChip::measured() const {
    // No chip is as wide as this start of a tag: a tag of megabytes is measured by it alone on
    // every paint, not whole.
    constexpr qsizetype kLongestShown = 1024;
    return theme::LongLineBreaks::shownStart(text(), kLongestShown);
}

QString SidebarTagChip::shownText() const {
    const QFontMetrics metrics(chipFont());
    // At its natural width the whole label fits, whatever the rounding of its advance.
    if (metrics.horizontalAdvance(measured()) <= width() - horizontalPadding)
        return text();
    return metrics.elidedText(measured(), Qt::ElideRight, width() - horizontalPadding);
}

bool SidebarTagChip::isShortened() const {
    return shownText() != text();
}

void SidebarTagChip::updateToolTip() {
    // A tag is the user's data: shown as written, never read as markup. The filter tip already
    // names the whole tag; the clear tip names it too once the chip is shortened.
    if (m_active && isShortened())
        setToolTip(theme::plainToolTip(text() + QStringLiteral("\n") + SidebarTags::tooltip(m_tag, true)));
    else if (m_active)
        setToolTip(SidebarTags::tooltip(m_tag, true));
    else
        setToolTip(theme::plainToolTip(SidebarTags::tooltip(m_tag, false)));
}

void SidebarTagChip::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    updateToolTip();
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
    painter.drawText(rect(), Qt::AlignCenter, shownText());
}

} // namespace cadrel::app
