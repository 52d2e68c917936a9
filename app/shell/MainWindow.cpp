#include "app/shell/MainWindow.h"

#include "app/common/AppWindows.h"
#include "app/common/WindowPlacement.h"
#include "app/editor/UnsavedFormsQuestion.h"
#include "app/settings/AppSettings.h"
#include "app/shell/AppCommands.h"
#include "app/shell/RootServices.h"
#include "app/shell/RootView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>

namespace cadrel::app {

MainWindow::MainWindow(RootServices* services, FocusedValues* focused, const AppCommands* commands,
                       QWidget* parent)
    : QMainWindow(parent), m_rootView(new RootView(services, focused, this)),
      m_settings(services->appSettings()) {
    setObjectName("MainWindow");
    setWindowTitle("Cadrel");
    setAttribute(Qt::WA_DeleteOnClose);
    AppWindows::mark(this, AppWindows::mainWindowId);
    if (commands) {
        commands->populate(menuBar());
        commands->installKeys(this);
    }
    setCentralWidget(m_rootView);
    // No fixed minimum: the layout's own (the columns' content and the menu bar) is the window's,
    // so the window can never be made smaller than what it shows.
    resize(defaultSize.expandedTo(minimumSizeHint()));
    // The size and place of the last run; restoreGeometry keeps the window on a screen.
    if (const auto geometry = m_settings->layoutState(SettingsKeys::mainWindowGeometry))
        restoreGeometry(*geometry);
    else
        fitFirstStartToScreen();
    // Quitting closes no window, so the layout is also kept when the application ends.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::saveGeometryToSettings);
}

// A first start on a screen smaller than the default size opens as large as the screen allows,
// centred, rather than running off its edges.
void MainWindow::fitFirstStartToScreen() {
    const QScreen* shownOn = screen();
    if (!shownOn)
        return;
    const QRect available = shownOn->availableGeometry();
    const QRect frame = WindowPlacement::placed(size(), available, available);
    resize(frame.size().expandedTo(minimumSizeHint()));
    move(frame.topLeft());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The window goes with what is typed in its forms: only once the user chose to discard it.
    if (!m_closeAgreed && UnsavedFormsQuestion::formHoldingTypedText(this)) {
        event->ignore();
        const QPointer<MainWindow> self = this;
        UnsavedFormsQuestion::askThen(this, [self] {
            if (!self)
                return;
            self->m_closeAgreed = true;
            self->close();
        });
        return;
    }
    saveGeometryToSettings();
    QMainWindow::closeEvent(event);
}

void MainWindow::saveGeometryToSettings() {
    if (isVisible())
        m_settings->setLayoutState(SettingsKeys::mainWindowGeometry, saveGeometry());
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    emit appeared();
}

} // namespace cadrel::app
