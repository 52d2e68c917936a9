#pragma once

#include "app/library-model/LibrarySection.h"
#include "app/library-model/LibrarySheet.h"
#include "core/store/CachedPrompt.h"

#include <QHash>

#include <functional>

class QWidget;

namespace cadrel::app {

class LibraryWindowController;

// What the library window shows in its columns and sheets, filled by the composition root so that
// a subsystem plugs its views in without this window knowing it. Every lookup without an entry
// shows the window's own placeholder.
class LibraryViewRegistry {
public:
    // What the detail column is asked to show for the prompts section.
    enum class DetailMode { view, edit, create };

    struct DetailRequest {
        DetailMode mode = DetailMode::view;
        // The selected visible prompt (view, edit); null when creating.
        core::CachedPromptPtr prompt;
        LibraryWindowController& window;
    };

    // Each returns a new widget owned by parent, or null for the placeholder.
    using DetailFactory = std::function<QWidget*(const DetailRequest& request, QWidget* parent)>;
    using PaneFactory = std::function<QWidget*(LibraryWindowController& window, QWidget* parent)>;
    // Sheets are windows of their own, presented window-modal over the library window and deleted
    // when closed; parent is the library window.
    using SheetFactory = std::function<QWidget*(LibraryWindowController& window, QWidget* parent)>;

    // Asked before the detail column replaces `view`: true when the view holds what the user typed
    // and the question was put; `answered(true)` then means the user chose to throw it away,
    // `answered(false)` to keep it. False (and no answer) when replacing it loses nothing.
    using LeaveQuestion = std::function<bool(QWidget* view, std::function<void(bool discard)> answered)>;
    // Whether replacing the view would lose what the user typed there.
    using TypedTextCheck = std::function<bool(const QWidget* view)>;

    void setDetail(DetailMode mode, DetailFactory factory) {
        m_details.insert(int(mode), std::move(factory));
    }
    // The content column of a section other than prompts.
    void setSectionPane(LibrarySection section, PaneFactory factory) {
        m_panes.insert(int(section), std::move(factory));
    }
    // The detail column of a section other than prompts.
    void setSectionDetail(LibrarySection section, PaneFactory factory) {
        m_sectionDetails.insert(int(section), std::move(factory));
    }
    void setSheet(LibrarySheet sheet, SheetFactory factory) {
        m_sheets.insert(int(sheet), std::move(factory));
    }
    // Asked before the user's sign-out ends the session, once the detail column gave way: runs `go`
    // once no form in any window holds typed text the user chose to keep.
    using AskThen = std::function<void(std::function<void()> go)>;
    void setSignOutQuestion(AskThen question) { m_signOutQuestion = std::move(question); }
    const AskThen& signOutQuestion() const { return m_signOutQuestion; }

    void setLeaveQuestion(TypedTextCheck holdsTypedText, LeaveQuestion question) {
        m_holdsTypedText = std::move(holdsTypedText);
        m_leaveQuestion = std::move(question);
    }

    DetailFactory detail(DetailMode mode) const { return m_details.value(int(mode)); }
    PaneFactory sectionPane(LibrarySection section) const { return m_panes.value(int(section)); }
    PaneFactory sectionDetail(LibrarySection section) const { return m_sectionDetails.value(int(section)); }
    SheetFactory sheet(LibrarySheet sheet) const { return m_sheets.value(int(sheet)); }
    const LeaveQuestion& leaveQuestion() const { return m_leaveQuestion; }
    const TypedTextCheck& holdsTypedText() const { return m_holdsTypedText; }

private:
    QHash<int, DetailFactory> m_details;
    QHash<int, PaneFactory> m_panes;
    QHash<int, PaneFactory> m_sectionDetails;
    QHash<int, SheetFactory> m_sheets;
    LeaveQuestion m_leaveQuestion;
    TypedTextCheck m_holdsTypedText;
    AskThen m_signOutQuestion;
};

} // namespace cadrel::app
