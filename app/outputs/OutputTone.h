#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QAbstractButton;
class QFont;
class QLabel;
class QWidget;

// Texts and symbols of the renderers in a colour taken from the palette (primary, secondary,
// tertiary...), kept right when the appearance switches at run time.
namespace cadrel::app::OutputTone {

using ColorOf = QColor (*)(const QPalette& palette);

// A plain-text label (never rich text) in a font and colour.
QLabel* label(const QString& text, const QFont& font, ColorOf color, QWidget* parent);
// A symbol tinted in a colour, as a button's icon or a label's picture.
void symbolIcon(QAbstractButton* button, const QString& symbol, int size, ColorOf color);
void symbolPicture(QLabel* label, const QString& symbol, int size, ColorOf color);

} // namespace cadrel::app::OutputTone
