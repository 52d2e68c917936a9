#pragma once

#include <QString>

class QPalette;
class QWidget;

namespace cadrel::app::AIToolStyle {

// The style sheet of the AI sheets for a palette (light or dark); their parts are styled by object
// name ("resultTextBox", "aiRunButton", "errorText", "secondary", "card", "field", ...).
QString sheet(const QPalette& palette);
// Styles body (a child of owner) now and after every appearance change of owner.
void follow(QWidget* owner, QWidget* body);

} // namespace cadrel::app::AIToolStyle
