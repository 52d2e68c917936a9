/*
 * Draws one stitch in the list and reports what the user wants done with it. Mouse and keyboard
 * input end in the signals selected, deleteRequested and stepRequested; the row itself changes no
 * stitch and does not know its neighbours. Its look depends on three states: active, hovering and
 * focused. The child widgets are updated when a state is set, while the background and focus ring
 * are painted in paintEvent, so a change of state must also call update().
 */
#include "app/stitches/StitchListRow.h"

#include "app/stitches/StitchIconTile.h"
#include "app/stitches/StitchStyle.h"
#include "app/stitches/StitchTexts.h"
#include "theme/AppColors.h"
#include "theme/Appearance.h"
#include "theme/ElidedLabel.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"

#include <QHBoxLayout>
#include <QKeyEvent>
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
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 7, 10, 7);
    layout->setSpacing(10);
    m_icon = new StitchIconTile(32, 8, this);
    layout->addWidget(m_icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_title = new theme::ElidedLabel(StitchTexts::stitchTitle(stitch.title), this);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::Medium);
    m_title->setFont(titleFont);
    m_summary = StitchStyle::plainLabel(StitchTexts::summaryLine(stitch), QStringLiteral("tertiary"), this);
    QFont small = m_summary->font();
    small.setPixelSize(11);
    m_summary->setFont(small);
    // One line: a long title ends in "…" at the row's edge, the whole of it in its tooltip.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_title);
    texts->addWidget(m_summary);
    layout->addLayout(texts, 1);

    m_delete = new QPushButton(this);
    m_delete->setObjectName(QStringLiteral("plain"));
    m_delete->setIcon(theme::SymbolImage::tinted(theme::SymbolImage::icon(QStringLiteral("trash")), 11,
                                                 theme::SystemColors::tertiaryLabel(palette()),
                                                 devicePixelRatioF()));
    m_delete->setIconSize(QSize(11, 11));
    // The button never takes focus, so the keyboard stays with the row and Tab stops once per row.
    m_delete->setFocusPolicy(Qt::NoFocus);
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
    // Called last because it colours the icon and the title, which must exist by then.
    setActive(active);
}

void StitchListRow::setActive(bool active) {
    m_active = active;
    m_icon->setActive(active);
    // The indigo reads below 4.5:1 on its own tint in dark, where the lighter accent takes its place.
    const QColor title = theme::appearanceOf(this) == theme::Appearance::dark
                             ? theme::AppColors::accent().dark()
                             : theme::MacDesignTokens::indigo();
    // An empty style sheet removes the accent, and the title falls back to its normal colour.
    m_title->setStyleSheet(active ? QStringLiteral("color:%1;").arg(title.name()) : QString());
    update();
}

void StitchListRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The title's colour is written into a style sheet as a fixed value and does not follow the
    // palette, so it is worked out again when the appearance changes.
    if (event->type() == QEvent::PaletteChange)
        setActive(m_active);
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
    // A press that is dragged off the row and released outside it selects nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit selected();
    QWidget::mouseReleaseEvent(event);
}

void StitchListRow::keyPressEvent(QKeyEvent* event) {
    // Keys held with Ctrl, Shift, Alt or Meta are left to the base class. The keypad flag is let
    // through because the keypad's Enter carries it.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit selected();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        emit deleteRequested();
        return;
    case Qt::Key_Up:
        emit stepRequested(-1);
        return;
    case Qt::Key_Down:
        emit stepRequested(1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void StitchListRow::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The focus ring is painted from hasFocus(), so gaining or losing focus needs a repaint.
    update();
}

void StitchListRow::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void StitchListRow::paintEvent(QPaintEvent*) {
    // A default QColor is invalid, which stands for no background. Active wins over hovering when
    // both hold.
    QColor fill;
    if (m_active) {
        fill = theme::MacDesignTokens::indigo();
        fill.setAlphaF(0.1f);
    } else if (m_hovering) {
        fill = theme::MacDesignTokens::hoverFill().resolve(palette());
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    if (fill.isValid())
        p.fillPath(path, fill);
    if (hasFocus()) {
        QColor ring = theme::MacDesignTokens::blue();
        ring.setAlphaF(0.6f);
        p.setPen(QPen(ring, 1.5));
        // The inset of 0.75 is half the 1.5 pen width, which keeps the whole stroke inside the
        // widget instead of clipping its outer half.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
    }
}

} // namespace cadrel::app
