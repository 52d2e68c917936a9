#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QFrame;
class QPoint;
class QLabel;
class QWidget;

// Small pieces the Playground's views share.
namespace cadrel::app::PlaygroundWidgets {

// A label that shows its text as plain text (data and service texts are never rich text).
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent, bool secondary = false);
// The small upper-case caption above a field (10.5, semibold, tracked, secondary).
QLabel* caption(const QString& text, QWidget* parent);
// A 1-pixel hairline in the appearance's hairline colour.
QFrame* divider(QWidget* parent);
// A colour as a style-sheet value, alpha included.
QString css(const QColor& color);
QColor withAlpha(QColor color, double alpha);

} // namespace cadrel::app::PlaygroundWidgets
