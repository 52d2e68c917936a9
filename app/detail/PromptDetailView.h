#pragma once

#include "app/common/PromptDetailCommands.h"
#include "app/detail/DetailPlugins.h"
#include "app/detail/DetailServices.h"
#include "app/detail/DetailSession.h"
#include "app/detail/DetailTab.h"
#include "core/store/CachedPrompt.h"
#include "core/sync/EditorStamp.h"

#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class QKeyEvent;

namespace cadrel::core {
struct PromptEdit;
struct StoreChanges;
} // namespace cadrel::core

namespace cadrel::app {

class ConflictBanner;
class DetailActionBar;
class DetailHeader;
class DetailTagsSection;
class PromptTextPanel;

// One prompt, read and acted on in place: the detail column of the library window and the whole
// of a prompt's own window. Every in-place change goes through the session's local-first save;
// an answer that comes back after the view has moved on to another prompt is dropped.
class PromptDetailView : public QWidget, public PromptDetailCommands {
    Q_OBJECT

public:
    // onEditRequested: what Edit does instead of the edit sheet (the library window's editor).
    PromptDetailView(const DetailServices& services, core::CachedPromptPtr prompt,
                     std::function<void()> onEditRequested = {}, QWidget* parent = nullptr);

    // The content's own minimum beside a vertical scroll bar: narrower, the content's right edge
    // would be cut off as soon as a long prompt makes the view scroll.
    QSize minimumSizeHint() const override;
    ~PromptDetailView() override;

    // Shows another prompt (or the same one again, refreshed); a new id closes every inline
    // editor, hides sensitive content again and clears the suggestions, but keeps the tab.
    void setPrompt(core::CachedPromptPtr prompt);
    const core::CachedPromptPtr& prompt() const { return m_prompt; }

    // What Ctrl+Shift+O does (the library's detail column opens the prompt's own window).
    void setOpenInNewWindow(std::function<void()> open) { m_openInNewWindow = std::move(open); }
    // The view is its window's whole content: Ctrl+F finds in the body from anywhere in it.
    void setOwnsWindow(bool owns) { m_ownsWindow = owns; }

    DetailTab currentTab() const { return m_tab; }
    void setTab(DetailTab tab);
    // The window title: the prompt's title, or "Untitled".
    QString navigationTitle() const;
    std::optional<QString> currentConflict() const;
    bool isInlineEditorOpen() const;
    // What the title, description and body editors and the sample output's editor hold that no save
    // kept, each under the name a prompt form gives that field, in the view's order.
    struct TypedText {
        QString label;
        QString text;
    };
    QList<TypedText> textNoSaveKept() const;
    // The sample output's save is waiting for the service.
    bool isSavingSampleOutput() const;

    // The actions, as the controls and keys run them.
    void beginTitleEdit();
    void commitTitle();
    void cancelTitleEdit();
    void beginDescriptionEdit();
    void commitDescription();
    void cancelDescriptionEdit();
    void beginTagsEdit();
    void commitTags();
    void cancelTagsEdit();
    void beginInlineBodyEdit();
    void commitInlineBody();
    void cancelInlineBodyEdit();
    void toggleFavorite();
    void toggleSensitive();
    void togglePin();
    void toggleArchive();
    void copyBody();
    void requestEdit();
    void testInPlayground();
    // Also reached from the library window's Prompt menu.
    void showHistory() override;
    void share() override;
    void fillVariables() override;
    void requestSuggestions();
    void applySuggestion(const QString& improved);
    void applyRewrite(const QString& rewrite);
    void revealSensitiveContent();
    void saveAsTemplate();
    // Inserts the image at `path` (the file dialog's choice) into the body.
    void insertImage(const QString& path);
    void keepMine();
    void useServer();

