#pragma once

#include "app/outputs/OutputCard.h"
#include <QString>

namespace cadrel::app {

class RemoteImageLoader;
class RemoteImageView;

// A 220-point card of the image and Grok Imagine grids: the picture square (with whatever the
// owner lays over it) and an optional caption of at most two lines. A click emits activated().
class ImageTile : public OutputCard {
    Q_OBJECT
public:
    static constexpr int kSide = 220;

    ImageTile(RemoteImageLoader& loader, const QString& url, const QString& caption,
              QWidget* parent = nullptr);

    RemoteImageView* imageView() const { return m_image; }
    QWidget* square() const { return m_square; }

signals:
    void activated();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_square;
    RemoteImageView* m_image;
};

} // namespace cadrel::app
