#include "app/library/LibrarySplitView.h"

#include "app/common/FocusedValues.h"
#include "app/common/LibraryTransfer.h"
#include "app/common/PromptDetailCommands.h"
#include "app/common/ToastController.h"
#include "app/common/ToastOverlay.h"
#include "app/common/WindowOpener.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/LibraryBackend.h"
#include "app/library/LibraryPanePlaceholder.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/PromptListView.h"
#include "app/settings/AppSettings.h"
#include "app/settings/PreferenceGesture.h"
#include "app/sidebar/SidebarView.h"
#include "core/store/LibraryStore.h"
#include "core/sync/SyncEngine.h"
#include "theme/DialogReturnKey.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

using DetailMode = LibraryViewRegistry::DetailMode;

QString sheetTitle(LibrarySheet sheet) {
    switch (sheet) {
    case LibrarySheet::commandPalette:
        return QStringLiteral("Command Palette");
    case LibrarySheet::templates:
    case LibrarySheet::templatesForCreate:
        return QStringLiteral("Templates");
    case LibrarySheet::stats:
        return QStringLiteral("Statistics");
    case LibrarySheet::onboarding:
        return QStringLiteral("Welcome");
    case LibrarySheet::createWithAI:
        return QStringLiteral("Create with AI");
    case LibrarySheet::shortcutsHelp:
        return QStringLiteral("Keyboard Shortcuts");
    }
    return {};
}

QString sectionTitle(LibrarySection section) {
    return section == LibrarySection::stitches ? QStringLiteral("Stitches") : QStringLiteral("Playground");
}

const QList<LibrarySheet>& allSheets() {
    static const QList<LibrarySheet> sheets{
        LibrarySheet::commandPalette, LibrarySheet::templates,          LibrarySheet::stats,
        LibrarySheet::onboarding,     LibrarySheet::templatesForCreate, LibrarySheet::createWithAI,
        LibrarySheet::shortcutsHelp};
    return sheets;
}

QString sheetName(LibrarySheet sheet) {
    return QStringLiteral("sheet-%1").arg(int(sheet));
}

} // namespace

