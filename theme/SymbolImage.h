#pragma once

#include <QIcon>
#include <QString>

// The views name their symbol images by the designed symbol names ("doc.plaintext", "tray"); on
// this desktop each maps to a freedesktop icon name from the current icon theme.
namespace cadrel::theme::SymbolImage {

// The freedesktop icon name for a symbol name; the name itself when it has no mapping.
QString iconName(const QString& symbol);
// The themed icon; null when the theme has none.
QIcon icon(const QString& symbol);

} // namespace cadrel::theme::SymbolImage

#include <QColor>
#include <QPixmap>

namespace cadrel::theme::SymbolImage {

// The icon drawn in one colour (symbol images take the text colour); null for a null icon.
QPixmap tinted(const QIcon& icon, int size, const QColor& color, qreal devicePixelRatio = 1.0);

} // namespace cadrel::theme::SymbolImage
