#pragma once

#include <QIcon>
#include <QString>

namespace cadrel::app {

// The desktop icon for one of the symbol names the shell's views use ("doc.plaintext",
// "arrow.clockwise"…), from the freedesktop icon theme; a null icon when the theme lacks it.
QIcon symbolIcon(const QString& symbolName);

} // namespace cadrel::app
