/*
 * Turns named text styles into fonts, with font() choosing size and weight and systemFont()
 * applying them to the platform's font.
 */
#include "theme/TextStyles.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace cadrel::theme::TextStyles {

QFont font(TextStyle style) {
    switch (style) {
    case TextStyle::caption2:
        return systemFont(10);
    case TextStyle::footnote:
        return systemFont(10);
    case TextStyle::subheadline:
        return systemFont(11);
    case TextStyle::body:
        return systemFont(13);
    case TextStyle::headline:
        return systemFont(13, QFont::Bold);
    case TextStyle::title3:
        return systemFont(15);
    }
    return systemFont(13);
}

QFont systemFont(int pixelSize, QFont::Weight weight, bool monospaced) {
    // This is a copy, so the changes below leave the application's font alone.
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace cadrel::theme::TextStyles