LibrarySplitView::LibrarySplitView(const LibraryServices& services, QWidget* parent)
    : QWidget(parent), m_services(services), m_controller(new LibraryWindowController(services, this)),
      m_splitter(new QSplitter(Qt::Horizontal, this)) {
    setObjectName(QStringLiteral("LibrarySplitView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    m_splitter->addWidget(buildSidebar());

    m_content = new QStackedWidget(m_splitter);
    m_promptList = new PromptListView(m_controller, m_content);
    m_content->addWidget(m_promptList);
    m_promptList->list()->viewport()->installEventFilter(this);
    m_splitter->addWidget(m_content);

    // What the detail column shows never sets the window's width: content wider than the column
    // (before it elides or wraps) scrolls sideways inside it instead of growing the window, and
    // the other columns keep their widths whatever is selected.
    m_detailScroll = new QScrollArea(m_splitter);
    m_detailScroll->setObjectName(QStringLiteral("detailColumnScroll"));
    m_detailScroll->setFrameShape(QFrame::NoFrame);
    m_detailScroll->setWidgetResizable(true);
    m_detailScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_detailScroll->setMinimumWidth(minimumDetailWidth);
    m_detailColumn = new QStackedWidget;
    m_detail = new LibraryPanePlaceholder(QString(), QString(), m_detailColumn);
    m_detailColumn->addWidget(m_detail);
    m_detailScroll->setWidget(m_detailColumn);
    m_splitter->addWidget(m_detailScroll);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStretchFactor(2, 2);
    // No column can be collapsed to nothing, and the list is never narrower than its toolbar.
    m_splitter->setChildrenCollapsible(false);
    m_promptList->setMinimumWidth(std::max(minimumListWidth, m_promptList->toolbarMinimumWidth()));
    // The sidebar and the list at their ideal widths; the detail column takes the rest.
    m_splitter->setSizes({232, 380, 488});
    if (const auto state = services.settings.layoutState(SettingsKeys::librarySplitterState))
        m_splitter->restoreState(*state);
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        // Only the prompt list's widths are kept: the Stitches column has its own range.
        if (m_controller->state().section() == LibrarySection::prompts)
            m_services.settings.setLayoutState(SettingsKeys::librarySplitterState, m_splitter->saveState());
    });
    // A handle moves the columns on every step of its drag; the widths are saved once it is let go.
    for (int handle = 1; handle < m_splitter->count(); ++handle)
        PreferenceGesture::watch(m_splitter->handle(handle), services.settings.defaults());
    // The divider between the content and the detail column moves those two only: dragged past the
    // content's minimum it stops there rather than taking the sidebar's width.
    m_detailDivider = m_splitter->handle(2);
    m_detailDivider->installEventFilter(this);

    // The application's one toast: it slides in, stays its time and clears the import message.
    m_toastController = new ToastController(this);
    m_toast = new ToastOverlay(m_toastController, this);
    m_toast->setObjectName(QStringLiteral("toast"));
    connect(m_toastController, &ToastController::messageChanged, this,
            [this](const std::optional<QString>& message) {
                if (!message)
                    m_controller->state().setImportToast(std::nullopt);
            });

    if (WindowOpener* windows = services.windows) {
        QPointer<WindowOpener> guard = windows;
        m_controller->openPromptWindow = [guard](qint64 id) {
            if (guard)
                guard->openPromptDetail(id);
        };
    }
    // A form holding typed text asks first: signing out throws the window away with it, and the
    // forms of the other windows lose what they hold with the session. The detail column's form
    // asks first; a form the user already chose to discard is not asked about again.
    m_controller->beforeLeaving = [this](std::function<void()> go) {
        unlessKeptEditing([question = m_services.views.signOutQuestion(), go = std::move(go)] {
            if (question)
                question(go);
            else
                go();
        });
    };
    m_controller->askToConfirm = [this](const LibraryTexts::DeleteQuestion& question,
                                        std::function<void()> confirmed) {
        askToConfirm(question, std::move(confirmed));
    };
    connectTransfer();
    // Each part follows only what it shows: a keystroke in the search field touches the list
    // inputs, which only the list and (through the visible list) the detail column follow.
    LibraryWindowState* state = &m_controller->state();
    connect(state, &LibraryWindowState::sectionChanged, this, [this] {
        // A form holding typed text keeps the window as it is while the user is asked.
        refreshDetail();
        if (!m_leaving)
            showSection();
    });
    const auto selectionOrListChanged = [this] {
        refreshDetail();
        publish();
    };
    connect(state, &LibraryWindowState::selectionChanged, this, selectionOrListChanged);
    connect(state, &LibraryWindowState::visiblePromptsChanged, this, selectionOrListChanged);
    connect(state, &LibraryWindowState::sheetsChanged, this, &LibrarySplitView::presentSheets);
    connect(state, &LibraryWindowState::markersChanged, this, &LibrarySplitView::showToast);
    showSection();
    refreshDetail();
    presentSheets();
    showToast();
}

LibrarySplitView::~LibrarySplitView() {
    // The columns and their popups talk to the controller's state until they are gone: they go
    // first, the controller (created before them) after.
    delete m_splitter;
    m_splitter = nullptr;
}

