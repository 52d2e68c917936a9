#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

namespace cadrel::core {
class AuthService;
class LibraryStore;
class SyncCoordinator;
} // namespace cadrel::core

namespace cadrel::app {

class QuickPanelWindow;
class WindowCoordinator;

// Owns the Quick Panel's window for the life of the process: shows it on the screen under the
// mouse, hides it, and opens what the panel asks for through the window coordinator.
class QuickPanelController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)
public:
    static constexpr QSize panelSize{720, 440};

    QuickPanelController(core::LibraryStore* libraryStore, core::SyncCoordinator* sync,
                         core::AuthService* auth, WindowCoordinator* windowCoordinator,
                         QObject* parent = nullptr);
    ~QuickPanelController() override;

    bool isVisible() const { return m_isVisible; }

    void show();
    void hide();
    void toggle();
    // Hides; handing focus back to another application is left to the window manager on X11.
    void restoreFocus();
    void openInMain(qint64 promptId);

    QuickPanelWindow* makePanel();
    QuickPanelWindow* panel() const;

    // Centred across the available area, its top edge 22 % of that height below the top.
    static QRect panelFrame(const QSize& size, const QRect& availableGeometry);
    // The available area of the screen under the mouse, else of the primary screen.
    static QRect screenAreaUnderMouse();

    core::LibraryStore* libraryStore() const { return m_libraryStore; }
    core::SyncCoordinator* sync() const { return m_sync; }
    core::AuthService* auth() const { return m_auth; }

signals:
    void isVisibleChanged(bool visible);
    void didShow();

private:
    void setVisible(bool visible);

    core::LibraryStore* m_libraryStore;
    core::SyncCoordinator* m_sync;
    core::AuthService* m_auth;
    WindowCoordinator* m_windowCoordinator;
    QPointer<QuickPanelWindow> m_panel;
    bool m_isVisible = false;
};

} // namespace cadrel::app
