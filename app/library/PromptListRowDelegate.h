#pragma once

#include "app/settings/ListDensity.h"
#include "core/store/CachedPrompt.h"

#include <QStyledItemDelegate>

namespace cadrel::app {

class PromptListModel;
class PromptSearchIndex;

// Paints one prompt of the list (no widget per row): the output-type tile, the title with its
// badges, the description, the metadata line, up to three tags and, while the pointer is over the
// row, a copy button (or the copied mark right after a copy).
class PromptListRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    PromptListRowDelegate(PromptListModel* model, PromptSearchIndex* index, QObject* parent = nullptr);

    // The padding above and below a row's content; the content itself keeps its size, so the
    // measured heights stay valid when the density changes.
    void setDensity(ListDensity density) { m_density = density; }
    ListDensity density() const { return m_density; }
    static int verticalPadding(ListDensity density);

    // Off in bulk mode: no copy button and no copied mark.
    void setShowsCopyButton(bool shows) { m_showsCopy = shows; }
    bool showsCopyButton() const { return m_showsCopy; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The row's height without the density's padding (measured once per change of its prompt);
    // -1 for no prompt.
    int contentHeight(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where the copy button sits in a row's rectangle.
    static QRect copyButtonRect(const QRect& row);

signals:
    void copyRequested(qint64 promptId);

private:
    PromptListModel* m_model;
    PromptSearchIndex* m_index;
    bool m_showsCopy = true;
    ListDensity m_density = ListDensity::regular;
};

} // namespace cadrel::app
