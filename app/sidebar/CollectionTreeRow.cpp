/*
 * Draws one tree row and turns clicks, menu choices and drags into signals or a call to the drop
 * handler. A left press arms m_pressPosition, which is then used up either by a move past the drag
 * distance, starting a drag, or by the release, counting as a click. While a collection is dragged
 * over the row, the drag events keep m_targeted current and paintEvent shows it as a fill or an
 * insertion line. The node and selection are fixed at construction, so showing a new state takes a
 * new row.
 */
#include "app/sidebar/CollectionTreeRow.h"

#include "app/sidebar/DraggedCollectionID.h"
#include "app/sidebar/SidebarPainting.h"
#include "theme/EmojiFont.h"
#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>

namespace cadrel::app {

namespace Tokens = theme::MacDesignTokens;
using theme::TextStyles::systemFont;

namespace {
constexpr int rowHeight = 26;
constexpr int stripHeight = 6;
constexpr int contentLeft = 14; // 6 outer margin + 8 padding
} // namespace

CollectionTreeRow::CollectionTreeRow(const CollectionTreeNode& node, bool isSelected, DropHandler onDrop,
                                     QWidget* parent)
    : QWidget(parent), m_node(node), m_selected(isSelected), m_onDrop(std::move(onDrop)) {
    setAcceptDrops(true);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(rowHeight);
    // Checked once, at construction; painting asks isUnsent() again each time.
    if (isUnsent())
        setToolTip(QStringLiteral("Not yet synced"));
}

bool CollectionTreeRow::isUnsent() const {
    return m_node.collection->syncState() == core::SyncState::pendingCreate;
}

CollectionDropPosition CollectionTreeRow::dropPosition(int y, int height) {
    if (y < stripHeight)
        return CollectionDropPosition::before;
    // For a row 26 high, y from 0 to 5 is before, 6 to 19 is into, and 20 onwards is after.
    if (y >= height - stripHeight)
        return CollectionDropPosition::after;
    return CollectionDropPosition::into;
}

QRect CollectionTreeRow::chevronRect() const {
    // At depth 2 the left edge is 14 + 28 = 42. The same rect serves drawing and hit testing, so a
    // click lands where the chevron is seen.
    return QRect(contentLeft + indentation(), (rowHeight - 14) / 2, 14, 14);
}

std::optional<QString> CollectionTreeRow::iconText() const {
    const std::optional<QString>& icon = m_node.collection->icon();
    if (icon && !icon->isEmpty())
        return icon;
    return std::nullopt;
}

QString CollectionTreeRow::countText() const {
    const qint64 count = m_node.collection->promptCount();
    // Zero gives an empty string, which paintEvent takes as no count and no reserved width.
    return count >= 1 ? QString::number(count) : QString();
}

QSize CollectionTreeRow::sizeHint() const {
    return {200, rowHeight};
}

void CollectionTreeRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The first match wins: a drop into the row hides the selection fill, and selection hides
    // hover. An absent target equals no position.
    const QColor fill = m_targeted == CollectionDropPosition::into
                            ? SidebarPainting::withOpacity(Tokens::blue(), 0.2)
                        : m_selected ? Tokens::selectionFill().resolve(this)
                        : m_hovering ? Tokens::hoverFill().resolve(this)
                                     : QColor(Qt::transparent);
    SidebarPainting::drawRowBackground(painter, rect(), fill);

    const QRect chevron = chevronRect();
    if (m_node.hasChildren)
        SidebarPainting::drawChevron(painter, chevron, m_node.isExpanded,
                                     theme::SystemColors::secondaryLabel(palette()));

    // The chevron's space is kept even when none is drawn, so icons at one depth line up with or
    // without children.
    const QRectF iconFrame(chevron.right() + 1 + 6, (rowHeight - 16) / 2.0, 16, 16);
    if (const std::optional<QString> icon = iconText()) {
        painter.setFont(theme::EmojiFont::forEmoji(14));
        painter.setPen(theme::SystemColors::label(palette()));
        // The text area grows from 16 to 24 points a side, giving the glyph room beyond the icon
        // frame.
        painter.drawText(iconFrame.adjusted(-4, -4, 4, 4), Qt::AlignCenter, *icon);
    } else {
        const QColor folderColor =
            m_selected ? Tokens::blue() : SidebarPainting::withOpacity(Tokens::blue(), 0.85);
        // The hand-drawn folder stands in when drawSymbol reports that it drew nothing.
        if (!SidebarPainting::drawSymbol(painter, iconFrame, QStringLiteral("folder.fill"), folderColor, 12))
            SidebarPainting::drawFolder(painter, iconFrame, folderColor);
    }