void LibrarySplitView::connectTransfer() {
    QPointer<LibraryTransfer> transfer = m_services.transfer;
    if (!transfer)
        return;
    QPointer<LibrarySplitView> self = this;
    // An import's report (counts, failures) is read at the user's pace.
    const LibraryTransfer::Report report = [self](const QString& text, const QString& details) {
        if (self)
            self->m_controller->state().setImportToast(text, true, details);
    };
    m_controller->importWithPanel = [self, transfer, report] {
        if (self && transfer)
            transfer->importWithPanel(self->window(), report);
    };
    m_controller->importFiles = [self, transfer, report](const QList<QUrl>& urls) {
        QStringList paths;
        for (const QUrl& url : urls)
            paths.append(url.toLocalFile());
        if (self && transfer)
            transfer->importFiles(paths, self->window(), report);
    };
    m_controller->exportLibrary = [self, transfer] {
        if (self && transfer)
            transfer->exportLibrary(self->window(), [self](const QString& text, const QString&) {
                // A short confirmation: nothing in it needs reading at leisure.
                if (self)
                    self->m_controller->state().setImportToast(text);
            });
    };
    // Once the window is up: an import the program was stopped in says how far it got.
    QTimer::singleShot(0, this, [self, transfer, report] {
        if (self && transfer)
            transfer->offerUnfinishedImport(self->window(), report);
    });
}

SidebarView* LibrarySplitView::buildSidebar() {
    auto* sidebar = new SidebarView(SidebarServices{m_services.store, m_services.index, m_services.writes,
                                                    m_services.sync, m_services.settings, m_services.auth},
                                    m_controller->state(), m_splitter);
    m_sidebar = sidebar;
    sidebar->setMinimumWidth(minimumSidebarWidth);
    sidebar->setMaximumWidth(maximumSidebarWidth);

    // Queued: signing out replaces this whole window, which must not happen inside the click.
    connect(sidebar, &SidebarView::signOutRequested, m_controller, &LibraryWindowController::requestSignOut,
            Qt::QueuedConnection);
    connect(sidebar, &SidebarView::importLibraryRequested, m_controller, [c = m_controller] {
        if (c->importWithPanel)
            c->importWithPanel();
    });
    connect(sidebar, &SidebarView::exportLibraryRequested, m_controller, [c = m_controller] {
        if (c->exportLibrary)
            c->exportLibrary();
    });
    if (WindowOpener* windows = m_services.windows) {
        connect(sidebar, &SidebarView::openSettingsRequested, windows, &WindowOpener::openSettings);
        connect(sidebar, &SidebarView::showMainWindowRequested, windows, &WindowOpener::showMainWindow);
    }
    return sidebar;
}

QWidget* LibrarySplitView::sectionPane(LibrarySection section) {
    if (const LibraryViewRegistry::PaneFactory factory = m_services.views.sectionPane(section)) {
        if (QWidget* pane = factory(*m_controller, m_content))
            return pane;
    }
    return new LibraryPanePlaceholder(sectionTitle(section), QString(), m_content);
}

// The Stitches and Playground panes are made when first shown or once the list has painted, not
// with the window: the first paint of the list does not wait for them, and the window's narrowest
// size (which their widths take part in) is right soon after. What they show lives in their models
// (the Playground's controller takes a prompt loaded while its pane is not made).
QWidget* LibrarySplitView::madeSectionPane(LibrarySection section) {
    QWidget*& pane = section == LibrarySection::stitches ? m_stitchesPane : m_playgroundPane;
    if (!pane) {
        pane = sectionPane(section);
        m_content->addWidget(pane);
    }
    return pane;
}

bool LibrarySplitView::eventFilter(QObject* watched, QEvent* event) {
    // Compared by the pointer kept: the splitter is asked nothing here, as its children's events
    // reach this filter while it is being destroyed.
    if (watched == m_detailDivider) {
        if (event->type() == QEvent::MouseButtonPress)
            m_sidebar->setMinimumWidth(m_sidebar->width());
        else if (event->type() == QEvent::MouseButtonRelease)
            m_sidebar->setMinimumWidth(minimumSidebarWidth);
    }
    if (event->type() == QEvent::Paint && watched == m_promptList->list()->viewport()) {
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            madeSectionPane(LibrarySection::stitches);
            madeSectionPane(LibrarySection::playground);
        });
    }
    return QWidget::eventFilter(watched, event);
}

