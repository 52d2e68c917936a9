/*
 * Builds the application's commands once, as QActions that its menu bars and windows share. The
 * constructor fills the menu plans and the menu-less keys, then follows focus changes; populate()
 * and installKeys() later attach the same objects to a menu bar or window. Commands on a library
 * or prompt look their target up in the focused values when triggered, so one action serves
 * whichever window has focus. refresh() keeps enabled states and the toggles' wording in step with
 * that focus.
 */
#include "app/shell/AppCommands.h"

#include "app/common/FocusedValues.h"
#include "app/common/MenuText.h"
#include "app/common/UnopenedLink.h"
#include "app/common/WindowOpener.h"
#include "app/shell/UpdateController.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>

namespace cadrel::app {

namespace {

const QString ellipsis(QChar(0x2026));

// Invoking an empty std::function throws, so a command nobody supplied becomes a click that does
// nothing.
void call(const std::function<void()>& action) {
    if (action)
        action();
}

// Shows a shortcut in the menu without registering it; the focused widget keeps handling the keys.
QString withShortcutText(const QString& title, const QKeySequence& keys) {
    // QMenu draws whatever follows a tab in its shortcut column.
    return title + '\t' + keys.toString(QKeySequence::NativeText);
}

// The standard editing commands go to whichever widget has keyboard focus.
std::function<void()> toFocusWidget(const char* slot) {
    // Only the pointer is captured, so the slot name has to outlive the action, as a string
    // literal does. The slot is found by name at run time; on a widget without it the call fails
    // and nothing is edited.
    return [slot] {
        if (QWidget* widget = QApplication::focusWidget())
            QMetaObject::invokeMethod(widget, slot);
    };
}

} // namespace

AppCommands::AppCommands(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    // The builders run before refresh(), which dereferences the actions they store. Their order is
    // also the order of the menus in the bar, since each appends its plan to m_menus.
    buildFileMenu();
    buildEditMenu();
    buildViewMenu();
    buildPromptMenu();
    buildWindowMenu();
    buildHelpMenu();
    buildListedKeys();
    connect(&m_deps.focused, &FocusedValues::changed, this, &AppCommands::refresh);
    refresh();
}

QAction* AppCommands::add(const QString& title, const QKeySequence& shortcut, std::function<void()> run) {
    auto* action = new QAction(menuText(title), this);
    // The object name keeps the plain title as the key for action(), whatever the visible text
    // becomes later.
    action->setObjectName(title);
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { call(run); });
    m_all.append(action);
    return action;
}

QAction* AppCommands::addKey(const QKeySequence& keys, std::function<void()> run) {
    // Has no text and stays out of m_all, so action() does not find it. Its shortcut works only
    // once installKeys() has put it on a window.
    auto* action = new QAction(this);
    action->setObjectName(keys.toString(QKeySequence::PortableText));
    action->setShortcut(keys);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { call(run); });
    m_keyOnly.append(action);
    return action;
}

QAction* AppCommands::separator() {
    auto* action = new QAction(this);
    action->setSeparator(true);
    return action;
}

std::function<void()> AppCommands::libraryAction(FocusedAction LibraryWindowActions::*member) {
    // The pointer to member says which command to run, the focused values say on what. Both are
    // joined at the moment of the trigger; with no library window focused, nothing runs.
    return [this, member] {
        if (const auto actions = m_deps.focused.libraryWindowActions())
            call((*actions).*member);
    };
}

std::function<void()> AppCommands::promptAction(FocusedAction FocusedPromptActions::*member) {
    return [this, member] {
        if (const auto actions = m_deps.focused.promptActions())
            call((*actions).*member);
    };
}

QAction* AppCommands::addLibraryItem(const QString& title, const QKeySequence& shortcut,
                                     FocusedAction LibraryWindowActions::*member) {
    QAction* action = add(title, shortcut, libraryAction(member));
    // Listed so that refresh() disables it while no library window is focused; a disabled action's
    // shortcut does not fire either.
    m_libraryDependent.append(action);
    return action;
}

QAction* AppCommands::addPromptItem(const QString& title, const QKeySequence& shortcut,
                                    FocusedAction FocusedPromptActions::*member) {
    QAction* action = add(title, shortcut, promptAction(member));
    m_promptDependent.append(action);
    return action;
}