    DetailHeader* header() const { return m_header; }
    DetailActionBar* actionBar() const { return m_actions; }
    DetailTagsSection* tagsSection() const { return m_tags; }
    PromptTextPanel* textPanel() const { return m_panel; }
    ConflictBanner* conflictBanner() const { return m_banner; }
    QToolButton* tabButton(DetailTab tab) const;
    QLabel* errorLabel() const { return m_error; }
    QLabel* conflictLabel() const { return m_conflictLabel; }
    bool isRevealed() const { return m_revealed; }
    bool isSavingAsTemplate() const { return m_savingAsTemplate; }
    bool isUploadingImage() const { return m_uploadingImage; }
    // How many detail views are waiting on the session (for tests and the window's close).
    int runningWork() const { return m_running; }

signals:
    // A save, toggle or resolution finished (shown or dropped).
    void workFinished();
    void templateSaved();
    void uploadFailed(const QString& message);
    void titleChanged(const QString& title);
    void tabChanged(cadrel::app::DetailTab tab);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void presentVariableFill();
    QWidget* buildTabStrip();
    void refresh();
    void refreshTabs();
    // The tabs' labels: bare (no glyphs, no count) while the strip is narrower than the whole ones.
    void fitTabLabels();
    void refreshConflict();
    void resetInlineEditing();
    void storeChanged(const core::StoreChanges& changes);
    void showTabContent();
    void presentSheet(const QString& title, const DetailPlugins::PromptSheet& present);
    void flash(const std::function<void(PromptDetailView&, bool)>& show);
    void showWriteError(const QString& message);
    void fetchFavicon();

    // Runs the session's save for the prompt shown now; `done` runs only while this view still
    // shows that prompt.
    using SaveDone = std::function<void(PromptDetailView&, const DetailSession::SaveOutcome&)>;
    void saveThen(const core::PromptEdit& edit, SaveDone done,
                  std::optional<std::optional<QString>> madeOnStamp = std::nullopt);
    void toggleThen(core::WriteOpKind kind);

    // Key handling while shown: the shortcuts this view owns and the tab arrows.
    enum class KeyAction {
        none,
        copy,
        edit,
        find,
        favorite,
        pin,
        openWindow,
        fillVariables,
        commitEditor,
        cancelEditor,
        tabLeft,
        tabRight
    };
    KeyAction keyAction(const QKeyEvent* key, QObject* receiver) const;
    KeyAction commandKey(int key, Qt::KeyboardModifiers mods, bool editorOpen, const QWidget* target) const;
    void runKeyAction(KeyAction action);
    enum class Editor { none, title, description, tags, body };
    Editor activeEditor() const;
    static QVariant fieldValue(Editor editor, const core::CachedPrompt& prompt);
    void noteOpened(Editor editor);
    // The stamp an inline edit is sent on (core::EditorStamp): another device's change of its field
    // under the open editor is met as a conflict, the user's own never.
    std::optional<QString> madeOnStamp(Editor editor) const;

    DetailServices m_services;
    core::CachedPromptPtr m_prompt;
    std::function<void()> m_onEditRequested;
    std::function<void()> m_openInNewWindow;
    bool m_ownsWindow = false;

    ConflictBanner* m_banner;
    QScrollArea* m_scroll;
    QBoxLayout* m_headerRow = nullptr;
    DetailHeader* m_header;
    DetailActionBar* m_actions;
    QLabel* m_conflictLabel;
    QLabel* m_error;
    DetailTagsSection* m_tags;
    QList<QToolButton*> m_tabButtons;
    QWidget* m_tabStrip = nullptr;
    // The rows whose sides narrow with the view.
    QList<QBoxLayout*> m_insetRows;
    QStackedWidget* m_tabContent;
    PromptTextPanel* m_panel;
    QWidget* m_outputSlot = nullptr;
    QWidget* m_versionsSlot = nullptr;
    qint64 m_slotsPromptId = 0;

    DetailTab m_tab = DetailTab::prompt;
    Editor m_lastOpened = Editor::none;
    std::map<Editor, std::unique_ptr<core::EditorStamp>> m_openedOn;
    bool m_revealed = false;
    QTimer* m_revealTimer;
    bool m_copied = false;
    bool m_savingAsTemplate = false;
    bool m_uploadingImage = false;
    bool m_improveLoading = false;
    std::optional<core::SuggestImprovementsResult> m_improveResult;
    std::optional<QString> m_improveError;
    // The network's words behind the error, for its tooltip.
    QString m_improveErrorDetail;
    QString m_faviconHost;
    bool m_filterInstalled = false;
    int m_running = 0;
};

} // namespace cadrel::app
