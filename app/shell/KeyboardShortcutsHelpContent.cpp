/*
 * Builds the help table from literals on each call. Only the Quick Panel's opening key comes from
 * outside; every other row has to be edited here when a shortcut changes elsewhere. The order of
 * groups and rows is the order shown, and the help view fills two columns row by row, so Global
 * sits beside Library and Editor beside Quick Panel.
 */
#include "app/shell/KeyboardShortcutsHelpContent.h"

#include <utility>

namespace cadrel::app {

namespace {

// Copies the rows into the group, so nothing refers to the temporary list once the call returns.
// The action is decoded as UTF-8, while the keys arrive as finished strings.
KeyboardShortcutsHelpContent::Group group(const QString& title,
                                          std::initializer_list<std::pair<const char*, QString>> rows) {
    KeyboardShortcutsHelpContent::Group group{QUuid::createUuid(), title, {}};
    for (const auto& [action, keys] : rows)
        group.shortcuts.append({QUuid::createUuid(), QString::fromUtf8(action), keys});
    return group;
}

} // namespace

// One call makes 27 new ids, for 4 groups and 23 rows, so ids from two calls never match and
// cannot be used to find a row again.
QList<KeyboardShortcutsHelpContent::Group> KeyboardShortcutsHelpContent::groups(const QString& quickPanelKey) {
    // Written by code point and joined into the quick-jump row below, which reads as a range from
    // Ctrl+1 to Ctrl+9.
    const QString ellipsis(QChar(0x2026));
    return {
        group("Global", {{"Open Quick Panel", quickPanelKey},
                         {"New blank prompt", "Ctrl+N"},
                         // The keys of the File menu's "New from Template…" and "New from AI…".
                         {"New from template", "Ctrl+Alt+N"},
                         {"New with AI", "Ctrl+Shift+N"},
                         {"Sign out", QString(QChar(0x2014))}}),
        group("Library", {{"Command palette", "Ctrl+K"},
                          {"Search", "Ctrl+F"},
                          {"Open in new window", "Ctrl+Shift+O"},
                          {"Copy prompt", "Ctrl+Return"},
                          {"Sync now", "Ctrl+R"},
                          {"Show shortcuts", "Ctrl+/"}}),
        group("Editor", {{"Save changes", "Ctrl+S"},
                         {"Undo", "Ctrl+Z"},
                         {"Redo", "Ctrl+Shift+Z"},
                         {"Toggle favorite", "Ctrl+D"},
                         {"Toggle pin", "Ctrl+P"},
                         {"Fill variables & copy", "Ctrl+Shift+V"}}),
        group("Quick Panel", {{"Navigate results", QString::fromUtf8("\u2191 \u2193")},
                              {"Copy selected", "Return"},
                              {"Open in main window", "Ctrl+Return"},
                              {"Quick-jump to result", "Ctrl+1 " + ellipsis + " Ctrl+9"},
                              {"Preview pane", "Space"},
                              {"Dismiss", "Esc"}}),
    };
}

} // namespace cadrel::app
