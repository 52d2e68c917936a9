#pragma once

#include "app/common/WindowOpener.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace cadrel::app {

// Opens windows from code that has no window of its own (the Quick Panel, the menus, the tray).
// The open-window action is installed by each main window when it appears; before that the
// operations only bring the application forward. Windows are named by the AppWindows identifiers.
class WindowCoordinator : public WindowOpener {
    Q_OBJECT
public:
    using OpenWindowAction = std::function<void(const QString& identifier, std::optional<qint64> value)>;

    explicit WindowCoordinator(QObject* parent = nullptr);

    bool hasOpenWindowAction() const { return bool(m_openWindowAction); }
    void setOpenWindowAction(OpenWindowAction action);

    // Installed by whoever owns the Settings window; without it openSettings() only activates.
    void setOpenSettingsAction(std::function<void()> action) { m_openSettingsAction = std::move(action); }

    void openPromptDetail(qint64 id) override;
    void showMainWindow() override;
    void openSettings() override;

signals:
    void openWindowActionChanged();
    // The application was asked to come forward (the platform's activation).
    void activationRequested();

private:
    void activateApplication();

    OpenWindowAction m_openWindowAction;
    std::function<void()> m_openSettingsAction;
};

} // namespace cadrel::app
