#include "app/shell/AppCommands.h"

#include "app/shell/FocusedValues.h"
#include "app/shell/UpdateController.h"
#include "app/shell/WindowCoordinator.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>

namespace cadrel::app {

namespace {

const QString ellipsis(QChar(0x2026));

void call(const std::function<void()>& action) {
    if (action)
        action();
}

// Shows a shortcut in the menu without registering it; the focused widget keeps handling the keys.
QString withShortcutText(const QString& title, const QKeySequence& keys) {
    return title + '\t' + keys.toString(QKeySequence::NativeText);
}

// The standard editing commands go to whichever widget has keyboard focus.
std::function<void()> toFocusWidget(const char* slot) {
    return [slot] {
        if (QWidget* widget = QApplication::focusWidget())
            QMetaObject::invokeMethod(widget, slot);
    };
}

} // namespace

AppCommands::AppCommands(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    buildLibraryItems();
    buildPromptItems();
    buildApplicationItems();
    if (m_deps.focused)
        connect(m_deps.focused, &FocusedValues::changed, this, &AppCommands::refresh);
    refresh();
}

QAction* AppCommands::add(const QString& title, const QKeySequence& shortcut, std::function<void()> run) {
    auto* action = new QAction(title, this);
    action->setObjectName(title);
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { call(run); });
    m_all.append(action);
    return action;
}

QAction* AppCommands::separator() {
    auto* action = new QAction(this);
    action->setSeparator(true);
    return action;
}

void AppCommands::buildLibraryItems() {
    auto libraryAction = [this](FocusedAction LibraryWindowActions::*member) {
        return [this, member] {
            if (const auto actions = m_deps.focused ? m_deps.focused->libraryWindowActions() : std::nullopt)
                call((*actions).*member);
        };
    };
    QAction* newPrompt =
        add("New Prompt", QKeySequence("Ctrl+N"), libraryAction(&LibraryWindowActions::newPrompt));
    QAction* newFromAI = add("New from AI" + ellipsis, QKeySequence("Ctrl+Shift+N"),
                             libraryAction(&LibraryWindowActions::newFromAI));
    QAction* newFromTemplate = add("New from Template" + ellipsis, QKeySequence("Ctrl+Alt+N"),
                                   libraryAction(&LibraryWindowActions::newFromTemplate));
    QAction* showFilters =
        add("Show Filters", QKeySequence("Ctrl+Shift+F"), libraryAction(&LibraryWindowActions::openFilters));
    QAction* palette = add("Command Palette", QKeySequence("Ctrl+K"),
                           libraryAction(&LibraryWindowActions::openCommandPalette));
    m_libraryDependent = {newPrompt, newFromAI, newFromTemplate, showFilters, palette};

    QAction* importItem = add("Import" + ellipsis, {}, m_deps.importLibrary);
    QAction* exportItem = add("Export Library" + ellipsis, {}, m_deps.exportLibrary);
    QAction* quit = add("Quit Cadrel", QKeySequence("Ctrl+Q"), m_deps.quit);
    m_menus.append(
        {"&File",
         {newPrompt, newFromAI, newFromTemplate, separator(), importItem, exportItem, separator(), quit}});
    m_menus.append({"&View", {showFilters}});
    m_menus.append({"&Window", {palette}}); // the window items come first, below
}

