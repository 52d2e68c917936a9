/*
 * Shows a list of images as a grid of clickable tiles on a painted card. An image's index ties its
 * tile to its entry in m_images and to its place in the lightbox, so all three keep the same
 * order. A click leads to the lightbox, which is created on first use; a context menu leads to
 * saving, opening or copying the address. Saving is handed to an ImageSaver that gets its two
 * dialogs from here as callbacks.
 */
#include "app/outputs/ImageOutputView.h"

#include "app/outputs/AdaptiveGridLayout.h"
#include "app/outputs/ImageLightbox.h"
#include "app/outputs/ImageSaver.h"
#include "app/outputs/ImageTile.h"
#include "app/outputs/OutputActions.h"
#include "app/outputs/OutputCardPainter.h"
#include "app/outputs/RemoteImageLoader.h"
#include "app/outputs/RemoteImageView.h"
#include "core/output/OutputUrl.h"
#include "theme/MacDesignTokens.h"

#include <QAbstractScrollArea>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>

namespace cadrel::app {
namespace {

// The lightbox lies over what the user sees: the viewport of the scroll area the grid is in.
QWidget* lightboxHost(QWidget* view) {
    // Climbs the parents and stops at the nearest scroll area.
    for (QWidget* w = view->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            return area->viewport();
    }
    // Without a scroll area around it, the view itself carries the lightbox.
    return view;
}

} // namespace

ImageOutputView::ImageOutputView(RemoteImageLoader& loader,
                                 const QList<core::OutputNormalizer::ImageItem>& images, QWidget* parent)
    : QWidget(parent), m_loader(loader), m_images(images),
      m_grid(new AdaptiveGridLayout(ImageTile::kSide, ImageTile::kSide, 12)) {
    // The saver's callbacks open dialogs and hold this guarded pointer; if the view is gone, they
    // pass no parent window instead of a dangling one.
    QPointer<ImageOutputView> self(this);
    m_saver = new ImageSaver(
        loader.network(),
        [self](const QString& suggested) {
            // The suggested name is placed in the user's pictures folder, where the dialog starts.
            // A cancelled dialog gives an empty path, which the saver takes as the end of the
            // save.
            const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
            return QFileDialog::getSaveFileName(self ? self->window() : nullptr, QStringLiteral("Save Image"),
                                                folder + QLatin1Char('/') + suggested);
        },
        [self](const QString& message, const QString& detail) {
            // The message names files and addresses: plain text, never guessed rich text.
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Save Image"), message, QMessageBox::Ok,
                            self ? self->window() : nullptr);
            box.setTextFormat(Qt::PlainText);
            box.setDetailedText(detail);
            box.exec();
        },
        this);
    setLayout(m_grid);
    m_grid->setContentsMargins(12, 12, 12, 12);
    for (qsizetype i = 0; i < images.size(); ++i) {
        auto* tile = new ImageTile(loader, images.at(i).url, images.at(i).caption, this);
        RemoteImageView* image = tile->imageView();
        image->setFailure({QStringLiteral("photo"), QStringLiteral("Failed to load"), QColor(), 22});
        tile->setCursor(Qt::PointingHandCursor);
        tile->setProperty("shadowOpacity", 0.06);
        tile->setProperty("shadowBlur", 1);
        tile->setContextMenuPolicy(Qt::CustomContextMenu);
        // Captured by value, so each handler keeps its own tile's index after the loop has moved
        // on.
        const int index = int(i);
        connect(tile, &ImageTile::activated, this, [this, index] { openLightbox(index); });
        connect(tile, &QWidget::customContextMenuRequested, this,
                [this, index, tile](const QPoint& pos) { showMenu(index, tile->mapToGlobal(pos)); });
        m_grid->addWidget(tile);
        m_tiles.append(tile);
    }
    setMinimumHeight(80);
}

// The lightbox may be a child of the viewport, so the view's own clean-up of children would miss
// it. If the viewport was destroyed first, the QPointer is null and the delete does nothing.
ImageOutputView::~ImageOutputView() {
    delete m_lightbox;
}

// The host is looked up at the first call rather than in the constructor, when the view may not
// yet be inside its scroll area. If the host has taken the lightbox with it, the next call makes a
// new one.
ImageLightbox* ImageOutputView::lightbox() {
    if (!m_lightbox)
        m_lightbox = new ImageLightbox(m_loader, m_images, lightboxHost(this));
    return m_lightbox;
}

void ImageOutputView::openLightbox(int index) {
    lightbox()->open(index);
}

void ImageOutputView::saveImage(const QString& url) {
    // The returned task is dropped: the coroutine runs on by itself, and failures reach the user
    // through the saver's report callback.
    m_saver->save(url);
}

void ImageOutputView::showMenu(int index, const QPoint& globalPos) {
    const QString url = m_images.at(index).url;
    QMenu menu(this);
    // The same test save() makes first; there an address that fails it ends the save without a
    // message, so the entry is greyed out here. Opening in the browser has a test of its own
    // below.
    menu.addAction(QStringLiteral("Save Image\u2026"), this, [this, url] { saveImage(url); })
        ->setEnabled(core::OutputUrl::loadable(url).has_value());
    menu.addAction(QStringLiteral("Open in Browser"), this,
                   [this, url] { OutputActions::openInBrowser(url, this); })
        ->setEnabled(core::OutputUrl::openable(url).has_value());
    menu.addAction(QStringLiteral("Copy URL"), this, [url] { OutputActions::copyText(url); });
    menu.exec(globalPos);
}

void ImageOutputView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OutputCardPainter::paintCard(painter, this, QRectF(rect()), 8,
                                 theme::MacDesignTokens::surfaceRaised().resolve(this));
    // The shadows go on after the card, which would cover them, and before the tiles, since Qt
    // paints children after their parent.
    OutputCardPainter::paintChildShadows(painter, this, 10);
}

} // namespace cadrel::app
