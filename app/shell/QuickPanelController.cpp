/*
 * Creates the panel window on first use, then shows and hides that same window. Requests to close,
 * whether from the panel or from callers, end in hide(), and m_isVisible is the state that
 * toggle() reads and isVisibleChanged reports. The services passed in are only kept for the
 * panel's use, apart from the coordinator, which opens prompts.
 */
#include "app/shell/QuickPanelController.h"

#include "app/common/AppNotifications.h"
#include "app/shell/QuickPanelWindow.h"
#include "app/shell/WindowCoordinator.h"
#include "core/api/NotificationCenter.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

namespace cadrel::app {

QuickPanelController::QuickPanelController(core::LibraryStore* libraryStore, core::SyncCoordinator* sync,
                                           core::AuthService* auth, WindowCoordinator* windowCoordinator,
                                           QObject* parent)
    : QObject(parent), m_libraryStore(libraryStore), m_sync(sync), m_auth(auth),
      m_windowCoordinator(windowCoordinator) {}

// The panel is created without a parent, so nothing else in this class's ownership tree would
// delete it. The QPointer is null if it was never made.
QuickPanelController::~QuickPanelController() {
    delete m_panel;
}

void QuickPanelController::show() {
    QuickPanelWindow* panel = makePanel();
    panel->setGeometry(panelFrame(panelSize, screenAreaUnderMouse()));
    panel->show();
    panel->raise();
    panel->activateWindow();
    QPointer<QuickPanelWindow> guard(panel);
    // Focus waits 20 ms, after the activation request has gone out. The guard covers a panel
    // deleted meanwhile. isVisibleChanged is emitted before didShow, since setVisible() below runs
    // first.
    QTimer::singleShot(20, this, [this, guard] {
        if (!guard)
            return;
        guard->searchField()->setFocus();
        emit didShow();
        AppNotifications::post(AppNotification::quickPanelDidShow);
    });
    setVisible(true);
}

// May run twice for one dismissal, because hiding can itself deactivate the window and queue
// another call. The repeat changes nothing.
void QuickPanelController::hide() {
    if (m_panel)
        m_panel->hide();
    setVisible(false);
}

void QuickPanelController::toggle() {
    if (m_isVisible)
        hide();
    else
        show();
}

void QuickPanelController::restoreFocus() {
    hide();
}

void QuickPanelController::openInMain(qint64 promptId) {
    hide();
    m_windowCoordinator->openPromptDetail(promptId);
}

QuickPanelWindow* QuickPanelController::makePanel() {
    if (m_panel)
        return m_panel;
    m_panel = new QuickPanelWindow;
    // Queued: the window system is still delivering the focus change when this fires.
    connect(m_panel, &QuickPanelWindow::lostKeyStatus, this, &QuickPanelController::hide,
            Qt::QueuedConnection);
    connect(m_panel, &QuickPanelWindow::dismissRequested, this, &QuickPanelController::hide);
    return m_panel;
}

// For a 720x440 panel on a 1920x1080 area at the origin, x is (1920 - 720) / 2 = 600 and y is 237,
// cut down from 237.6.
QRect QuickPanelController::panelFrame(const QSize& size, const QRect& availableGeometry) {
    const int x = availableGeometry.x() + (availableGeometry.width() - size.width()) / 2;
    const int y = availableGeometry.y() + int(availableGeometry.height() * 0.22);
    return {QPoint(x, y), size};
}

QRect QuickPanelController::screenAreaUnderMouse() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the area equals the panel's size, which puts it at x 0, y 96.
    return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), panelSize);
}

QuickPanelWindow* QuickPanelController::panel() const {
    return m_panel;
}

// Repeated calls with the same value emit nothing, so listeners see real changes only.
void QuickPanelController::setVisible(bool visible) {
    if (visible == m_isVisible)
        return;
    m_isVisible = visible;
    emit isVisibleChanged(visible);
}

} // namespace cadrel::app