void LibrarySplitView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    publish(true);
    if (m_pulledOnAppear)
        return;
    m_pulledOnAppear = true;
    m_services.sync.requestPull();
}

void LibrarySplitView::fitContentColumn(LibrarySection section) {
    if (m_fittedSection == section)
        return;
    const bool wasPrompts = !m_fittedSection || *m_fittedSection == LibrarySection::prompts;
    m_fittedSection = section;
    if (wasPrompts && section != LibrarySection::prompts)
        m_promptSizes = m_splitter->sizes();
    if (section != LibrarySection::prompts) {
        const bool stitches = section == LibrarySection::stitches;
        const QList<int> sizes = m_splitter->sizes();
        const int total = sizes.at(1) + sizes.at(2);
        // In a small window the column opens narrower rather than take the sidebar's width.
        const int ideal = std::max(std::min(stitches ? idealStitchesWidth : idealPlaygroundWidth,
                                            total - minimumSectionDetailWidth),
                                   stitches ? minimumStitchesWidth : minimumPlaygroundWidth);
        m_detailScroll->setMinimumWidth(minimumSectionDetailWidth);
        m_content->setMinimumWidth(stitches ? minimumStitchesWidth : minimumPlaygroundWidth);
        m_content->setMaximumWidth(stitches ? maximumStitchesWidth : maximumPlaygroundWidth);
        // The Playground's request column keeps its width as the window grows: the response takes
        // the room.
        m_splitter->setStretchFactor(1, stitches ? 1 : 0);
        m_splitter->setSizes({sizes.at(0), ideal, total - ideal});
        return;
    }
    // The prompt list: the list's own minimum, no maximum.
    m_detailScroll->setMinimumWidth(minimumDetailWidth);
    m_splitter->setStretchFactor(1, 1);
    // The list's own, not the widest of the hidden section panes: the window's smallest width
    // keeps the sidebar its width.
    m_content->setMinimumWidth(m_promptList->minimumWidth());
    m_content->setMaximumWidth(QWIDGETSIZE_MAX);
    if (section == LibrarySection::prompts && !wasPrompts && !m_promptSizes.isEmpty()) {
        const QList<int> sizes = m_splitter->sizes();
        const int total = sizes.at(1) + sizes.at(2);
        const int content = std::min(m_promptSizes.at(1), total - minimumDetailWidth);
        m_splitter->setSizes({sizes.at(0), content, total - content});
    }
}

void LibrarySplitView::showSection() {
    fitContentColumn(m_controller->state().section());
    switch (m_controller->state().section()) {
    case LibrarySection::prompts:
        m_content->setCurrentWidget(m_promptList);
        break;
    case LibrarySection::stitches:
    case LibrarySection::playground:
        m_content->setCurrentWidget(madeSectionPane(m_controller->state().section()));
        break;
    }
}

void LibrarySplitView::showToast() {
    const LibraryWindowState& state = m_controller->state();
    const std::optional<QString>& toast = state.importToast();
    if (toast && !toast->isEmpty())
        m_toastController->show(*toast,
                                state.importToastUntilDismissed() ? ToastController::Lifetime::untilDismissed
                                                                  : ToastController::Lifetime::timed,
                                {QStringLiteral("Import Details"), state.importToastDetails()});
    else if (m_toastController->message())
        m_toastController->clear();
}

QWidget* LibrarySplitView::detailWidget() const {
    return m_detailColumn->currentWidget();
}

void LibrarySplitView::showDetail(const DetailKey& key, QWidget* view) {
    m_detailKey = key;
    if (m_detailView) {
        // Hidden at once: until it goes, a view still shown would be laid out (a long body with it)
        // and painted again as the column changes.
        m_detailView->hide();
        m_detailColumn->removeWidget(m_detailView);
        m_detailView->deleteLater();
        m_detailView = nullptr;
    }
    if (view) {
        m_detailView = view;
        m_detailColumn->addWidget(view);
        m_detailColumn->setCurrentWidget(view);
    } else {
        m_detailColumn->setCurrentWidget(m_detail);
    }
}