    const QColor nameColor =
        m_selected ? Tokens::blueText().resolve(this) : theme::SystemColors::label(palette());
    const QString count = countText();
    const QFont countFont = systemFont(11, QFont::Normal, true);
    qreal countWidth = count.isEmpty() ? 0 : QFontMetricsF(countFont).horizontalAdvance(count);
    const qreal right = width() - contentLeft;
    // A collection the service has not taken yet (made offline, or its create still under way)
    // carries a clock where its count would be.
    if (isUnsent()) {
        // Replaces the width measured for the count, so the name below is shortened for the clock
        // instead.
        countWidth = 12;
        SidebarPainting::drawSymbol(painter, QRectF(right - 12, (rowHeight - 12) / 2.0, 12, 12),
                                    QStringLiteral("clock"), SidebarPainting::withOpacity(nameColor, 0.65),
                                    11);
    } else if (!count.isEmpty()) {
        painter.setFont(countFont);
        painter.setPen(m_selected ? nameColor : theme::SystemColors::secondaryLabel(palette()));
        painter.drawText(QRectF(right - countWidth, 0, countWidth, rowHeight),
                         Qt::AlignVCenter | Qt::AlignRight, count);
    }
    const QFont nameFont = systemFont(13);
    painter.setFont(nameFont);
    painter.setPen(nameColor);
    // The name gets what is left between icon and count. In a row 200 wide at depth 0 without a
    // count, it runs from 56 to 182, a width of 126.
    const QRectF nameRect(iconFrame.right() + 6, 0, right - countWidth - 4 - (iconFrame.right() + 6),
                          rowHeight);
    painter.drawText(
        nameRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(nameFont).elidedText(m_node.collection->name(), Qt::ElideRight, nameRect.width()));

    if (m_targeted == CollectionDropPosition::before || m_targeted == CollectionDropPosition::after) {
        // The 2-point line covers y 2 to 4 at the top or 22 to 24 at the bottom, inside the row
        // because a widget cannot paint beyond its own bounds.
        const qreal y = m_targeted == CollectionDropPosition::before ? 2 : rowHeight - 4;
        painter.fillRect(QRectF(12 + 16, y, width() - 2 * (12 + 16), 2), Tokens::blue());
    }
}

void CollectionTreeRow::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QWidget::enterEvent(event);
}

void CollectionTreeRow::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QWidget::leaveEvent(event);
}

void CollectionTreeRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressPosition = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void CollectionTreeRow::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressPosition && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *m_pressPosition).manhattanLength() >=
            QApplication::startDragDistance()) {
        // Cleared before the drag, so that further moves do not start a second one and a later
        // release does not count as a click.
        m_pressPosition.reset();
        startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void CollectionTreeRow::mouseReleaseEvent(QMouseEvent* event) {
    // Read before the reset below; a press that became a drag has already been cleared and is no
    // click.
    const bool wasClick = m_pressPosition.has_value() && event->button() == Qt::LeftButton;
    m_pressPosition.reset();
    // Letting go outside the row cancels the click.
    if (!wasClick || !rect().contains(event->position().toPoint()))
        return;
    // Without children the chevron's area is empty, and a click there selects the row like any
    // other spot.
    if (m_node.hasChildren && chevronRect().contains(event->position().toPoint()))
        emit toggleExpandRequested();
    else
        emit selectRequested();
}

void CollectionTreeRow::startDrag() {
    // Not deleted here: Qt disposes of the drag object once the drag is over.
    auto* drag = new QDrag(this);
    drag->setMimeData(DraggedCollectionID{m_node.collection->id()}.toMimeData());
    drag->setPixmap(grab());
    drag->setHotSpot(QPoint(contentLeft, rowHeight / 2));
    // Sent before exec(), which blocks until the drag ends, so that listeners know of the drag
    // while it runs.
    emit dragActive(true);
    // The tree is not rebuilt while the drag runs (dragActive), so this row outlives exec().
    QPointer<CollectionTreeRow> self(this);
    drag->exec(Qt::MoveAction);
    // Events handled inside exec() could still destroy the row, and a signal may only be emitted
    // from a living object.
    if (self)
        emit dragActive(false);
}

void CollectionTreeRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* edit = menu.addAction(QStringLiteral("Edit…"));
    QAction* addChild = menu.addAction(QStringLiteral("New Child Folder"));
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    // The choice is reported once the menu's own event loop has ended, so that whatever it
    // changes (the tree is rebuilt) happens outside it.
    QAction* chosen = menu.exec(event->globalPos());
    // A dismissed menu returns null, which matches none of the actions, so no signal is sent.
    if (chosen == edit)
        emit editRequested();
    else if (chosen == addChild)
        emit addChildRequested();
    else if (chosen == remove)
        emit deleteRequested();
}

void CollectionTreeRow::setTargeted(std::optional<CollectionDropPosition> position) {
    // Move events come in quick succession during a drag; repainting is needed only when the zone
    // changes.
    if (m_targeted == position)
        return;
    m_targeted = position;
    update();
}

void CollectionTreeRow::dragEnterEvent(QDragEnterEvent* event) {
    // Drags carrying anything but a collection are ignored, so the row shows no target for them.
    if (!event->mimeData()->hasFormat(DraggedCollectionID::mimeType())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(dropPosition(event->position().toPoint().y(), height()));
}

void CollectionTreeRow::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasFormat(DraggedCollectionID::mimeType())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(dropPosition(event->position().toPoint().y(), height()));
}

void CollectionTreeRow::dragLeaveEvent(QDragLeaveEvent*) {
    setTargeted(std::nullopt);
}

void CollectionTreeRow::dropEvent(QDropEvent* event) {
    const CollectionDropPosition position = dropPosition(event->position().toPoint().y(), height());
    // Cleared before the handler runs, so the highlight goes away whether the drop is taken or
    // refused.
    setTargeted(std::nullopt);
    const std::optional<DraggedCollectionID> dragged = DraggedCollectionID::fromMimeData(event->mimeData());
    // Checked from left to right: unreadable data or an empty handler stops the test before the
    // handler is called, and a handler returning false refuses the drop.
    if (!dragged || !m_onDrop || !m_onDrop(dragged->id, position)) {
        event->ignore();
        return;
    }
    // Matches the move action that startDrag offers.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

} // namespace cadrel::app
