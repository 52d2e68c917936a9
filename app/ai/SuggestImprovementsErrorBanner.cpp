/*
 * Shows a failure message beside a warning symbol on a rounded, red-tinted box. showError() goes
 * through setMessage() and then sets the tooltip and the visibility, so one call moves the banner
 * between its shown and hidden states. Icon and text colours are set by restyle(), which is bound
 * to the theme, while paintEvent() works out the box's red from the palette each time.
 */
#include "app/ai/SuggestImprovementsErrorBanner.h"

#include "app/ai/AIStyle.h"
#include "theme/Appearance.h"
#include "theme/ColorMath.h"
#include "theme/LongLineBreaks.h"
#include "theme/PlainToolTip.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace cadrel::app {
namespace {

constexpr int iconSize = 12;

} // namespace

SuggestImprovementsErrorBanner::SuggestImprovementsErrorBanner(const QString& message, QWidget* parent)
    : QWidget(parent), m_icon(new QLabel(this)),
      m_message(AIStyle::plainLabel(QString(), theme::TextStyles::systemFont(12), this)) {
    setObjectName(QStringLiteral("suggestImprovementsErrorBanner"));
    m_icon->setTextFormat(Qt::PlainText);
    m_icon->setFixedSize(iconSize, iconSize);
    m_message->setObjectName(QStringLiteral("suggestErrorMessage"));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addWidget(m_message, 1);
    setMessage(message);
    theme::ThemeBinding::bind(this, [this] { restyle(); });
}

void SuggestImprovementsErrorBanner::setMessage(const QString& message) {
    // The label may hold a form altered for display, so message() answers from this copy.
    m_text = message;
    m_message->setText(theme::LongLineBreaks::shownInLabel(message));
}

void SuggestImprovementsErrorBanner::showError(const std::optional<QString>& error, const QString& detail) {
    // No error also empties the text, so the old message does not linger in message() after the
    // banner is hidden this way.
    setMessage(error.value_or(QString()));
    m_message->setToolTip(theme::plainToolTip(detail));
    setVisible(error.has_value());
}

QString SuggestImprovementsErrorBanner::message() const {
    return m_text;
}

void SuggestImprovementsErrorBanner::restyle() {
    const QColor red = theme::SystemColors::red(theme::appearanceOf(palette()));
    // The colour is drawn into the pixmap, so a change of appearance needs a new one; the pixel
    // ratio keeps it sharp on dense screens.
    m_icon->setPixmap(AIStyle::symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), red, iconSize,
                                            devicePixelRatioF()));
    m_message->setStyleSheet(
        QStringLiteral("QLabel{color:%1;background:transparent;}")
            .arg(theme::ColorMath::css(theme::SystemColors::redText(theme::appearanceOf(palette())))));
    update();
}

void SuggestImprovementsErrorBanner::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    const QColor red = theme::SystemColors::red(theme::appearanceOf(palette()));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel inward keeps the 1-pixel border whole and on pixel centres: at a width of 100
    // it runs from 0.5 to 99.5.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, theme::ColorMath::withOpacity(red, 0.08));
    painter.setPen(QPen(theme::ColorMath::withOpacity(red, 0.3), 1));
    painter.drawPath(shape);
}

} // namespace cadrel::app
