/*
 * Translates symbol names to icon-theme names through a fixed table, then lets Qt look the result
 * up in the current theme.
 */
#include "app/shell/SymbolIcon.h"

#include <QHash>

namespace cadrel::app {

QIcon symbolIcon(const QString& symbolName) {
    // Built on the first call and reused afterwards. Different symbols may share an icon: both
    // "curlybraces" and the chevron pair give "text-x-script".
    static const QHash<QString, QString> names{
        {"doc.plaintext", "text-x-generic"},
        {"doc.richtext", "text-richtext"},
        {"curlybraces", "text-x-script"},
        {"chevron.left.forwardslash.chevron.right", "text-x-script"},
        {"photo", "image-x-generic"},
        {"link", "emblem-symbolic-link"},
        {"wand.and.stars", "tools-wizard"},
        {"square.stack.3d.up", "view-list-details"},
        {"arrow.clockwise", "view-refresh"},
        {"rectangle.portrait.and.arrow.right", "system-log-out"},
        {"magnifyingglass", "edit-find"},
        {"rectangle.lefthalf.inset.filled", "view-left-pane"},
        {"plus", "list-add"},
        {"gearshape", "preferences-system"},
        {"info.circle", "help-about"},
        {"xmark", "application-exit"},
        {"circle.righthalf.filled", "preferences-desktop-theme"},
        {"sun.max", "weather-clear"},
        {"moon", "weather-clear-night"},
        {"command", "input-keyboard"},
        {"books.vertical", "folder-documents"},
    };
    // A name the table lacks is looked up unchanged, so a theme name also works here: "edit-copy"
    // stays "edit-copy".
    return QIcon::fromTheme(names.value(symbolName, symbolName));
}

} // namespace cadrel::app
