#include "app/shell/WindowCoordinator.h"

#include <QApplication>
#include <QWidget>

namespace cadrel::app {

namespace {
constexpr const char* identifierProperty = "cadrelWindowIdentifier";
}

WindowCoordinator::WindowCoordinator(QObject* parent) : WindowOpener(parent) {}

void WindowCoordinator::setOpenWindowAction(OpenWindowAction action) {
    m_openWindowAction = std::move(action);
    emit openWindowActionChanged();
}

void WindowCoordinator::openPromptDetail(qint64 id) {
    if (m_openWindowAction)
        m_openWindowAction(promptDetailWindowId, id);
    activateApplication();
}

// Only a main window counts: bringing a prompt-detail window forward instead would leave the
// caller (say, "New Prompt") without the library window that answers its request.
void WindowCoordinator::showMainWindow() {
    activateApplication();
    if (QWidget* window = visibleMainWindow()) {
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
        return;
    }
    if (m_openWindowAction)
        m_openWindowAction(mainWindowId, std::nullopt);
}

void WindowCoordinator::openSettings() {
    activateApplication();
    if (m_openSettingsAction)
        m_openSettingsAction();
}

void WindowCoordinator::markWindow(QWidget* window, const QString& identifier) {
    window->setProperty(identifierProperty, identifier);
}

QString WindowCoordinator::windowIdentifier(const QWidget* window) {
    return window->property(identifierProperty).toString();
}

QWidget* WindowCoordinator::visibleMainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && windowIdentifier(window) == mainWindowId)
            return window;
    }
    return nullptr;
}

void WindowCoordinator::activateApplication() {
    emit activationRequested();
}

} // namespace cadrel::app
