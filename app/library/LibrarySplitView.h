#pragma once

#include "app/library/LibrarySheet.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QSplitter;
class QStackedWidget;
class QLabel;

namespace cadrel::core {
class AuthService;
class LibraryStore;
class SyncCoordinator;
} // namespace cadrel::core

namespace cadrel::app {

class AppSettings;
class CommandPalette;
class FocusedValues;
class LibraryBackend;
class LibraryPanePlaceholder;
class WindowCoordinator;
struct FocusedPromptActions;
struct LibraryWindowActions;
class LibraryWindowController;
class PromptListView;
class SidebarView;

// The services the library window works with; all of them outlive the window.
struct LibraryServices {
    core::SyncCoordinator* sync = nullptr;
    core::AuthService* auth = nullptr;
    // The sync engine's store when not given.
    core::LibraryStore* store = nullptr;
    // Stands in for the sync engine and session when given (tests).
    LibraryBackend* backend = nullptr;
    // Where the window publishes its actions for the menu commands (none: not published).
    FocusedValues* focused = nullptr;
    // Opens prompt detail windows (none: "Open in New Window" is unavailable).
    WindowCoordinator* windows = nullptr;
    // The application's preferences (the sidebar's expanded collections); when not given, the
    // window reads the standard preferences file through settings of its own.
    AppSettings* settings = nullptr;
    // The application's network access, shared by requests built outside the service client
    // (onboarding); none: such requests bring their own.
    QNetworkAccessManager* network = nullptr;
    // Builds the Playground section's view (none: a placeholder).
    std::function<QWidget*(QWidget* parent)> playgroundPane;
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
    SidebarView* sidebar() const { return m_sidebar; }
    // What the detail column shows now (a placeholder until the detail view and editor exist).
    LibraryPanePlaceholder* detail() const { return m_detail; }
    QLabel* toast() const { return m_toast; }
    // The command palette while it is presented.
    CommandPalette* commandPalette() const;

    // What the window publishes for the menu commands.
    LibraryWindowActions windowActions();
    // Absent unless the selected prompt is in the visible list.
    std::optional<FocusedPromptActions> promptActions();

protected:
    void showEvent(QShowEvent* event) override;

private:
    SidebarView* buildSidebar();
    bool presentOnboarding(const QString& name);
    void refresh();
    void refreshDetail();
    void presentSheets();
    QWidget* sheetContent(LibrarySheet sheet);
    void publish();

    LibraryServices m_services;
    LibraryWindowController* m_controller;
    SidebarView* m_sidebar = nullptr;
    QSplitter* m_splitter;
    QStackedWidget* m_content = nullptr;
    PromptListView* m_promptList = nullptr;
    LibraryPanePlaceholder* m_stitchesList = nullptr;
    QWidget* m_playgroundEditor = nullptr;
    LibraryPanePlaceholder* m_detail = nullptr;
    QLabel* m_toast = nullptr;
    bool m_pulledOnAppear = false;
};

} // namespace cadrel::app
