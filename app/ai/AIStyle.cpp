/*
 * Makes plain-text labels and tinted symbol pictures for the AI tools' widgets; symbolLabel()
 * wraps a pixmap from symbolPixmap() in a label of fixed size.
 */
#include "app/ai/AIStyle.h"

#include "theme/SymbolImage.h"

#include <QLabel>

namespace cadrel::app::AIStyle {

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

QPixmap symbolPixmap(const QString& symbol, const QColor& color, int size, qreal devicePixelRatio) {
    return theme::SymbolImage::tinted(theme::SymbolImage::icon(symbol), size, color, devicePixelRatio);
}

QLabel* symbolLabel(const QString& symbol, const QColor& color, int size, QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setTextFormat(Qt::PlainText);
    // The pixmap is made for the pixel ratio of parent, which therefore must not be null.
    icon->setPixmap(symbolPixmap(symbol, color, size, parent->devicePixelRatioF()));
    icon->setFixedSize(size, size);
    return icon;
}

} // namespace cadrel::app::AIStyle
