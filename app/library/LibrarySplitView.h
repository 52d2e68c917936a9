#pragma once

#include "app/library-model/LibrarySection.h"
#include "app/library-model/LibrarySheet.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library-model/NewPromptSeed.h"
#include "app/library/LibraryServices.h"
#include "app/library/LibraryTexts.h"
#include "app/library/LibraryViewRegistry.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QSplitter;
class QStackedWidget;
class QLabel;

namespace cadrel::app {

class ToastController;
class ToastOverlay;

class LibraryPanePlaceholder;
struct FocusedPromptActions;
struct LibraryWindowActions;
class LibraryWindowController;
class PromptListView;
class SidebarView;

// The signed-in user's main workspace: a sidebar column, the content column (prompt list,
// stitches or playground) and the detail column. What the detail column, the other sections and
// the sheets show comes from the views registry; a missing entry shows a placeholder. Asks for a
// pull when first shown.
class LibrarySplitView : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumSidebarWidth = 220;
    static constexpr int maximumSidebarWidth = 280;
    static constexpr int minimumListWidth = 340;
    // What the detail views' headers fit in; with the sidebar at its usual 232 px and the list at
    // its minimum it fills the window's 900 px.
    static constexpr int minimumDetailWidth = 320;
    // The Stitches and Playground detail panes', which leaves the request column its 480 px in a
    // 1024 px window.
    static constexpr int minimumSectionDetailWidth = 300;
    // The Stitches list column: between these widths, opening at the ideal one.
    static constexpr int minimumStitchesWidth = 280;
    static constexpr int idealStitchesWidth = 300;
    static constexpr int maximumStitchesWidth = 360;
    // The Playground's request column, likewise; the response column takes the rest.
    static constexpr int minimumPlaygroundWidth = 320;
    static constexpr int idealPlaygroundWidth = 380;
    static constexpr int maximumPlaygroundWidth = 480;

    explicit LibrarySplitView(const LibraryServices& services, QWidget* parent = nullptr);
    QSplitter* splitter() const { return m_splitter; }
    ~LibrarySplitView() override;

    LibraryWindowController& controller() { return *m_controller; }
    PromptListView* promptList() const { return m_promptList; }
    SidebarView* sidebar() const { return m_sidebar; }
    // The detail column's placeholder (shown while no registered view fills the column).
    LibraryPanePlaceholder* detail() const { return m_detail; }
    // What the detail column shows now: a registered view or the placeholder.
    QWidget* detailWidget() const;
    ToastOverlay* toast() const { return m_toast; }
    // The sheet's window while it is presented.
    QWidget* presentedSheet(LibrarySheet sheet) const;

    // What the window publishes for the menu commands.
    LibraryWindowActions windowActions();
    // Absent unless the selected prompt is in the visible list.
    std::optional<FocusedPromptActions> promptActions();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the detail column is showing, so it is rebuilt only when that changes.
    struct DetailKey {
        LibrarySection section = LibrarySection::prompts;
        int mode = -1; // LibraryViewRegistry::DetailMode, -1 for the placeholder
        qint64 promptId = 0;
        // A new prompt's form is made afresh for other starting values (a template chosen).
        NewPromptSeed seed;
        bool operator==(const DetailKey&) const = default;
    };

    SidebarView* buildSidebar();
    QWidget* sectionPane(LibrarySection section);
    // The section's pane (Stitches or Playground), made on first use.
    QWidget* madeSectionPane(LibrarySection section);
    // The question before prompts are deleted, as a window-modal dialog; `confirmed` runs on "yes".
    void askToConfirm(const LibraryTexts::DeleteQuestion& question, std::function<void()> confirmed);
    void showSection();
    // Gives the content column the width range of the section it shows.
    void fitContentColumn(LibrarySection section);
    void showToast();
    // Binds the controller's import and export hooks to the library transfer, when there is one.
    void connectTransfer();
    void refreshDetail();
    // Before the detail column replaces a view holding what the user typed: true while the user is
    // asked; the answer then goes on (discard) or brings the window back to the view (keep).
    bool askBeforeLeaving(const DetailKey& next);
    // Puts the view's question when it holds typed text; true while the user is asked.
    bool putLeaveQuestion();
    void leaveAnswered(bool discard);
    // Runs `action` unless the detail column holds typed text, else once the user discards it.
    void unlessKeptEditing(std::function<void()> action);
    void showDetail(const DetailKey& key, QWidget* view);
    void showPlaceholderTexts(std::optional<LibraryViewRegistry::DetailMode> mode,
                              const core::CachedPromptPtr& prompt);
    void presentSheets();
    QWidget* placeholderSheet(LibrarySheet sheet, const QString& name);
    // Publishes the window's actions unless what they act on is unchanged (or force).
    void publish(bool force = false);

    struct PublishedKey {
        const QWidget* window = nullptr;
        std::optional<qint64> promptId;
        bool favorite = false;
        bool pinned = false;
        bool archived = false;
        bool operator==(const PublishedKey&) const = default;
    };
    std::optional<PublishedKey> m_published;

    LibraryServices m_services;
    LibraryWindowController* m_controller;
    SidebarView* m_sidebar = nullptr;
    QSplitter* m_splitter;
    // The list/detail divider, whose drag holds the sidebar's width.
    QObject* m_detailDivider = nullptr;
    QStackedWidget* m_content = nullptr;
    PromptListView* m_promptList = nullptr;
    QWidget* m_stitchesPane = nullptr;
    QWidget* m_playgroundPane = nullptr;
    QStackedWidget* m_detailColumn = nullptr;
    QScrollArea* m_detailScroll = nullptr;
    // The columns' widths while the prompt list shows, brought back when it shows again.
    QList<int> m_promptSizes;
    std::optional<LibrarySection> m_fittedSection;
    LibraryPanePlaceholder* m_detail = nullptr;
    QWidget* m_detailView = nullptr;
    std::optional<DetailKey> m_detailKey;
    // Where the window was when the detail column last showed what the state asks for: where
    // "Keep Editing" goes back to.
    std::optional<LibraryWindowState::DetailPlace> m_detailPlace;
    // While the user is asked whether to discard the detail column's typed text.
    bool m_leaving = false;
    // While the window goes back to the view the user kept.
    bool m_keeping = false;
    // What waits for the user to discard the typed text (sign-out).
    QList<std::function<void()>> m_afterDiscard;
    // The key the user kept the view against, when going back could not undo the change (the
    // prompt left the library): not asked about again.
    std::optional<DetailKey> m_keptAgainst;
    ToastController* m_toastController = nullptr;
    ToastOverlay* m_toast = nullptr;
    bool m_pulledOnAppear = false;
};

} // namespace cadrel::app
