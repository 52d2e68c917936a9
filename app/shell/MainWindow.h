#pragma once

#include <QMainWindow>

namespace cadrel::app {

class AppCommands;
class AppSettings;
class FocusedValues;
class RootServices;
class RootView;

// A main library window ("main"): the root view under the application's menus.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The first start's size; a later start takes the last run's size and place.
    static constexpr QSize defaultSize{1100, 720};

    MainWindow(RootServices* services, FocusedValues* focused, const AppCommands* commands,
               QWidget* parent = nullptr);

    RootView* rootView() const { return m_rootView; }

signals:
    // The window came into view; it installs the open-window action of the coordinator.
    void appeared();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void saveGeometryToSettings();
    void fitFirstStartToScreen();

    RootView* m_rootView;
    AppSettings* m_settings;
    // The user chose to discard what the window's forms held: the close goes on.
    bool m_closeAgreed = false;
};

} // namespace cadrel::app
