/*
 * Keeps each window's group identifier in a dynamic property on the widget itself and finds
 * windows by scanning the application's top-level widgets. With no separate list to maintain, a
 * destroyed window just drops out of the scan.
 */
#include "app/common/AppWindows.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace cadrel::app {

namespace {
constexpr const char* identifierProperty = "cadrelWindowIdentifier";
}

void AppWindows::mark(QWidget* window, const QString& identifier) {
    window->setProperty(identifierProperty, identifier);
}

QString AppWindows::identifier(const QWidget* window) {
    // An unmarked window has no such property and reads as an empty string, so it never matches
    // mainWindowId.
    return window->property(identifierProperty).toString();
}

QWidget* AppWindows::visibleMainWindow(const QWidget* exclude) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != exclude && window->isVisible() && identifier(window) == mainWindowId)
            return window;
    }
    return nullptr;
}

QWidget* AppWindows::mainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (identifier(window) == mainWindowId)
            return window;
    }
    return nullptr;
}

} // namespace cadrel::app
