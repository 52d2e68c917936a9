/*
 * Reserves room for the shown links from their worked-out heights and keeps card widgets only for
 * the rows near the visible area. Scrolling, resizing and showing run place() at once; moves,
 * scroll range changes and added links go through a zero-interval timer. Each pass deletes far
 * cards, builds near ones with their pictures held and restarts the rest timer, whose timeout
 * releases the pictures in sight. m_heights is what the passes share: its size is the shown count,
 * and the cached rows are derived from it.
 */
#include "app/outputs/LinkCardGrid.h"

#include "app/outputs/AdaptiveGridLayout.h"
#include "app/outputs/LinkPreviewCard.h"
#include "app/outputs/OutputCardPainter.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace cadrel::app {

LinkCardGrid::LinkCardGrid(RemoteImageLoader& loader, const core::LinkList& links, QWidget* parent)
    : QWidget(parent), m_loader(loader), m_links(links), m_placeLater(new QTimer(this)),
      m_rest(new QTimer(this)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Single-shot with no delay: requests made in a burst collapse into one place() when control
    // returns to the event loop.
    m_placeLater->setSingleShot(true);
    m_placeLater->setInterval(0);
    connect(m_placeLater, &QTimer::timeout, this, &LinkCardGrid::place);
    m_rest->setSingleShot(true);
    m_rest->setInterval(kRestMs);
    connect(m_rest, &QTimer::timeout, this, &LinkCardGrid::releaseImagesInSight);
}

void LinkCardGrid::setShownCount(qsizetype count) {
    count = std::min(count, m_links.size());
    if (count <= m_heights.size())
        return;
    m_heights.reserve(count);
    // Only the added links are measured, so heights that place() has corrected from real cards are
    // kept.
    for (qsizetype i = m_heights.size(); i < count; ++i)
        m_heights.append(LinkPreviewCard::heightFor(m_links.at(i)));
    // The width has not changed, so without this flag rows() would keep returning rows that lack
    // the new links.
    m_rowsStale = true;
    updateGeometry();
    schedulePlace();
}

int LinkCardGrid::columnCount(int width) {
    return AdaptiveGridLayout::columnCount(width - 2 * kMargin, LinkPreviewCard::kWidth, kSpacing);
}

// A row is as tall as its tallest card. With two columns and heights 200, 230 and 210, the tops
// are 2, 2 + 230 + 12 = 244 and 244 + 210 + 12 = 466, the last being where a third row would
// start. The column count must be at least 1, as it is both a divisor and the loop's step.
LinkCardGrid::Rows LinkCardGrid::rowsFor(const QList<int>& heights, int width) {
    Rows rows;
    rows.width = width;
    const int content = width - 2 * kMargin;
    rows.columns = columnCount(width);
    // This is the distance columns are spread by, not the cards' width: cellRect() keeps each card
    // at kWidth and leaves the rest of its column empty.
    rows.columnWidth = std::clamp((content - (rows.columns - 1) * kSpacing) / rows.columns,
                                  LinkPreviewCard::kWidth, kMaxColumnWidth);
    int top = kMargin;
    rows.tops.append(top);
    for (qsizetype first = 0; first < heights.size(); first += rows.columns) {
        const auto row = heights.begin() + first;
        const auto end = heights.begin() + std::min(first + rows.columns, heights.size());
        top += *std::max_element(row, end) + kSpacing;
        rows.tops.append(top);
    }
    return rows;
}

const LinkCardGrid::Rows& LinkCardGrid::rows() const {
    if (m_rowsStale || m_rows.width != width()) {
        m_rows = rowsFor(m_heights, width());
        m_rowsStale = false;
    }
    return m_rows;
}

int LinkCardGrid::heightForWidth(int width) const {
    // A layout may ask about widths the grid does not have; those are worked out aside, so the
    // cache for the present width survives.
    const Rows shown = width == this->width() ? rows() : rowsFor(m_heights, width);
    // The last entry includes a gap after the final row, which is swapped for the bottom margin:
    // 466 - 12 + 2 = 456. With no links there is just one entry, and the two margins remain.
    return shown.tops.size() > 1 ? shown.tops.last() - kSpacing + kMargin : 2 * kMargin;
}

QSize LinkCardGrid::sizeHint() const {
    const int width = 2 * kMargin + LinkPreviewCard::kWidth;
    return QSize(width, heightForWidth(width));
}

QSize LinkCardGrid::minimumSizeHint() const {
    return QSize(2 * kMargin + LinkPreviewCard::kWidth, 2 * kMargin);
}

// With three columns, index 7 falls in row 2, column 1. The index must be below shownCount().
QRect LinkCardGrid::cellRect(qsizetype index) const {
    const Rows& shown = rows();
    const qsizetype row = index / shown.columns;
    const int column = int(index % shown.columns);
    return QRect(kMargin + column * (shown.columnWidth + kSpacing), shown.tops.at(row),
                 LinkPreviewCard::kWidth, m_heights.at(index));
}

QList<LinkPreviewCard*> LinkCardGrid::builtCards() const {
    QList<LinkPreviewCard*> cards;
    for (const auto& [index, built] : m_built)
        cards.append(built.card);
    return cards;
}

LinkPreviewCard* LinkCardGrid::cardAt(qsizetype index) const {
    const auto found = m_built.find(index);
    return found == m_built.end() ? nullptr : found->second.card;
}

