#pragma once

#include "core/output/LinkList.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <map>

class QAbstractScrollArea;
class QTimer;

namespace cadrel::app {

class LinkPreviewCard;
class RemoteImageLoader;

// Link cards in rows of as many columns as fit, of which only the cards in and near the visible
// part of the window have widgets: each card's height is worked out from its text without making
// it, so the rows' places are known however many links there are, and a card is built as its row
// comes near what the scroll areas around the grid show and given back when it is far from it.
// The grid shows the first shownCount() links and grows as more are asked for. Cards hold their
// pictures until the view has rested on them for kRestMs: scrolling past thousands of links fetches
// no favicon, and a card that leaves the visible part drops a fetch still under way.
class LinkCardGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 12;
    // Around the cards, room for their shadows.
    static constexpr int kMargin = 2;
    static constexpr int kMaxColumnWidth = 240;
    // Cards are built this far beyond what shows, and given back past twice as far.
    static constexpr int kReach = 600;
    // How long what shows must stay put before its cards' pictures are fetched.
    static constexpr int kRestMs = 150;

    LinkCardGrid(RemoteImageLoader& loader, const core::LinkList& links, QWidget* parent = nullptr);

    // Shows the first `count` links (never fewer than already shown).
    void setShownCount(qsizetype count);
    qsizetype shownCount() const { return m_heights.size(); }
    static int columnCount(int width);

    qsizetype builtCount() const { return qsizetype(m_built.size()); }
    // The built cards, in the links' order.
    QList<LinkPreviewCard*> builtCards() const;
    // The card of a link when it is built, else null.
    LinkPreviewCard* cardAt(qsizetype index) const;
    // Where a link's card stands in the grid at its present width.
    QRect cellRect(qsizetype index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Built {
        LinkPreviewCard* card;
        QRect cell;
    };
    struct Rows {
        int width = -1;
        int columns = 0;
        int columnWidth = 0;
        // Each row's top; one more entry for where a next row would start.
        QList<int> tops;
    };
    static Rows rowsFor(const QList<int>& heights, int width);
    const Rows& rows() const;
    void place();
    void schedulePlace();
    void follow();
    QRect visibleArea() const;
    void build(qsizetype index, const QRect& cell);
    void giveBack(qsizetype index);
    void holdImagesOutOfSight(const QRect& visible);
    void releaseImagesInSight();

    RemoteImageLoader& m_loader;
    core::LinkList m_links;
    QList<int> m_heights;
    mutable Rows m_rows;
    mutable bool m_rowsStale = true;
    std::map<qsizetype, Built> m_built;
    QList<QPointer<QAbstractScrollArea>> m_followed;
    QTimer* m_placeLater;
    QTimer* m_rest;
};

} // namespace cadrel::app