void LibrarySplitView::refreshDetail() {
    // The column waits for the user's answer.
    if (m_leaving)
        return;
    LibraryWindowState& state = m_controller->state();
    const LibrarySection section = state.section();
    if (section != LibrarySection::prompts) {
        const DetailKey key{section, -1, 0, NewPromptSeed::blank()};
        if (m_detailKey != key) {
            if (askBeforeLeaving(key))
                return;
            QWidget* view = nullptr;
            if (const LibraryViewRegistry::PaneFactory factory = m_services.views.sectionDetail(section))
                view = factory(*m_controller, m_detailColumn);
            m_detail->setTexts(sectionTitle(section), QString());
            showDetail(key, view);
        }
        m_detailPlace = state.detailPlace();
        return;
    }

    const core::CachedPromptPtr p = state.creatingNewPrompt() ? nullptr : state.selectedVisiblePrompt();
    std::optional<DetailMode> mode;
    if (state.creatingNewPrompt())
        mode = DetailMode::create;
    else if (p)
        mode = state.editingPromptID() == p->id() ? DetailMode::edit : DetailMode::view;

    const DetailKey key{section, mode ? int(*mode) : -1, p ? p->id() : 0,
                        state.creatingNewPrompt() ? state.newPromptSeed() : NewPromptSeed::blank()};
    if (m_detailKey != key) {
        if (askBeforeLeaving(key))
            return;
        QWidget* view = nullptr;
        if (mode) {
            if (const LibraryViewRegistry::DetailFactory factory = m_services.views.detail(*mode))
                view = factory(LibraryViewRegistry::DetailRequest{*mode, p, *m_controller}, m_detailColumn);
        }
        showDetail(key, view);
    }
    m_detailPlace = state.detailPlace();
    // Only while the placeholder shows: a whole body given to its hidden wrapped label would still
    // be laid out by every layout pass of the column.
    if (!m_detailView)
        showPlaceholderTexts(mode, p);
}

bool LibrarySplitView::askBeforeLeaving(const DetailKey& next) {
    const LibraryViewRegistry::TypedTextCheck& holdsTypedText = m_services.views.holdsTypedText();
    if (!m_detailView || !holdsTypedText || !holdsTypedText(m_detailView))
        return false;
    if (m_keptAgainst == next)
        return true;
    if (m_keeping) {
        // Going back could not bring the view's prompt back into view (it left the library): the
        // view stays, and this same change is not asked about again.
        m_keptAgainst = next;
        return true;
    }
    return putLeaveQuestion();
}

bool LibrarySplitView::putLeaveQuestion() {
    const LibraryViewRegistry::LeaveQuestion& question = m_services.views.leaveQuestion();
    if (!m_detailView || !question)
        return false;
    QPointer<LibrarySplitView> self = this;
    m_leaving = question(m_detailView, [self](bool discard) {
        // The view (and the question) may go with the answer: not while the question answers.
        QMetaObject::invokeMethod(
            self,
            [self, discard] {
                if (self)
                    self->leaveAnswered(discard);
            },
            Qt::QueuedConnection);
    });
    return m_leaving;
}

void LibrarySplitView::leaveAnswered(bool discard) {
    m_leaving = false;
    m_keptAgainst.reset();
    if (discard) {
        showSection();
        refreshDetail();
        // What waited (a sign-out) may replace this whole window: after this call.
        for (std::function<void()>& action : std::exchange(m_afterDiscard, {}))
            QTimer::singleShot(0, m_controller, std::move(action));
        return;
    }
    m_afterDiscard.clear();
    // The list and the sidebar follow the state back; the column keeps showing the view.
    m_keeping = true;
    if (m_detailPlace)
        m_controller->state().returnTo(*m_detailPlace);
    refreshDetail();
    m_keeping = false;
}

