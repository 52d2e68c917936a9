/*
 * Turns paste keys, focus changes and drags into signals, and paints itself according to whether
 * it is active. It reads no images itself: the receiver of dropped() or pasteRequested() does
 * that. Focus and the drag flag together decide the active state, so a change to either repaints
 * and emits activeChanged().
 */
#include "app/output-editing/ImageDropZone.h"

#include "theme/MacDesignTokens.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace cadrel::app {

namespace {

// A cheap look at the offered formats only; URLs are accepted without checking that they name
// images, which is left to the reader of the drop.
bool offersImages(const QMimeData* data) {
    return data && (data->hasUrls() || data->hasImage() || data->hasFormat(QStringLiteral("image/png")) ||
                    data->hasFormat(QStringLiteral("image/tiff")));
}

} // namespace

ImageDropZone::ImageDropZone(QWidget* parent) : QFrame(parent) {
    setFocusPolicy(Qt::ClickFocus);
    setAcceptDrops(true);
}

void ImageDropZone::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF rect = QRectF(this->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(rect, 8, 8);
    QColor fill = isActive() ? theme::MacDesignTokens::indigo() : QColor(128, 128, 128);
    fill.setAlphaF(isActive() ? 0.06 : 0.05);
    painter.fillPath(path, fill);
    QColor stroke = theme::MacDesignTokens::hairline().resolve(this);
    if (isActive()) {
        stroke = theme::MacDesignTokens::indigo();
        stroke.setAlphaF(0.6);
    }
    QPen pen(stroke, 1);
    // Dash lengths count in pen widths, so with a 1-pixel pen this is 5 pixels on and 3 off.
    pen.setDashPattern({5, 3});
    painter.setPen(pen);
    painter.drawPath(path);
}

void ImageDropZone::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        emit pasteRequested();
        return;
    }
    QFrame::keyPressEvent(event);
}

void ImageDropZone::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QFrame::mousePressEvent(event);
}

void ImageDropZone::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    update();
    emit activeChanged();
}

void ImageDropZone::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    update();
    emit activeChanged();
}

void ImageDropZone::dragEnterEvent(QDragEnterEvent* event) {
    // Leaving the event unaccepted refuses the drag, so no drop follows and the zone does not
    // light up.
    if (!offersImages(event->mimeData()))
        return;
    event->acceptProposedAction();
    setDropTargeted(true);
}

void ImageDropZone::dragLeaveEvent(QDragLeaveEvent* event) {
    QFrame::dragLeaveEvent(event);
    setDropTargeted(false);
}

void ImageDropZone::dropEvent(QDropEvent* event) {
    // A drop is not followed by a leave event, so the highlight has to be cleared here.
    setDropTargeted(false);
    event->acceptProposedAction();
    // The data belongs to the drag, so receivers must read it during the signal and not keep the
    // pointer.
    emit dropped(event->mimeData());
}

// Signals only real changes, so clearing an already clear flag costs no repaint.
void ImageDropZone::setDropTargeted(bool targeted) {
    if (m_dropTargeted == targeted)
        return;
    m_dropTargeted = targeted;
    update();
    emit activeChanged();
}

} // namespace cadrel::app
