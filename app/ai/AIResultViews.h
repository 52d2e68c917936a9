#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QPalette;
class QWidget;

namespace cadrel::app::AIResultViews {

// Every text in these views comes from the service or the user and is shown as plain text, never
// as markup; these labels wrap, and show the start of a text too long for a label
// (theme::LongLineBreaks::shownInLabel).
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent);
// A label in the secondary text colour (object name "secondary", coloured by AIToolStyle).
QLabel* secondaryLabel(const QString& text, const QFont& font, QWidget* parent);
// A heading in the headline font.
QLabel* heading(const QString& text, QWidget* parent);
// Generated prompt text: monospaced, selectable but not editable, on a rounded subtle fill
// (object name "resultTextBox"; the text view in it, an AutoHeightTextView, is "resultText").
QWidget* resultTextBox(const QString& text, QWidget* parent);
// A headline (spacing 6) or a caption (spacing 4) above generated text in a result text box.
QWidget* headedTextBox(const QString& heading, const QString& text, QWidget* parent);
QWidget* captionedTextBox(const QString& caption, const QString& text, QWidget* parent);
// A titled list of items, each behind a dot in the section's colour (resolved per palette), each
// shown whole (wholeText).
QWidget* bulletSection(const QString& title, const QStringList& items,
                       std::function<QColor(const QPalette&)> color, QWidget* parent);
// A text of the service shown whole: a plainLabel, or when it is too long for a label, a read-only
// box of `lines` lines that scrolls (object name "wholeResultText"), selectable and copied as it
// came.
QWidget* wholeText(const QString& text, const QFont& font, int lines, QWidget* parent);
// A small upper-case caption above its value, shown whole (wholeText).
QWidget* labeledResultField(const QString& label, const QString& value, QWidget* parent);
// The small upper-case caption of a result section.
QLabel* caption(const QString& text, QWidget* parent);

} // namespace cadrel::app::AIResultViews
