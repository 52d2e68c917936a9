#pragma once

#include "core/output/OutputNormalizer.h"

#include <QList>
#include <QWidget>

namespace cadrel::app {

class AdaptiveGridLayout;
class ImageTile;
class RemoteImageLoader;

// Grok Imagine posts as a grid of tiles: a preview loaded from the post's address over an
// indigo-to-pink gradient, a wand badge and the caption; the menu opens or copies the address.
class GrokImagineView : public QWidget {
    Q_OBJECT
public:
    GrokImagineView(RemoteImageLoader& loader, const QList<core::OutputNormalizer::GrokImagineItem>& items,
                    QWidget* parent = nullptr);

    QList<ImageTile*> tiles() const { return m_tiles; }
    AdaptiveGridLayout* grid() const { return m_grid; }

private:
    AdaptiveGridLayout* m_grid;
    QList<ImageTile*> m_tiles;
};

} // namespace cadrel::app
