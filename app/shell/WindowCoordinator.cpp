#include "app/shell/WindowCoordinator.h"

#include "app/common/AppWindows.h"

#include <QWidget>

namespace cadrel::app {

WindowCoordinator::WindowCoordinator(QObject* parent) : WindowOpener(parent) {}

void WindowCoordinator::setOpenWindowAction(OpenWindowAction action) {
    m_openWindowAction = std::move(action);
    emit openWindowActionChanged();
}

void WindowCoordinator::openPromptDetail(qint64 id) {
    if (m_openWindowAction)
        m_openWindowAction(AppWindows::promptDetailWindowId, id);
    activateApplication();
}

// Only a main window counts: bringing a prompt-detail window forward instead would leave the
// caller (say, "New Prompt") without the library window that answers its request.
void WindowCoordinator::showMainWindow() {
    activateApplication();
    if (QWidget* window = AppWindows::visibleMainWindow()) {
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
        return;
    }
    if (m_openWindowAction)
        m_openWindowAction(AppWindows::mainWindowId, std::nullopt);
}

void WindowCoordinator::openSettings() {
    activateApplication();
    if (m_openSettingsAction)
        m_openSettingsAction();
}

void WindowCoordinator::activateApplication() {
    emit activationRequested();
}

} // namespace cadrel::app
