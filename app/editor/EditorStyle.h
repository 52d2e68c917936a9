#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace cadrel::app::EditorStyle {

// The form's stylesheet for the current appearance of `form` (light or dark).
QString sheet(const QWidget* form);
// The upper-cased section caption, with a pink "*" when required.
QWidget* fieldCaption(const QString& text, bool required, QWidget* parent = nullptr);
// A label for data or service text: plain text, wrapping.
QLabel* plainLabel(const QString& objectName, QWidget* parent = nullptr);

} // namespace cadrel::app::EditorStyle
