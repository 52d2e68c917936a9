#include "app/library/LibrarySplitView.h"

#include "app/auth/OnboardingView.h"
#include "app/library/LibraryBackend.h"
#include "app/library/LibraryPanePlaceholder.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/LibraryWindowState.h"
#include "app/library/PromptListView.h"
#include "app/library/SyncLibraryBackend.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/FocusedValues.h"
#include "app/shell/KeyboardShortcutsHelpView.h"
#include "app/shell/WindowCoordinator.h"
#include "app/sidebar/DrainRequest.h"
#include "app/sidebar/SidebarView.h"
#include "core/store/LibraryStore.h"
#include "core/sync/SyncCoordinator.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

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

const QList<LibrarySheet>& allSheets() {
    static const QList<LibrarySheet> sheets{
        LibrarySheet::commandPalette, LibrarySheet::templates,          LibrarySheet::stats,
        LibrarySheet::onboarding,     LibrarySheet::templatesForCreate, LibrarySheet::createWithAI,
        LibrarySheet::shortcutsHelp};
    return sheets;
}

} // namespace

namespace {

LibraryBackend* backendFor(const LibraryServices& services, QObject* owner) {
    if (services.backend)
        return services.backend;
    return new SyncLibraryBackend(services.sync, services.auth, owner);
}

core::LibraryStore* storeFor(const LibraryServices& services) {
    if (services.store)
        return services.store;
    return services.sync ? services.sync->store() : nullptr;
}

QCoro::Task<void> drainBackend(QPointer<LibraryBackend> backend) {
    if (backend)
        backend->requestDrain();
    co_return;
}

// The sidebar's collection edits go out through the sync engine; a stand-in backend counts them.
DrainRequest drainFor(const LibraryServices& services) {
    if (services.backend)
        return [backend = QPointer<LibraryBackend>(services.backend)] { return drainBackend(backend); };
    return drainThrough(services.sync);
}

} // namespace

