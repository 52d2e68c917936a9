#pragma once

#include "app/sidebar/CollectionDropPosition.h"
#include "app/sidebar/CollectionTree.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

namespace cadrel::app {

// One collection of the sidebar's tree: indentation, chevron, icon (an emoji drawn as text, or
// the folder symbol), name and prompt count. It starts collection drags and takes collection
// drops: the top 6 points drop before it, the bottom 6 after it, the rest into it. It decides
// nothing: clicks, menu choices and drops go to its signals and drop handler.
class CollectionTreeRow : public QWidget {
    Q_OBJECT

public:
    using DropHandler = std::function<bool(qint64 draggedId, CollectionDropPosition position)>;

    CollectionTreeRow(const CollectionTreeNode& node, bool isSelected, DropHandler onDrop,
                      QWidget* parent = nullptr);

    const core::CachedCollectionPtr& collection() const { return m_node.collection; }
    int depth() const { return m_node.depth; }
    bool hasChildren() const { return m_node.hasChildren; }
    bool isExpanded() const { return m_node.isExpanded; }
    bool isSelected() const { return m_selected; }
    std::optional<CollectionDropPosition> targetedPosition() const { return m_targeted; }

    // Where a drop at height y of a row `height` high lands.
    static CollectionDropPosition dropPosition(int y, int height);
    // The indentation before the chevron: 14 points per level.
    int indentation() const { return m_node.depth > 0 ? m_node.depth * 14 : 0; }
    QRect chevronRect() const;
    // The icon text (an emoji) or nothing when the folder symbol is drawn in its place.
    std::optional<QString> iconText() const;
    QString countText() const;
    // Made here and not yet created on the service: drawn with a clock, "Not yet synced".
    bool isUnsent() const;

    QSize sizeHint() const override;

signals:
    void selectRequested();
    void toggleExpandRequested();
    void editRequested();
    void addChildRequested();
    void deleteRequested();
    // A drag of this row starts (true) or has ended (false).
    void dragActive(bool active);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setTargeted(std::optional<CollectionDropPosition> position);
    void startDrag();

    CollectionTreeNode m_node;
    bool m_selected;
    DropHandler m_onDrop;
    bool m_hovering = false;
    std::optional<CollectionDropPosition> m_targeted;
    std::optional<QPoint> m_pressPosition;
};

} // namespace cadrel::app
