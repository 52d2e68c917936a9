#include "app/stitches/StitchListRow.h"

#include "app/stitches/StitchIconTile.h"
#include "app/stitches/StitchStyle.h"
#include "app/stitches/StitchTexts.h"
#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadrel::app {

StitchListRow::StitchListRow(const core::StitchSummary& stitch, bool active, QWidget* parent)
    : QWidget(parent), m_id(stitch.id), m_active(active) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 7, 10, 7);
    layout->setSpacing(10);
    m_icon = new StitchIconTile(32, 8, this);
    m_icon->setActive(active);
    layout->addWidget(m_icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_title = StitchStyle::plainLabel(StitchTexts::stitchTitle(stitch.title), QString(), this);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::Medium);
    m_title->setFont(titleFont);
    if (active)
        m_title->setStyleSheet(QStringLiteral("color:%1;").arg(theme::MacDesignTokens::indigo().name()));
    m_summary = StitchStyle::plainLabel(StitchTexts::summaryLine(stitch), QStringLiteral("tertiary"), this);
    QFont small = m_summary->font();
    small.setPixelSize(11);
    m_summary->setFont(small);
    // One line: a long title is cut at the row's edge.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_title);
    texts->addWidget(m_summary);
    layout->addLayout(texts, 1);

    m_delete = new QPushButton(QStringLiteral("\u2715"), this);
    m_delete->setObjectName(QStringLiteral("plain"));
    m_delete->setToolTip(QStringLiteral("Delete stitch"));
    m_delete->setFixedSize(24, 24);
    m_delete->setCursor(Qt::PointingHandCursor);
    m_delete->setVisible(false);
    // Keeps the row's height while the button comes and goes.
    QSizePolicy keep = m_delete->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_delete->setSizePolicy(keep);
    connect(m_delete, &QPushButton::clicked, this, &StitchListRow::deleteRequested);
    layout->addWidget(m_delete);
}

void StitchListRow::setHovering(bool on) {
    m_hovering = on;
    m_delete->setVisible(on);
    update();
}

void StitchListRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void StitchListRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void StitchListRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit selected();
    QWidget::mouseReleaseEvent(event);
}

void StitchListRow::paintEvent(QPaintEvent*) {
    QColor fill;
    if (m_active) {
        fill = theme::MacDesignTokens::indigo();
        fill.setAlphaF(0.1f);
    } else if (m_hovering) {
        fill = theme::MacDesignTokens::hoverFill().resolve(palette());
    } else {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, fill);
}

} // namespace cadrel::app