LibrarySplitView::LibrarySplitView(const LibraryServices& services, QWidget* parent)
    : QWidget(parent), m_services(services),
      m_controller(new LibraryWindowController(storeFor(services), backendFor(services, this), this)),
      m_splitter(new QSplitter(Qt::Horizontal, this)) {
    setObjectName(QStringLiteral("LibrarySplitView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    m_splitter->addWidget(buildSidebar());

    m_content = new QStackedWidget(m_splitter);
    m_promptList = new PromptListView(m_controller, m_content);
    m_promptList->setMinimumWidth(320);
    m_stitchesList = new LibraryPanePlaceholder(QStringLiteral("Stitches"), QString(), m_content);
    m_playgroundEditor = services.playgroundPane
                             ? services.playgroundPane(m_content)
                             : new LibraryPanePlaceholder(QStringLiteral("Playground"), QString(), m_content);
    m_content->addWidget(m_promptList);
    m_content->addWidget(m_stitchesList);
    m_content->addWidget(m_playgroundEditor);
    m_splitter->addWidget(m_content);

    m_detail = new LibraryPanePlaceholder(QString(), QString(), m_splitter);
    m_splitter->addWidget(m_detail);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStretchFactor(2, 2);

    m_toast = new QLabel(this);
    m_toast->setObjectName(QStringLiteral("toast"));
    m_toast->setAlignment(Qt::AlignCenter);
    m_toast->setStyleSheet(
        QStringLiteral("background:rgba(0,0,0,180);color:white;border-radius:8px;padding:6px 12px;"));
    m_toast->hide();

    if (WindowCoordinator* windows = services.windows) {
        QPointer<WindowCoordinator> guard = windows;
        m_controller->openPromptWindow = [guard](qint64 id) {
            if (guard)
                guard->openPromptDetail(id);
        };
    }
    connect(&m_controller->state(), &LibraryWindowState::changed, this, &LibrarySplitView::refresh);
    connect(&m_controller->state(), &LibraryWindowState::visiblePromptsChanged, this,
            &LibrarySplitView::refreshDetail);
    refresh();
}

LibrarySplitView::~LibrarySplitView() {
    // The columns and their popups talk to the controller's state until they are gone: they go
    // first, the controller (created before them) after.
    delete m_splitter;
    m_splitter = nullptr;
}

SidebarView* LibrarySplitView::buildSidebar() {
    AppSettings* settings = m_services.settings;
    if (!settings)
        settings = new AppSettings(UserDefaults::standard(), this);
    auto* sidebar = new SidebarView(*m_controller->store(), m_controller->state(), *settings,
                                    drainFor(m_services), m_services.auth, m_splitter);
    m_sidebar = sidebar;
    sidebar->setMinimumWidth(220);
    sidebar->setMaximumWidth(280);

    // Queued: signing out replaces this whole window, which must not happen inside the click.
    connect(sidebar, &SidebarView::signOutRequested, m_controller, [this] {
        QMetaObject::invokeMethod(
            m_controller, [c = m_controller] { c->signOut(); }, Qt::QueuedConnection);
    });
    connect(sidebar, &SidebarView::importLibraryRequested, m_controller, [c = m_controller] {
        if (c->importWithPanel)
            c->importWithPanel();
    });
    connect(sidebar, &SidebarView::exportLibraryRequested, m_controller, [c = m_controller] {
        if (c->exportLibrary)
            c->exportLibrary();
    });
    if (WindowCoordinator* windows = m_services.windows) {
        connect(sidebar, &SidebarView::openSettingsRequested, windows, &WindowCoordinator::openSettings);
        connect(sidebar, &SidebarView::showMainWindowRequested, windows, &WindowCoordinator::showMainWindow);
    }
    return sidebar;
}

void LibrarySplitView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    publish();
    if (m_pulledOnAppear)
        return;
    m_pulledOnAppear = true;
    if (LibraryBackend* backend = m_controller->backend())
        backend->requestPull();
}

void LibrarySplitView::refresh() {
    LibraryWindowState& state = m_controller->state();
    switch (state.section()) {
    case LibrarySection::prompts:
        m_content->setCurrentWidget(m_promptList);
        break;
    case LibrarySection::stitches:
        m_content->setCurrentWidget(m_stitchesList);
        break;
    case LibrarySection::playground:
        m_content->setCurrentWidget(m_playgroundEditor);
        break;
    }
    refreshDetail();
    presentSheets();
    publish();

    if (const std::optional<QString>& toast = state.importToast(); toast && !toast->isEmpty()) {
        m_toast->setText(*toast);
        m_toast->adjustSize();
        m_toast->move((width() - m_toast->width()) / 2, height() - m_toast->height() - 16);
        m_toast->raise();
        m_toast->show();
        const QString shown = *toast;
        QTimer::singleShot(2500, &state, [&state, shown] {
            if (state.importToast() == shown)
                state.setImportToast(std::nullopt);
        });
    } else {
        m_toast->hide();
    }
}

void LibrarySplitView::refreshDetail() {
    LibraryWindowState& state = m_controller->state();
    // The Playground's view holds its own response column.
    m_detail->setVisible(state.section() != LibrarySection::playground || !m_services.playgroundPane);
    switch (state.section()) {
    case LibrarySection::stitches:
        m_detail->setTexts(QStringLiteral("Stitches"), QString());
        return;
    case LibrarySection::playground:
        m_detail->setTexts(QStringLiteral("Playground"), QString());
        return;
    case LibrarySection::prompts:
        break;
    }
    if (state.creatingNewPrompt()) {
        m_detail->setTexts(QStringLiteral("New Prompt"), QString());
    } else if (const core::CachedPromptPtr p = state.selectedVisiblePrompt();
               p && state.editingPromptID() == p->id()) {
        m_detail->setTexts(QStringLiteral("Edit Prompt"), p->title());
    } else if (p) {
        m_detail->setTexts(p->title().isEmpty() ? QStringLiteral("Untitled") : p->title(), p->promptText());
    } else {
        m_detail->setTexts(QStringLiteral("Select a prompt"),
                           QStringLiteral("Pick a prompt from the list to see its full body and variables."));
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
    actions.toggleSidebar = [sidebar] {
        if (sidebar)
            sidebar->setVisible(!sidebar->isVisible());
    };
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
    actions.fillAndCopy = [c, id = prompt->id()] {
        if (c)
            c->state().setSelectedPromptID(id);
    };
    actions.toggleFavorite = onPrompt(&LibraryWindowController::toggleFavorite);
    actions.togglePin = onPrompt(&LibraryWindowController::togglePin);
    actions.toggleArchive = onPrompt(&LibraryWindowController::toggleArchive);
    actions.moveToTrash = onPrompt(&LibraryWindowController::moveToTrash);
    // Sharing and history are offered by the prompt's detail view.
    actions.share = [] {};
    actions.showHistory = [] {};
    actions.openInNewWindow = onPrompt(&LibraryWindowController::openInNewWindow);
    actions.runInPlayground = onPrompt(&LibraryWindowController::runInPlayground);
    return actions;
}

void LibrarySplitView::publish() {
    if (m_services.focused && isVisible())
        m_services.focused->publish(window(), windowActions(), promptActions());
}

QWidget* LibrarySplitView::sheetContent(LibrarySheet sheet) {
    LibraryWindowController* c = m_controller;
    if (sheet == LibrarySheet::shortcutsHelp)
        return new KeyboardShortcutsHelpView(this);
    if (sheet == LibrarySheet::commandPalette && c->store()) {
        CommandPalette::Services services;
        services.syncNow = [c] {
            if (LibraryBackend* backend = c->backend())
                backend->requestPull();
        };
        // The root view replaces this window only once control is back in the event loop.
        services.signOut = [c] { c->signOut(); };
        services.copyPrompt = [c](const CommandPaletteModel::Prompt& prompt) {
            if (const core::CachedPromptPtr p = c->store()->prompt(prompt.id))
                c->copyPrompt(p);
        };
        return new CommandPalette(c->store(), services, this);
    }
    return nullptr;
}

bool LibrarySplitView::presentOnboarding(const QString& name) {
    // The sheet reports to the service and pulls what it seeded: without the sync engine (a
    // stand-in backend) only the placeholder is shown.
    if (!m_services.sync)
        return false;
    OnboardingView* onboarding =
        OnboardingView::present(this, OnboardingServices::from(m_services.sync, m_services.network));
    QWidget* sheet = onboarding->parentWidget();
    sheet->setObjectName(name);
    LibraryWindowState& state = m_controller->state();
    connect(sheet, &QObject::destroyed, &state,
            [&state] { state.setShowing(LibrarySheet::onboarding, false); });
    return true;
}

CommandPalette* LibrarySplitView::commandPalette() const {
    return findChild<CommandPalette*>();
}

void LibrarySplitView::presentSheets() {
    LibraryWindowState& state = m_controller->state();
    for (LibrarySheet sheet : allSheets()) {
        const QString name = QStringLiteral("sheet-%1").arg(int(sheet));
        if (!state.isShowing(sheet) || findChild<QWidget*>(name))
            continue;
        if (sheet == LibrarySheet::onboarding && presentOnboarding(name))
            continue;
        if (QWidget* content = sheetContent(sheet)) {
            content->setObjectName(name);
            content->setAttribute(Qt::WA_DeleteOnClose);
            content->setWindowModality(Qt::WindowModal);
            connect(content, &QObject::destroyed, &state,
                    [&state, sheet] { state.setShowing(sheet, false); });
            content->show();
            continue;
        }
        auto* dialog = new QDialog(this);
        dialog->setObjectName(name);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(sheetTitle(sheet));
        auto* v = new QVBoxLayout(dialog);
        v->addWidget(new LibraryPanePlaceholder(sheetTitle(sheet), QString(), dialog));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
        connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        v->addWidget(buttons);
        connect(dialog, &QDialog::finished, this, [&state, sheet] { state.setShowing(sheet, false); });
        dialog->open();
    }
}

} // namespace cadrel::app
