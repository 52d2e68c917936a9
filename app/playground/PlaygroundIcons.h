#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QWidget;

namespace cadrel::app::PlaygroundIcons {

// The themed icon for a symbol name the Playground draws; null when the theme has none.
QIcon icon(const QString& symbol);
// The icon in one colour at a size in points.
QPixmap tinted(const QString& symbol, int size, const QColor& color);
// The symbol drawn in a widget's secondary text colour, as a button icon.
QIcon secondary(const QString& symbol, const QWidget* widget, int size = 11);
// The icon in its own colours.
QPixmap pixmap(const QString& symbol, int size);
// The freedesktop name a symbol maps to.
QString iconName(const QString& symbol);

} // namespace cadrel::app::PlaygroundIcons