void LibrarySplitView::unlessKeptEditing(std::function<void()> action) {
    if (m_leaving || putLeaveQuestion())
        m_afterDiscard.append(std::move(action));
    else
        action();
}

void LibrarySplitView::showPlaceholderTexts(std::optional<DetailMode> mode, const core::CachedPromptPtr& p) {
    if (!mode) {
        m_detail->setTexts(QStringLiteral("Select a prompt"),
                           QStringLiteral("Pick a prompt from the list to see its full body and variables."));
    } else if (*mode == DetailMode::create) {
        m_detail->setTexts(QStringLiteral("New Prompt"), QString());
    } else if (*mode == DetailMode::edit) {
        m_detail->setTexts(QStringLiteral("Edit Prompt"), p->title());
    } else {
        m_detail->setTexts(p->title().isEmpty() ? QStringLiteral("Untitled") : p->title(), p->promptText());
    }
}

LibraryWindowActions LibrarySplitView::windowActions() {
    QPointer<LibraryWindowState> state = &m_controller->state();
    QPointer<QWidget> sidebar = m_sidebar;
    const auto onState = [state](auto change) {
        return [state, change] {
            if (state)
                change(*state);
        };
    };
    LibraryWindowActions actions;
    actions.newPrompt = onState([](LibraryWindowState& s) { s.setCreatingNewPrompt(true); });
    actions.newFromAI =
        onState([](LibraryWindowState& s) { s.setShowing(LibrarySheet::createWithAI, true); });
    actions.newFromTemplate =
        onState([](LibraryWindowState& s) { s.setShowing(LibrarySheet::templatesForCreate, true); });
    actions.openCommandPalette =
        onState([](LibraryWindowState& s) { s.setShowing(LibrarySheet::commandPalette, true); });
    actions.openFilters = onState([](LibraryWindowState& s) { s.setShowingFilterPopover(true); });
    QPointer<LibraryWindowController> controller = m_controller;
    actions.importLibrary = [controller] {
        if (controller && controller->importWithPanel)
            controller->importWithPanel();
    };
    actions.exportLibrary = [controller] {
        if (controller && controller->exportLibrary)
            controller->exportLibrary();
    };
    actions.toggleSidebar = [sidebar] {
        if (sidebar)
            sidebar->setVisible(!sidebar->isVisible());
    };
    QPointer<QLineEdit> search = m_promptList->searchField();
    actions.focusSearch = [search] {
        if (!search)
            return;
        search->setFocus(Qt::ShortcutFocusReason);
        search->selectAll();
    };
    actions.syncNow = [&sync = m_services.sync] { sync.requestSync(); };
    return actions;
}

std::optional<FocusedPromptActions> LibrarySplitView::promptActions() {
    const core::CachedPromptPtr prompt = m_controller->state().selectedVisiblePrompt();
    if (!prompt)
        return std::nullopt;
    QPointer<LibraryWindowController> c = m_controller;
    const auto onPrompt = [c, prompt](void (LibraryWindowController::*action)(const core::CachedPromptPtr&)) {
        return [c, prompt, action] {
            if (c)
                (c->*action)(prompt);
        };
    };
    FocusedPromptActions actions;
    actions.promptId = prompt->id();
    actions.favorite = prompt->favorite();
    actions.pinned = prompt->pinned();
    actions.archived = prompt->archived();
    actions.copy = onPrompt(&LibraryWindowController::copyPrompt);
    actions.toggleFavorite = onPrompt(&LibraryWindowController::toggleFavorite);
    actions.togglePin = onPrompt(&LibraryWindowController::togglePin);
    actions.toggleArchive = onPrompt(&LibraryWindowController::toggleArchive);
    actions.moveToTrash = onPrompt(&LibraryWindowController::moveToTrash);
    // Sharing, history and the variables form belong to the prompt's detail view: the menu asks the
    // one this window shows (an editor in the column has none of them, and the item does nothing).
    const QPointer<LibrarySplitView> self = this;
    const auto onDetail = [self](void (PromptDetailCommands::*command)()) {
        return [self, command] {
            if (auto* detail = dynamic_cast<PromptDetailCommands*>(self ? self->detailWidget() : nullptr))
                (detail->*command)();
        };
    };
    actions.fillAndCopy = [c, id = prompt->id(), fill = onDetail(&PromptDetailCommands::fillVariables)] {
        if (!c)
            return;
        c->state().setSelectedPromptID(id);
        fill();
    };
    actions.share = onDetail(&PromptDetailCommands::share);
    actions.showHistory = onDetail(&PromptDetailCommands::showHistory);
    actions.openInNewWindow = onPrompt(&LibraryWindowController::openInNewWindow);
    actions.runInPlayground = onPrompt(&LibraryWindowController::runInPlayground);
    return actions;
}