void AppCommands::buildFileMenu() {
    using L = LibraryWindowActions;
    m_menus.append(
        {"&File",
         {addLibraryItem("New Prompt", QKeySequence("Ctrl+N"), &L::newPrompt),
          addLibraryItem("New from AI" + ellipsis, QKeySequence("Ctrl+Shift+N"), &L::newFromAI),
          addLibraryItem("New from Template" + ellipsis, QKeySequence("Ctrl+Alt+N"), &L::newFromTemplate),
          separator(), add("Import" + ellipsis, {}, libraryAction(&L::importLibrary)),
          add("Export Library" + ellipsis, {}, libraryAction(&L::exportLibrary)), separator(),
          add("Preferences" + ellipsis, QKeySequence("Ctrl+,"), [this] { m_deps.windows.openSettings(); }),
          separator(), add("Quit Cadrel", QKeySequence("Ctrl+Q"), m_deps.quit)}});
}

void AppCommands::buildEditMenu() {
    QAction* cut = add("Cut", {}, toFocusWidget("cut"));
    cut->setText(withShortcutText("Cut", QKeySequence::Cut));
    // Named "Copy Text" though it reads "Copy", because the Prompt menu has its own "Copy" and
    // action() returns the first match for a name.
    QAction* copy = add("Copy Text", {}, toFocusWidget("copy"));
    copy->setText(withShortcutText("Copy", QKeySequence::Copy));
    QAction* paste = add("Paste", {}, toFocusWidget("paste"));
    paste->setText(withShortcutText("Paste", QKeySequence::Paste));
    QAction* fillAndCopy = addPromptItem("Fill Variables & Copy", QKeySequence("Ctrl+Shift+C"),
                                         &FocusedPromptActions::fillAndCopy);
    m_menus.append({"&Edit", {cut, copy, paste, separator(), fillAndCopy}});
}

void AppCommands::buildViewMenu() {
    m_menus.append(
        {"&View",
         {addLibraryItem("Show Filters", QKeySequence("Ctrl+Shift+F"), &LibraryWindowActions::openFilters)}});
}

void AppCommands::buildPromptMenu() {
    using P = FocusedPromptActions;
    QAction* copy = addPromptItem("Copy", QKeySequence("Ctrl+Return"), &P::copy);
    QAction* openInWindow =
        addPromptItem("Open in New Window", QKeySequence("Ctrl+Alt+O"), &P::openInNewWindow);
    // These three are kept as members because refresh() rewords them to match the focused prompt.
    m_favorite = addPromptItem("Favorite", {}, &P::toggleFavorite);
    m_pin = addPromptItem("Pin", {}, &P::togglePin);
    m_archive = addPromptItem("Archive", {}, &P::toggleArchive);
    QAction* share = addPromptItem("Share" + ellipsis, {}, &P::share);
    QAction* history = addPromptItem("Show History", {}, &P::showHistory);
    QAction* playground = addPromptItem("Run in Playground" + ellipsis, {}, &P::runInPlayground);
    QAction* trash = addPromptItem("Move to Trash", QKeySequence("Ctrl+Backspace"), &P::moveToTrash);
    m_menus.append({"&Prompt",
                    {copy, openInWindow, separator(), m_favorite, m_pin, m_archive, separator(), share,
                     history, playground, separator(), trash}});
}

void AppCommands::buildWindowMenu() {
    m_quickPanel = add("Quick Panel", quickPanelSequence, m_deps.toggleQuickPanel);
    // The key the tray menu shows for "Show Library": it brings the library forward from any of the
    // application's windows (Settings, a prompt's own window), not only from the library's.
    QAction* openLibrary =
        add("Open Library", QKeySequence("Ctrl+Shift+L"), [this] { m_deps.windows.showMainWindow(); });
    openLibrary->setShortcutContext(Qt::ApplicationShortcut);
    QAction* palette =
        addLibraryItem("Command Palette", QKeySequence("Ctrl+K"), &LibraryWindowActions::openCommandPalette);
    m_menus.append({"&Window", {m_quickPanel, openLibrary, palette}});
}

