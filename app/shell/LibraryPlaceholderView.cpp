/*
 * Shows the cached prompts as a plain list with a status line for the model's error, and opens the
 * command palette and the shortcut help over it. The first show starts the model, whose change
 * signals come back through a short timer to refresh(), which rebuilds the list from scratch.
 * Palette and help are held by guarded pointers, so a request made while one still exists creates
 * no second.
 */
#include "app/shell/LibraryPlaceholderView.h"

#include "app/shell/CommandPalette.h"
#include "app/shell/CreatePromptMenu.h"
#include "app/shell/FocusedValues.h"
#include "app/shell/KeyboardShortcutsHelpView.h"
#include "app/shell/LibraryPlaceholderModel.h"
#include "app/shell/NewFromAIButton.h"
#include "app/shell/ShellActions.h"
#include "app/shell/ShellNotifications.h"
#include "app/shell/ToastController.h"
#include "app/shell/ToastOverlay.h"
#include "app/shell/ToolbarScopeTitle.h"
#include "core/api/AuthService.h"
#include "core/api/NotificationCenter.h"
#include "core/sync/SyncCoordinator.h"
#include "theme/SymbolImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace cadrel::app {

LibraryPlaceholderView::LibraryPlaceholderView(core::AuthService* auth, core::SyncCoordinator* sync,
                                               FocusedValues* focused, QWidget* parent)
    : QWidget(parent), m_auth(auth), m_sync(sync), m_focused(focused),
      m_model(new LibraryPlaceholderModel(auth, sync, this)), m_toast(new ToastController(this)),
      m_list(new QListWidget(this)), m_status(new QLabel(this)), m_refresh(new QTimer(this)) {
    setObjectName("LibraryPlaceholderView");
    auto* layout = new QVBoxLayout(this);
    auto* toolbar = new QHBoxLayout;
    toolbar->addWidget(new ToolbarScopeTitle("books.vertical", "All Prompts", this));
    toolbar->addStretch();
    // Creating prompts belongs to the editor, which this placeholder does not have.
    toolbar->addWidget(new NewFromAIButton([] {}, this));
    toolbar->addWidget(new CreatePromptMenu([] {}, [] {}, [] {}, this));
    layout->addLayout(toolbar);
    layout->addWidget(m_status);
    layout->addWidget(m_list);
    m_list->setIconSize({16, 16});
    new ToastOverlay(m_toast, this);

    // A pull saves once per record: the list follows at most a few times a second.
    m_refresh->setSingleShot(true);
    // A running timer is not restarted, so a long burst of changes still refreshes about every 250
    // ms, at most four times a second. Restarting it on each change would hold the list back until
    // the burst ended.
    m_refresh->setInterval(250);
    connect(m_refresh, &QTimer::timeout, this, &LibraryPlaceholderView::refresh);
    connect(m_model, &LibraryPlaceholderModel::changed, this, [this] {
        if (!m_refresh->isActive())
            m_refresh->start();
    });
    // The signal carries each posted name, so the slot has to pick out its own.
    connect(&core::NotificationCenter::instance(), &core::NotificationCenter::posted, this,
            [this](const QString& name) {
                if (name == ShellNotifications::showKeyboardShortcuts)
                    showShortcutsHelp();
            });
    refresh();
}

CommandPalette* LibraryPlaceholderView::commandPalette() const {
    return m_palette;
}

KeyboardShortcutsHelpView* LibraryPlaceholderView::shortcutsHelp() const {
    return m_shortcutsHelp;
}

void LibraryPlaceholderView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    publishActions();
    // Showing the view again publishes its actions anew but does not claim the store or pull a
    // second time.
    if (!m_started) {
        m_started = true;
        m_model->start();
    }
}

void LibraryPlaceholderView::publishActions() {
    if (!m_focused)
        return;
    LibraryWindowActions actions;
    actions.newPrompt = [] {};
    actions.newFromAI = [] {};
    actions.newFromTemplate = [] {};
    actions.openFilters = [] {};
    actions.toggleSidebar = [] {};
    // The published action is held outside this view, so it goes through a guarded pointer and
    // does nothing once the view is gone.
    QPointer<LibraryPlaceholderView> self(this);
    actions.openCommandPalette = [self] {
        if (self)
            self->openCommandPalette();
    };
    m_focused->publish(window(), actions, std::nullopt);
}

void LibraryPlaceholderView::openCommandPalette() {
    if (m_palette) {
        m_palette->raise();
        return;
    }
    // The callbacks capture these pointers by value and not the view, so both services must
    // outlive the palette that holds the callbacks.
    core::SyncCoordinator* sync = m_sync;
    core::AuthService* auth = m_auth;
    CommandPalette::Services services;
    services.syncNow = [sync] { ShellActions::syncNow(sync); };
    services.signOut = [sync, auth] { ShellActions::signOut(*sync, *auth); };
    services.copyPrompt = [sync](const CommandPaletteModel::Prompt& prompt) {
        ShellActions::copyPromptText(sync->api(), prompt.id, prompt.promptText);
    };
    m_palette = new CommandPalette(sync->store(), services, this);
    m_palette->setWindowModality(Qt::WindowModal);
    m_palette->show();
}

void LibraryPlaceholderView::showShortcutsHelp() {
    if (m_shortcutsHelp)
        return;
    m_shortcutsHelp = new KeyboardShortcutsHelpView(this);
    // Closing deletes the dialog, which resets m_shortcutsHelp to null; without this the guard
    // above would go on seeing the closed dialog and the help could not be opened again.
    m_shortcutsHelp->setAttribute(Qt::WA_DeleteOnClose);
    m_shortcutsHelp->setWindowModality(Qt::WindowModal);
    m_shortcutsHelp->show();
}

// Clearing also drops the selection, as the items are made anew each time. Until the model is
// ready it returns no prompts, so the list stays empty.
void LibraryPlaceholderView::refresh() {
    m_list->clear();
    const auto prompts = m_model->prompts();
    for (const core::CachedPromptPtr& prompt : prompts) {
        // Passing m_list as the parent appends the item and gives the list ownership, so clear()
        // deletes it.
        auto* item = new QListWidgetItem(
            theme::SymbolImage::icon(core::OutputTypes::sfSymbol(prompt->outputType())),
            prompt->title().isEmpty() ? QStringLiteral("Untitled") : prompt->title(), m_list);
        // Titles may repeat or be empty, so the id is what identifies a row.
        item->setData(Qt::UserRole, prompt->id());
    }
    m_status->setText(m_model->errorText());
    m_status->setVisible(!m_model->errorText().isEmpty());
}

} // namespace cadrel::app