void AppCommands::buildPromptItems() {
    auto promptAction = [this](FocusedAction FocusedPromptActions::*member) {
        return [this, member] {
            if (const auto actions = m_deps.focused ? m_deps.focused->promptActions() : std::nullopt)
                call((*actions).*member);
        };
    };
    QAction* fillAndCopy = add("Fill Variables & Copy", QKeySequence("Ctrl+Shift+C"),
                               promptAction(&FocusedPromptActions::fillAndCopy));
    QAction* copy = add("Copy", QKeySequence("Ctrl+Return"), promptAction(&FocusedPromptActions::copy));
    QAction* openInWindow = add("Open in New Window", QKeySequence("Ctrl+Alt+O"),
                                promptAction(&FocusedPromptActions::openInNewWindow));
    m_favorite = add("Favorite", {}, promptAction(&FocusedPromptActions::toggleFavorite));
    m_pin = add("Pin", {}, promptAction(&FocusedPromptActions::togglePin));
    m_archive = add("Archive", {}, promptAction(&FocusedPromptActions::toggleArchive));
    QAction* share = add("Share" + ellipsis, {}, promptAction(&FocusedPromptActions::share));
    QAction* history = add("Show History", {}, promptAction(&FocusedPromptActions::showHistory));
    QAction* playground =
        add("Run in Playground" + ellipsis, {}, promptAction(&FocusedPromptActions::runInPlayground));
    QAction* trash = add("Move to Trash", QKeySequence("Ctrl+Backspace"),
                         promptAction(&FocusedPromptActions::moveToTrash));
    m_promptDependent = {fillAndCopy, copy,  openInWindow, m_favorite, m_pin,
                         m_archive,   share, history,      playground, trash};

    QAction* cut = add("Cut", {}, toFocusWidget("cut"));
    cut->setText(withShortcutText("Cut", QKeySequence::Cut));
    QAction* copyText = add("Copy Text", {}, toFocusWidget("copy"));
    copyText->setText(withShortcutText("Copy", QKeySequence::Copy));
    QAction* paste = add("Paste", {}, toFocusWidget("paste"));
    paste->setText(withShortcutText("Paste", QKeySequence::Paste));

    m_menus.insert(1, {"&Edit", {cut, copyText, paste, separator(), fillAndCopy}});
    m_menus.insert(3, {"&Prompt",
                       {copy, openInWindow, separator(), m_favorite, m_pin, m_archive, separator(), share,
                        history, playground, separator(), trash}});
}

void AppCommands::buildApplicationItems() {
    m_quickPanel = add("Quick Panel", quickPanelSequence, m_deps.toggleQuickPanel);
    QAction* openLibrary = add("Open Library", {}, [this] {
        if (m_deps.windowCoordinator)
            m_deps.windowCoordinator->showMainWindow();
    });
    MenuPlan& window = m_menus[4];
    window.items = {m_quickPanel, openLibrary, window.items.first()};

    QAction* shortcuts = add("Keyboard Shortcuts", QKeySequence("Ctrl+?"), m_deps.showKeyboardShortcuts);
    auto open = [this](const QUrl& url) {
        return [this, url] {
            if (m_deps.openUrl)
                m_deps.openUrl(url);
        };
    };
    QAction* documentation = add("Documentation", {}, open(documentationUrl));
    QAction* support = add("Contact Support", {}, open(supportUrl));
    QAction* about = add("About Cadrel", {}, m_deps.showAbout);
    m_checkForUpdates = add("Check for Updates" + ellipsis, {}, [this] {
        if (m_deps.updates && m_deps.updates->isEnabled())
            m_deps.updates->checkForUpdates();
    });
    m_menus.append(
        {"&Help", {shortcuts, separator(), documentation, support, separator(), about, m_checkForUpdates}});
}

void AppCommands::populate(QMenuBar* menuBar) const {
    for (const MenuPlan& plan : m_menus) {
        QMenu* menu = menuBar->addMenu(plan.title);
        menu->addActions(plan.items);
    }
}

void AppCommands::setGlobalQuickPanelChord(const QKeySequence& chord) {
    const bool taken = chord.matches(quickPanelSequence) == QKeySequence::ExactMatch;
    m_quickPanel->setShortcut(taken ? QKeySequence() : quickPanelSequence);
    m_quickPanel->setText(taken ? withShortcutText("Quick Panel", quickPanelSequence)
                                : QString("Quick Panel"));
}

QAction* AppCommands::action(const QString& title) const {
    for (QAction* action : m_all) {
        if (action->objectName() == title)
            return action;
    }
    return nullptr;
}

void AppCommands::refresh() {
    const auto library = m_deps.focused ? m_deps.focused->libraryWindowActions() : std::nullopt;
    const auto prompt = m_deps.focused ? m_deps.focused->promptActions() : std::nullopt;
    for (QAction* action : m_libraryDependent)
        action->setEnabled(library.has_value());
    for (QAction* action : m_promptDependent)
        action->setEnabled(prompt.has_value());
    m_favorite->setText(prompt && prompt->favorite ? "Unfavorite" : "Favorite");
    m_pin->setText(prompt && prompt->pinned ? "Unpin" : "Pin");
    m_archive->setText(prompt && prompt->archived ? "Unarchive" : "Archive");
    m_checkForUpdates->setEnabled(m_deps.updates && m_deps.updates->isEnabled());
}

} // namespace cadrel::app