void AppCommands::buildHelpMenu() {
    auto open = [this](const QUrl& url) {
        // The URL is copied into the returned function, which runs long after this method has
        // ended. The active window is looked up only when the link is reported as unopened, so the
        // notice belongs to the window in use then.
        return [this, url] {
            if (m_deps.openUrl)
                m_deps.openUrl(url, [url] { UnopenedLink::show(url, QApplication::activeWindow()); });
        };
    };
    QAction* shortcuts = add("Keyboard Shortcuts", QKeySequence("Ctrl+?"), m_deps.showKeyboardShortcuts);
    QAction* documentation = add("Documentation", {}, open(documentationUrl));
    QAction* support = add("Contact Support", {}, open(supportUrl));
    QAction* about = add("About Cadrel", {}, m_deps.showAbout);
    m_checkForUpdates = add("Check for Updates" + ellipsis, {}, [this] {
        // Asked again on the click, because the enabled state is only brought up to date when
        // refresh() runs and may have changed since.
        if (m_deps.updates.isEnabled())
            m_deps.updates.checkForUpdates();
    });
    m_menus.append(
        {"&Help", {shortcuts, separator(), documentation, support, separator(), about, m_checkForUpdates}});
}

// The Keyboard Shortcuts window lists its own keys for some commands the menus bind differently or
// not at all; those keys work too, in every main window.
void AppCommands::buildListedKeys() {
    using L = LibraryWindowActions;
    using P = FocusedPromptActions;
    const auto library = [this](const char* keys, FocusedAction L::*member) {
        // Joining the dependent list as well makes the key go dead together with the menu items
        // when no library window is focused.
        m_libraryDependent.append(addKey(QKeySequence(keys), libraryAction(member)));
    };
    const auto prompt = [this](const char* keys, FocusedAction P::*member) {
        m_promptDependent.append(addKey(QKeySequence(keys), promptAction(member)));
    };
    library("Ctrl+F", &L::focusSearch);
    library("Ctrl+R", &L::syncNow);
    // A second key for a command the Prompt menu binds to Ctrl+Alt+O; both run the same member.
    // Favorite and Pin below have no key in their menu.
    prompt("Ctrl+Shift+O", &P::openInNewWindow);
    prompt("Ctrl+D", &P::toggleFavorite);
    prompt("Ctrl+P", &P::togglePin);
    prompt("Ctrl+Shift+V", &P::fillAndCopy);
}

void AppCommands::installKeys(QWidget* window) const {
    // The window does not take ownership; the actions stay children of this object, which
    // therefore has to outlive their use.
    window->addActions(m_keyOnly);
}

void AppCommands::populate(QMenuBar* menuBar) const {
    for (const MenuPlan& plan : m_menus) {
        // Each bar gets its own QMenu but the same QActions, so a change of text or enabled state
        // shows in every window at once.
        QMenu* menu = menuBar->addMenu(plan.title);
        menu->addActions(plan.items);
    }
}

void AppCommands::setGlobalQuickPanelChord(const QKeySequence& chord) {
    // Only the identical chord counts as taken. The menu item then gives up its binding, so one
    // press is not claimed twice, but still shows the keys as text. An empty chord is no exact
    // match, so clearing the global one restores the binding.
    const bool taken = chord.matches(quickPanelSequence) == QKeySequence::ExactMatch;
    m_quickPanel->setShortcut(taken ? QKeySequence() : quickPanelSequence);
    m_quickPanel->setText(taken ? withShortcutText("Quick Panel", quickPanelSequence)
                                : QString("Quick Panel"));
}

QAction* AppCommands::action(const QString& title) const {
    // Matches the title given to add(), ellipsis included, not the visible text: "Pin" still finds
    // the item while it reads "Unpin".
    for (QAction* action : m_all) {
        if (action->objectName() == title)
            return action;
    }
    return nullptr;
}

void AppCommands::refresh() {
    const auto library = m_deps.focused.libraryWindowActions();
    const auto prompt = m_deps.focused.promptActions();
    for (QAction* action : m_libraryDependent)
        action->setEnabled(library.has_value());
    for (QAction* action : m_promptDependent)
        action->setEnabled(prompt.has_value());
    // With no prompt focused the wording falls back to the plain form; the object names are left
    // alone, so lookups keep working.
    m_favorite->setText(prompt && prompt->favorite ? "Unfavorite" : "Favorite");
    m_pin->setText(prompt && prompt->pinned ? "Unpin" : "Pin");
    m_archive->setText(prompt && prompt->archived ? "Unarchive" : "Archive");
    m_checkForUpdates->setEnabled(m_deps.updates.isEnabled());
}

} // namespace cadrel::app
