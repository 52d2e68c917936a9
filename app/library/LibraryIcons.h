#pragma once

#include <QIcon>
#include <QString>

namespace cadrel::app::LibraryIcons {

// The freedesktop icon for a symbol name used by the library window, empty when the desktop's
// theme has none.
QIcon icon(const QString& symbol);
// A one-character stand-in for the symbol, drawn where a theme icon may be missing (list rows).
QString glyph(const QString& symbol);

} // namespace cadrel::app::LibraryIcons
