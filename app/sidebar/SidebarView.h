#pragma once

#include "app/library-model/LibraryScope.h"
#include "app/sidebar/CollectionSheetMode.h"
#include "app/sidebar/EditCollectionSheet.h"
#include "app/sidebar/SidebarServices.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace cadrel::core {
class AuthService;
class LibraryStore;
} // namespace cadrel::core

namespace cadrel::app {

class AppSettings;
class CollectionActions;
class CollectionTreeRow;
class LibraryWindowState;
class SidebarRow;
class SidebarTagChip;

// The library window's sidebar: smart lists with counts, the collection tree with its "New
// Collection" button, the tools, the most recent tags and the account footer. It reads the
// library index (counts and tags) and the store's collections, redrawing only the part a change
// touches, and writes the window's selection; sheets of the window open through the window's
// state, the rest is handed out through signals.
class SidebarView : public QWidget {
    Q_OBJECT

public:
    SidebarView(const SidebarServices& services, LibraryWindowState& window, QWidget* parent = nullptr);
    ~SidebarView() override;

    // Reads the store, the selection and the session again and redraws (also done by itself after
    // every change, on the next turn of the event loop).
    void refresh();

    CollectionActions& collectionActions() const { return *m_actions; }
    SidebarRow* scopeRow(LibraryScope scope) const { return m_scopeRows.value(scope); }
    SidebarRow* playgroundRow() const { return m_playground; }
    SidebarRow* stitchesRow() const { return m_stitches; }
    SidebarRow* insightsRow() const { return m_insights; }
    QList<CollectionTreeRow*> treeRows() const;
    // "No collections yet", shown only without live collections.
    QLabel* emptyTreeLabel() const { return m_emptyTree; }
    QAbstractButton* newCollectionButton() const { return m_newCollection; }
    QLabel* tagsHeader() const { return m_tagsHeader; }
    QList<SidebarTagChip*> tagChips() const;
    QAbstractButton* signInButton() const { return m_signIn; }
    QLabel* avatarLabel() const { return m_avatar; }
    QLabel* accountNameLabel() const { return m_accountName; }
    QLabel* accountEmailLabel() const { return m_accountEmail; }
    QToolButton* accountMenuButton() const { return m_accountMenu; }

    void presentSheet(const CollectionSheetMode& mode);
    std::optional<CollectionSheetMode> collectionSheet() const { return m_sheetMode; }
    EditCollectionSheet* presentedSheet() const { return m_sheet; }

signals:
    void openSettingsRequested();
    void exportLibraryRequested();
    void importLibraryRequested();
    void signOutRequested();
    // The Playground row: bring the main window forward (the Playground notification follows).
    void showMainWindowRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    QLabel* addHeader(QVBoxLayout* layout, const QString& title);
    SidebarRow* addScopeRow(QVBoxLayout* layout, LibraryScope scope);
    QWidget* buildFooter();
    // parts: a combination of the parts named in the source file.
    void scheduleRefresh(unsigned parts);
    void refreshParts(unsigned parts);
    // After a change of the window's selection or search: counts' selection marks always, the tree
    // and the tag chips only when what they mark changed.
    void refreshSelection();
    void scheduleSelectionRefresh();
    void refreshCounts();
    void refreshTree();
    void refreshTags();
    void refreshFooter();
    void openPlayground();
    void setDragging(bool dragging);

    SidebarServices m_services;
    core::LibraryStore& m_store;
    LibraryWindowState& m_window;
    AppSettings& m_settings;
    QPointer<core::AuthService> m_auth;
    CollectionActions* m_actions;

    QMap<LibraryScope, SidebarRow*> m_scopeRows;
    SidebarRow* m_playground = nullptr;
    SidebarRow* m_stitches = nullptr;
    SidebarRow* m_insights = nullptr;
    QWidget* m_tree = nullptr;
    QLabel* m_emptyTree = nullptr;
    QAbstractButton* m_newCollection = nullptr;
    QLabel* m_tagsHeader = nullptr;
    QWidget* m_tags = nullptr;
    QWidget* m_footer = nullptr;
    QAbstractButton* m_signIn = nullptr;
    QWidget* m_account = nullptr;
    QLabel* m_avatar = nullptr;
    QLabel* m_accountName = nullptr;
    QLabel* m_accountEmail = nullptr;
    QToolButton* m_accountMenu = nullptr;

    std::optional<CollectionSheetMode> m_sheetMode;
    QPointer<EditCollectionSheet> m_sheet;
    bool m_refreshScheduled = false;
    unsigned m_stale = 0; // parts waiting for the scheduled refresh
    bool m_selectionRefreshScheduled = false;
    std::optional<qint64> m_treeSelection;
    QStringList m_tagsShown;
    QStringList m_activeTags;
    bool m_dragging = false;
};

} // namespace cadrel::app
