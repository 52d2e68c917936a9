#pragma once

#include "core/output/OutputNormalizer.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace cadrel::app {

class AdaptiveGridLayout;
class CopyConfirmation;
class LinkPreviewCard;
class RemoteImageLoader;

// Links as a grid of preview cards under a header with their count and "Copy all", which puts
// every address on the clipboard, one per line. A long list shows its first kShownCards cards and a
// "Show all" button; the rest then come kSliceCards at a time, so the window keeps answering. The
// grid is made of stacked grids of kChunkCards cards each (a multiple of every column count up to
// six, so they join without gaps): a slice lays out only the chunk it goes into, never the cards
// before it.
class LinksOutputView : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype kShownCards = 240;
    static constexpr qsizetype kSliceCards = 20;
    static constexpr qsizetype kChunkCards = 240;

    LinksOutputView(RemoteImageLoader& loader, const QList<core::OutputNormalizer::LinkItem>& links,
                    QWidget* parent = nullptr);

    static QString countText(qsizetype count);
    QString countLabelText() const;
    bool isCopiedAll() const;
    QToolButton* copyAllButton() const { return m_copyAll; }
    QList<LinkPreviewCard*> cards() const { return m_cards; }
    QPushButton* showAllButton() const { return m_showAll; }
    // The grid of the first cards.
    AdaptiveGridLayout* grid() const { return m_grids.first(); }

    void copyAll();
    void showAll();

private:
    void showCopied(bool copied);
    void addCards(qsizetype until);
    void addSlice();
    AdaptiveGridLayout* addChunk();

    QList<core::OutputNormalizer::LinkItem> m_links;
    QLabel* m_count;
    QToolButton* m_copyAll;
    CopyConfirmation* m_confirmation;
    RemoteImageLoader& m_loader;
    QList<AdaptiveGridLayout*> m_grids;
    QWidget* m_gridHost;
    QVBoxLayout* m_chunks;
    QPushButton* m_showAll;
    QTimer* m_more;
    QList<LinkPreviewCard*> m_cards;
};

} // namespace cadrel::app
