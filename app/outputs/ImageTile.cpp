/*
 * Lays out a fixed-width card: a gray square, an image view that fills it and, below them, a
 * caption when there is one. The constructor does this once, since the square keeps its size; only
 * the rounded mask is cut again on each resize. A left click released inside the card goes out as
 * a signal.
 */
#include "app/outputs/ImageTile.h"

#include "app/outputs/OutputCardPainter.h"
#include "app/outputs/RemoteImageView.h"
#include "core/output/OutputUrl.h"
#include "theme/LineLimitedLabel.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

// The picture's square: light gray until (or unless) a picture covers it.
class GraySquare : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), OutputCardPainter::gray(0.08));
    }
};

} // namespace

ImageTile::ImageTile(RemoteImageLoader& loader, const QString& url, const QString& caption, QWidget* parent)
    : OutputCard(10, parent), m_square(new GraySquare(this)), m_image(new RemoteImageView(loader, m_square)) {
    setFixedWidth(kSide);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_square->setFixedSize(kSide, kSide);
    m_image->setGeometry(m_square->rect());
    m_image->setUrl(core::OutputUrl::parse(url));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_square);
    // An empty caption adds no row, so the card ends at the square without the caption's margins.
    if (!caption.isEmpty()) {
        auto* label = new theme::LineLimitedLabel(caption, 2, this);
        label->setFont(theme::TextStyles::systemFont(11));
        label->setColor(theme::SystemColors::secondaryLabel);
        auto* captionRow = new QVBoxLayout;
        captionRow->setContentsMargins(8, 6, 8, 6);
        captionRow->addWidget(label);
        column->addLayout(captionRow);
    }
}

void ImageTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    // The mask clips the children too, so the square's corners cannot stick out of the rounded
    // card.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void ImageTile::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the card and released outside it counts as cancelled.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit activated();
}

} // namespace cadrel::app
