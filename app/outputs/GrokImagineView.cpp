/*
 * Builds a grid of preview tiles from a list of posts, doing all its work in the constructor. Each
 * tile comes with its own picture and caption, and the code adds a gradient behind the picture, a
 * badge in front of it and a context menu. Painting is left to the two small widgets below, and
 * the tile list is kept in the order of the items.
 */
#include "app/outputs/GrokImagineView.h"

#include "app/outputs/AdaptiveGridLayout.h"
#include "app/outputs/ImageTile.h"
#include "app/outputs/OutputActions.h"
#include "app/outputs/OutputCardPainter.h"
#include "app/outputs/RemoteImageView.h"
#include "core/output/OutputUrl.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"

#include <QMenu>
#include <QPainter>

namespace cadrel::app {
namespace {

using OutputCardPainter::withAlpha;

// The square behind the preview: the brand gradient, faint.
class GradientSquare : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, withAlpha(theme::MacDesignTokens::indigo(), 0.12));
        gradient.setColorAt(1, withAlpha(theme::MacDesignTokens::pink(), 0.1));
        painter.fillRect(rect(), gradient);
    }
};

// The wand badge in the preview's top trailing corner.
class WandBadge : public QWidget {
public:
    // The badge takes no mouse events, so clicks and menu requests over it go to the tile's
    // widgets beneath.
    explicit WandBadge(QWidget* parent) : QWidget(parent) {
        setFixedSize(23, 23);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::MacDesignTokens::indigo());
        painter.drawEllipse(QRectF(rect()));
        // The symbol is tinted at 11 pixels and drawn at 6, 6, which centres it in the 23-pixel
        // circle: 6 + 11 + 6.
        const QPixmap wand = theme::SymbolImage::tinted(
            theme::SymbolImage::icon(QStringLiteral("wand.and.stars")), 11, Qt::white, devicePixelRatioF());
        painter.drawPixmap(QPointF(6, 6), wand);
    }
};

} // namespace

GrokImagineView::GrokImagineView(RemoteImageLoader& loader,
                                 const QList<core::OutputNormalizer::GrokImagineItem>& items, QWidget* parent)
    : QWidget(parent), m_grid(new AdaptiveGridLayout(ImageTile::kSide, 240, 12)) {
    setLayout(m_grid);
    m_grid->setContentsMargins(2, 2, 2, 2);
    for (const auto& item : items) {
        auto* tile = new ImageTile(loader, item.url, item.caption, this);
        auto* gradient = new GradientSquare(tile->square());
        // Set once and not by a layout, so the gradient does not follow a later change of the
        // square's size.
        gradient->setGeometry(tile->square()->rect());
        // Moves the gradient beneath its siblings in the square; it would otherwise lie over those
        // created earlier.
        gradient->lower();
        RemoteImageView* image = tile->imageView();
        image->setFailure(
            {QStringLiteral("wand.and.stars"), QString(), theme::MacDesignTokens::indigo(), 24});
        auto* badge = new WandBadge(tile->square());
        // Leaves 8 pixels to the top and to the right edge: the 23-pixel badge starts at kSide -
        // 31.
        badge->move(ImageTile::kSide - 8 - badge->width(), 8);
        tile->setContextMenuPolicy(Qt::CustomContextMenu);
        // A copy for the menu's handlers, which run long after the loop's reference to the item
        // has ended.
        const QString url = item.url;
        connect(tile, &QWidget::customContextMenuRequested, tile, [tile, url](const QPoint& pos) {
            QMenu menu(tile);
            menu.addAction(QStringLiteral("Open in Browser"), tile,
                           [tile, url] { OutputActions::openInBrowser(url, tile); })
                ->setEnabled(core::OutputUrl::openable(url).has_value());
            menu.addAction(QStringLiteral("Copy URL"), tile, [url] { OutputActions::copyText(url); });
            // Blocks until the menu closes, so the menu can live on the stack.
            menu.exec(tile->mapToGlobal(pos));
        });
        m_grid->addWidget(tile);
        m_tiles.append(tile);
    }
}

} // namespace cadrel::app
