#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace cadrel::app::StitchStyle {

// The style sheet of a stitches view for its palette (light or dark); views are styled by object
// name ("card", "field", "chip", "primary", ...).
QString sheet(const QWidget* widget);
// Styles body (a child of owner) now and after every appearance change of owner.
void follow(QWidget* owner, QWidget* body);
// A label showing data verbatim: never rich text.
QLabel* plainLabel(const QString& text, const QString& objectName, QWidget* parent);
// The brand gradient, left to right, as a style sheet brush.
QString gradientBrush();

} // namespace cadrel::app::StitchStyle
