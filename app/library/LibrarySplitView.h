#pragma once

#include <QWidget>

class QListWidget;
class QSplitter;
class QStackedWidget;
class QLabel;

namespace cadrel::core {
class AuthService;
class LibraryStore;
class SyncCoordinator;
} // namespace cadrel::core

namespace cadrel::app {

class LibraryBackend;
class LibraryPanePlaceholder;
class LibraryWindowController;
class PromptListView;

// The services the library window works with; all of them outlive the window.
struct LibraryServices {
    core::SyncCoordinator* sync = nullptr;
    core::AuthService* auth = nullptr;
    // The sync engine's store when not given.
    core::LibraryStore* store = nullptr;
    // Stands in for the sync engine and session when given (tests).
    LibraryBackend* backend = nullptr;
};

// The signed-in user's main workspace: a sidebar column, the content column (prompt list,
// stitches or playground) and the detail column. Asks for a pull when first shown.
class LibrarySplitView : public QWidget {
    Q_OBJECT

public:
    explicit LibrarySplitView(const LibraryServices& services, QWidget* parent = nullptr);
    ~LibrarySplitView() override;

    LibraryWindowController& controller() { return *m_controller; }
    PromptListView* promptList() const { return m_promptList; }
    QListWidget* scopeList() const { return m_scopes; }
    // What the detail column shows now (a placeholder until the detail view and editor exist).
    LibraryPanePlaceholder* detail() const { return m_detail; }
    QLabel* toast() const { return m_toast; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildSidebar();
    void refresh();
    void refreshDetail();
    void presentSheets();

    LibraryWindowController* m_controller;
    QSplitter* m_splitter;
    QListWidget* m_scopes = nullptr;
    QStackedWidget* m_content = nullptr;
    PromptListView* m_promptList = nullptr;
    LibraryPanePlaceholder* m_stitchesList = nullptr;
    LibraryPanePlaceholder* m_playgroundEditor = nullptr;
    LibraryPanePlaceholder* m_detail = nullptr;
    QLabel* m_toast = nullptr;
    bool m_pulledOnAppear = false;
};

} // namespace cadrel::app
