#pragma once

#include <QFont>
#include <QString>

#include <functional>

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace cadrel::app::StitchStyle {

// The style sheet of a stitches view for its palette (light or dark); views are styled by object
// name ("card", "field", "chip", "primary", ...).
QString sheet(const QWidget* widget);
// Styles body (a child of owner) now and after every appearance change of owner.
void follow(QWidget* owner, QWidget* body);
// A label showing data verbatim: never rich text.
QLabel* plainLabel(const QString& text, const QString& objectName, QWidget* parent);
// Fills owner with a styled body (object name surfaceName) that follows the appearance; returns
// the body's layout (no margins, no spacing).
QVBoxLayout* styledBody(QWidget* owner, const QString& surfaceName);
// A hairline rule, horizontal (full width) or vertical (full height).
QWidget* rule(QWidget* parent, Qt::Orientation orientation = Qt::Horizontal);
void setFont(QWidget* widget, int pixelSize, QFont::Weight weight = QFont::Normal);
// A sheet's header: its title, then a close button that rejects the dialog.
QHBoxLayout* sheetHeader(QDialog* dialog, QWidget* body, const QString& title);
// "Cancel" (rejects the dialog; Escape does too).
QPushButton* cancelButton(QDialog* dialog, QWidget* body);
// Ctrl+Return (and Ctrl+Enter) anywhere in owner's window.
void onConfirmKeys(QWidget* owner, std::function<void()> action);
// The brand gradient, left to right, as a style sheet brush.
QString gradientBrush();

} // namespace cadrel::app::StitchStyle