void LibrarySplitView::publish(bool force) {
    if (!m_services.focused || !isVisible())
        return;
    // The menus rebuild on each publication: only a different prompt (or flag) is news.
    const std::optional<FocusedPromptActions> prompt = promptActions();
    const PublishedKey key{window(), prompt ? std::optional<qint64>(prompt->promptId) : std::nullopt,
                           prompt && prompt->favorite, prompt && prompt->pinned, prompt && prompt->archived};
    if (!force && m_published == key)
        return;
    m_published = key;
    m_services.focused->publish(window(), windowActions(), prompt);
}

void LibrarySplitView::askToConfirm(const LibraryTexts::DeleteQuestion& question,
                                    std::function<void()> confirmed) {
    // Window-modal and not blocking: Escape or Cancel closes it and nothing is deleted. Return
    // presses neither button: not Cancel, and not a deletion the user did not choose by name.
    auto* box =
        new QMessageBox(QMessageBox::Warning, question.title, question.title, QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("deleteConfirmation"));
    // The question names the prompt: its title is text, never guessed rich text.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    theme::DialogReturnKey::guard(box);
    box->setInformativeText(question.message);
    QPushButton* destroy = box->addButton(question.action, QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    box->setEscapeButton(QMessageBox::Cancel);
    connect(box, &QMessageBox::finished, this, [box, destroy, confirmed = std::move(confirmed)] {
        if (box->clickedButton() == destroy)
            confirmed();
    });
    box->open();
}

QWidget* LibrarySplitView::presentedSheet(LibrarySheet sheet) const {
    return findChild<QWidget*>(sheetName(sheet));
}

QWidget* LibrarySplitView::placeholderSheet(LibrarySheet sheet, const QString& name) {
    auto* dialog = new QDialog(this);
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(sheetTitle(sheet));
    auto* v = new QVBoxLayout(dialog);
    v->addWidget(new LibraryPanePlaceholder(sheetTitle(sheet), QString(), dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    v->addWidget(buttons);
    LibraryWindowState& state = m_controller->state();
    connect(dialog, &QDialog::finished, this, [&state, sheet] { state.setShowing(sheet, false); });
    dialog->open();
    return dialog;
}

void LibrarySplitView::presentSheets() {
    LibraryWindowState& state = m_controller->state();
    for (LibrarySheet sheet : allSheets()) {
        const QString name = sheetName(sheet);
        if (!state.isShowing(sheet) || findChild<QWidget*>(name))
            continue;
        QWidget* content = nullptr;
        if (const LibraryViewRegistry::SheetFactory factory = m_services.views.sheet(sheet))
            content = factory(*m_controller, this);
        if (!content) {
            placeholderSheet(sheet, name);
            continue;
        }
        content->setObjectName(name);
        content->setAttribute(Qt::WA_DeleteOnClose);
        if (!content->isVisible())
            content->setWindowModality(Qt::WindowModal);
        connect(content, &QObject::destroyed, &state, [&state, sheet] { state.setShowing(sheet, false); });
        content->show();
    }
}

} // namespace cadrel::app
