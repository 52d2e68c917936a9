#pragma once

#include "core/output/OutputNormalizer.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QNetworkAccessManager;

namespace cadrel::app {

class AdaptiveGridLayout;
class ImageLightbox;
class ImageSaver;
class ImageTile;
class RemoteImageLoader;

// Images as a grid of 220-point cards with captions. A click opens the lightbox over the visible
// area; each card's menu offers "Save Image…", "Open in Browser" and "Copy URL".
class ImageOutputView : public QWidget {
    Q_OBJECT
public:
    ImageOutputView(RemoteImageLoader& loader, const QList<core::OutputNormalizer::ImageItem>& images,
                    QWidget* parent = nullptr);
    // The lightbox lives on the scroll area's viewport; it goes with the view.
    ~ImageOutputView() override;

    QList<ImageTile*> tiles() const { return m_tiles; }
    AdaptiveGridLayout* grid() const { return m_grid; }
    ImageLightbox* lightbox();
    ImageSaver* saver() const { return m_saver; }

    void openLightbox(int index);
    void saveImage(const QString& url);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showMenu(int index, const QPoint& globalPos);

    RemoteImageLoader& m_loader;
    QList<core::OutputNormalizer::ImageItem> m_images;
    AdaptiveGridLayout* m_grid;
    QList<ImageTile*> m_tiles;
    QPointer<ImageLightbox> m_lightbox;
    ImageSaver* m_saver;
};

} // namespace cadrel::app
