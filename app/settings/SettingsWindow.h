#pragma once

#include "app/settings/SettingsServices.h"

#include <QSize>
#include <QWidget>

class QTabWidget;

namespace cadrel::app {

// The Settings window: nine tabs, each pane at its own size (the window takes the size of the
// selected tab). Colours come from the application's palette, so the appearance chosen in
// Appearance reaches it with every other window.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(SettingsServices services, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    // The tab labels, in order.
    static QStringList tabLabels();
    // The pane size of each tab.
    static QSize paneSize(int tab);

private:
    void fitSelectedTab();

    QTabWidget* m_tabs;
};

} // namespace cadrel::app
