#include "theme/Appearance.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace cadrel::theme {

Appearance appearanceOf(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    // Light text on a darker window is the dark appearance, whatever the exact shades.
    return window.lightnessF() < text.lightnessF() ? Appearance::dark : Appearance::light;
}

Appearance appearanceOf(const QWidget* widget) {
    return appearanceOf(widget ? widget->palette() : QGuiApplication::palette());
}

} // namespace cadrel::theme
