#pragma once

#include "app/library/PromptFilterPopover.h"
#include "theme/ElidedLabel.h"
#include "theme/LongLineEdit.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QToolButton;
class QPushButton;

namespace cadrel::app {

class BulkActionBar;
class EmptyStateScroll;
class LibraryEmptyStateView;
class LibraryWindowController;
class PromptListModel;
class PromptListRowDelegate;
class ToolbarScopeTitle;

// The prompt list column: its toolbar (scope title, filter button, command palette, bulk toggle,
// sync, new prompt), the search field, the count and sort header, the list of painted rows or the
// empty-state placeholder, the footer with the sync status, the bulk bar, and the drop target for
// library files.
class PromptListView : public QWidget {
    Q_OBJECT

public:
    explicit PromptListView(LibraryWindowController* controller, QWidget* parent = nullptr);
    // The narrowest column whose toolbar shows every item whole (wrapped onto rows).
    int toolbarMinimumWidth() const;

    QListView* list() const { return m_list; }
    PromptListModel* model() const { return m_model; }
    QLineEdit* searchField() const { return m_search; }
    QLabel* headerCount() const { return m_headerCount; }
    QLabel* footerCount() const { return m_footerCount; }
    QLabel* syncStatus() const { return m_syncText; }
    QToolButton* sortButton() const { return m_sort; }
    QToolButton* filterButton() const { return m_filter; }
    QPushButton* bulkToggle() const { return m_bulkToggle; }
    QPushButton* syncButton() const { return m_syncButton; }
    ToolbarScopeTitle* scopeTitle() const { return m_scopeTitle; }
    BulkActionBar* bulkBar() const { return m_bulkBar; }
    // The placeholder shown in place of the list, or null while the list has rows.
    LibraryEmptyStateView* emptyStateView() const { return m_emptyView; }
    PromptFilterPopover* filterPopover() const { return m_popover; }

    // The context menu of a row, as the list shows it (built on demand).
    class QMenu* contextMenuFor(qint64 promptId, QWidget* parent);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* buildToolbar();
    QWidget* buildHeader();
    QWidget* buildFooter();
    void refresh();
    void refreshList();
    bool keepHeights(int first, int last);
    void refreshSyncStatus();
    void syncSelectionFromState();
    void selectionEdited();
    void showContextMenu(const QPoint& pos);

    LibraryWindowController* m_controller;
    PromptListModel* m_model;
    PromptListRowDelegate* m_delegate;
    QHBoxLayout* m_toolbarRow = nullptr;
    QWidget* m_toolbar = nullptr;
    ToolbarScopeTitle* m_scopeTitle = nullptr;
    QToolButton* m_filter = nullptr;
    QPushButton* m_bulkToggle = nullptr;
    QPushButton* m_syncButton = nullptr;
    theme::LongLineEdit* m_search = nullptr;
    QLabel* m_headerCount = nullptr;
    QToolButton* m_sort = nullptr;
    QStackedWidget* m_stack = nullptr;
    QListView* m_list = nullptr;
    LibraryEmptyStateView* m_emptyView = nullptr;
    EmptyStateScroll* m_emptyScroll = nullptr;
    QLabel* m_footerCount = nullptr;
    QLabel* m_syncDot = nullptr;
    theme::ElidedLabel* m_syncText = nullptr;
    BulkActionBar* m_bulkBar = nullptr;
    QPointer<PromptFilterPopover> m_popover;
    bool m_applyingSelection = false;
    bool m_rowHeightsChanged = false;
};

} // namespace cadrel::app
