#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QPainter;
class QRectF;
class QWidget;

namespace cadrel::app::VersionStyle {

// The desktop's gray at an opacity (the fills of the small buttons and pills).
QColor gray(qreal opacity);
QColor secondary(const QWidget* widget);
QColor tertiary(const QWidget* widget);
// The desktop's standard red for the widget's appearance, at an opacity.
QColor red(const QWidget* widget, qreal opacity = 1.0);
QColor withAlpha(QColor color, qreal opacity);

// Fills a rounded rectangle inside rect and strokes its outline (an invalid colour or a zero
// width draws no outline); the outline stays inside rect.
void paintRoundedBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                     const QColor& outline = {}, qreal outlineWidth = 0);

// A label that shows its text verbatim, in a font and colour.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent = nullptr);
void setTextColor(QWidget* label, const QColor& color);

} // namespace cadrel::app::VersionStyle
