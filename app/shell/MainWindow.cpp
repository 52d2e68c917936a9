#include "app/shell/MainWindow.h"

#include "app/shell/AppCommands.h"
#include "app/shell/RootView.h"
#include "app/shell/WindowCoordinator.h"

#include <QMenuBar>

namespace cadrel::app {

MainWindow::MainWindow(RootServices* services, FocusedValues* focused, const AppCommands* commands,
                       QWidget* parent)
    : QMainWindow(parent), m_rootView(new RootView(services, focused, this)) {
    setObjectName("MainWindow");
    setWindowTitle("Cadrel");
    setAttribute(Qt::WA_DeleteOnClose);
    WindowCoordinator::markWindow(this, WindowCoordinator::mainWindowId);
    if (commands)
        commands->populate(menuBar());
    setCentralWidget(m_rootView);
    setMinimumSize(minimumContentSize);
    resize(1100, 720);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    emit appeared();
}

} // namespace cadrel::app
