#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QLabel;
class QWidget;

namespace cadrel::app {

// Small helpers the detail view's widgets draw with: colours resolve against the widget's
// palette each time, so a restyle after a palette change follows the appearance.
namespace DetailStyle {

QString css(const QColor& color, double alpha = 1.0);
// A rounded chip: text colour, fill, corner radius, padding "v h", optional border.
QString chip(const QColor& text, const QColor& fill, int radius, const QString& padding,
             const QColor& border = QColor());
// A label that never interprets its text as markup.
QLabel* plainLabel(const QString& text, QWidget* parent);
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal, bool monospaced = false);
// Sets a style sheet unless the widget has it already: a sheet set again polishes the widget and
// its children anew, and a restyle after a palette change mostly comes to the same sheets.
void setSheet(QWidget* widget, const QString& sheet);
// The themed symbol drawn in one colour; a text-less fallback keeps every button visible.
QIcon symbol(const QString& name, const QColor& color, int size = 16);

QColor secondary(const QWidget* widget);
QColor tertiary(const QWidget* widget);
bool isDark(const QWidget* widget);

} // namespace DetailStyle
} // namespace cadrel::app
