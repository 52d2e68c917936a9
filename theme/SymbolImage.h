#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

// The views name their symbol images by the designed symbol names ("doc.plaintext", "tray"); on
// this desktop each maps, in one table, to an icon of the Breeze theme (installed with the
// application and set as the fallback theme, so every symbol renders on a bare X server too) and
// to a one-character glyph for the places that draw a symbol inside text.
namespace cadrel::theme::SymbolImage {

// The icon theme every symbol resolves in, for light and for dark windows.
inline constexpr const char* lightIconTheme = "breeze";
inline constexpr const char* darkIconTheme = "breeze-dark";

// Makes the matching Breeze theme the fallback for icons the desktop's theme lacks (and the
// theme itself when the desktop names none). The application calls it whenever its appearance
// is set.
void useIconTheme(bool dark);

// Every symbol name of the table.
QStringList symbols();
// The freedesktop icon name for a symbol name; the name itself when it has no mapping (so
// freedesktop names pass through).
QString iconName(const QString& symbol);
// The themed icon; null when the theme has none.
QIcon icon(const QString& symbol);
// A one-character stand-in drawn inside text; empty for a symbol without one. Every glyph exists
// in the fonts the project installs (DejaVu, Noto Color Emoji, Symbola).
QString glyph(const QString& symbol);

} // namespace cadrel::theme::SymbolImage

#include <QColor>
#include <QPixmap>

namespace cadrel::theme::SymbolImage {

// The icon drawn in one colour (symbol images take the text colour); null for a null icon.
QPixmap tinted(const QIcon& icon, int size, const QColor& color, qreal devicePixelRatio = 1.0);

} // namespace cadrel::theme::SymbolImage