QRect LinkCardGrid::visibleArea() const {
    // The grid's own rectangle clipped by every widget it sits in (a scroll area's viewport, the
    // window), in the grid's coordinates. Clipped away entirely, it still says on which side of
    // the shown part the grid lies.
    int top = 0;
    int bottom = height();
    QPoint offset;
    for (const QWidget* widget = this; !widget->isWindow() && widget->parentWidget();
         widget = widget->parentWidget()) {
        offset += widget->pos();
        const QWidget* parent = widget->parentWidget();
        top = std::max(top, -offset.y());
        bottom = std::min(bottom, parent->height() - offset.y());
    }
    // A grid 3000 high at y = -800 in a viewport 600 high gives top 800 and bottom 1400. One lying
    // at y = 700, below that viewport, gives top 0 and bottom -100, so the height is negative and
    // place() still sees how far away it is.
    return QRect(0, top, width(), bottom - top);
}

void LinkCardGrid::place() {
    m_placeLater->stop();
    // A hidden grid builds nothing; showEvent() places again.
    if (!isVisible() || m_heights.isEmpty())
        return;
    const Rows& shown = rows();
    const QRect visible = visibleArea();
    const int nearTop = visible.top() - kReach;
    const int nearBottom = visible.top() + visible.height() + kReach;

    // Cards far from what shows go first, so a jump never holds both screens' cards at once.
    QList<qsizetype> far;
    // The indices are collected first because giveBack() erases from the map this loop walks. For
    // 800 to 1400 visible, cards are built between 200 and 2000 but deleted only beyond -400 or
    // 2600, so small scrolls back and forth do not rebuild the same cards.
    for (const auto& [index, built] : m_built) {
        const QRect cell = cellRect(index);
        if (cell.bottom() < nearTop - kReach || cell.top() > nearBottom + kReach)
            far.append(index);
    }
    for (qsizetype index : far)
        giveBack(index);

    // Finds the first row starting below nearTop; the row before it may still reach into the band,
    // so the loop starts there. The closing entry of tops is left out as it is no row.
    const auto firstRow = std::upper_bound(shown.tops.begin(), shown.tops.end() - 1, nearTop);
    bool remeasured = false;
    for (qsizetype row = std::max<qsizetype>(0, firstRow - shown.tops.begin() - 1);
         row < shown.tops.size() - 1 && shown.tops.at(row) < nearBottom; ++row) {
        const qsizetype end = std::min((row + 1) * shown.columns, m_heights.size());
        for (qsizetype index = row * shown.columns; index < end; ++index) {
            const QRect cell = cellRect(index);
            const auto found = m_built.find(index);
            if (found == m_built.end()) {
                build(index, cell);
                const int height = m_built.at(index).card->heightForWidth(LinkPreviewCard::kWidth);
                if (height > 0 && height != m_heights.at(index)) {
                    // The worked-out height was off (another font): the card's own counts.
                    m_heights[index] = height;
                    remeasured = true;
                }
            } else if (found->second.cell != cell) {
                // The test is against the cell last applied, not the card's geometry: a hovered
                // card has lifted itself by a point and would otherwise be put back on every
                // scroll.
                found->second.card->setGeometry(cell);
                found->second.cell = cell;
            }
        }
    }
    holdImagesOutOfSight(visible);
    // Every change of what shows (a scroll step, a resize, more links) waits for the next rest.
    m_rest->start();
    // Marked stale only after the loop, so that `shown` and cellRect() work from the same rows
    // throughout. The next pass moves the cards to the corrected places.
    if (remeasured) {
        m_rowsStale = true;
        updateGeometry();
        schedulePlace();
    }
}

void LinkCardGrid::build(qsizetype index, const QRect& cell) {
    auto* card = new LinkPreviewCard(m_loader, m_links.at(index), int(index), this);
    // Held before it is shown; releaseImagesInSight() lifts the hold once the view rests.
    card->setImagesHeld(true);
    card->setGeometry(cell);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    card->show();
    m_built.emplace(index, Built{card, cell});
}

void LinkCardGrid::holdImagesOutOfSight(const QRect& visible) {
    for (const auto& [index, built] : m_built)
        if (!cellRect(index).intersects(visible))
            built.card->setImagesHeld(true);
}

void LinkCardGrid::releaseImagesInSight() {
    if (!isVisible())
        return;
    const QRect visible = visibleArea();
    for (const auto& [index, built] : m_built)
        if (cellRect(index).intersects(visible))
            built.card->setImagesHeld(false);
}

void LinkCardGrid::giveBack(qsizetype index) {
    const auto found = m_built.find(index);
    if (found == m_built.end())
        return;
    delete found->second.card;
    m_built.erase(found);
}

void LinkCardGrid::schedulePlace() {
    m_placeLater->start();
}

// Runs on every show, as the grid may have been put into other parents since; areas already
// followed are skipped so that no scroll step is handled twice.
void LinkCardGrid::follow() {
    // Scrolling any area the grid sits in changes what shows of it.
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(widget);
        if (!area || m_followed.contains(area))
            continue;
        m_followed.append(area);
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &LinkCardGrid::place);
        connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &LinkCardGrid::schedulePlace);
    }
}

// Shadows fall outside the cards' own rectangles, so the grid paints them, underneath its
// children.
void LinkCardGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OutputCardPainter::paintChildShadows(painter, this, 10);
}

void LinkCardGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void LinkCardGrid::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow();
    place();
}

bool LinkCardGrid::event(QEvent* event) {
    // A move changes which part is visible without any resize or scroll to tell of it.
    if (event->type() == QEvent::Move)
        schedulePlace();
    return QWidget::event(event);
}

} // namespace cadrel::app
