#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

class QLabel;
class QWidget;

namespace cadrel::app {

// Small drawing helpers the AI tools' widgets share.
namespace AIStyle {

// A label that never reads its text as markup: every text of the service is shown as it came.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent);
// A label showing one symbol in one colour.
QLabel* symbolLabel(const QString& symbol, const QColor& color, int size, QWidget* parent);
QPixmap symbolPixmap(const QString& symbol, const QColor& color, int size, qreal devicePixelRatio);

} // namespace AIStyle
} // namespace cadrel::app
