#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;

namespace cadrel::app {

class SettingsShellHooks;

// "About": the name, version and build, the operating system, and the website's links.
class AboutPane : public QWidget {
    Q_OBJECT
public:
    explicit AboutPane(SettingsShellHooks& shell, QWidget* parent = nullptr);

    QLabel* versionLabel() const { return m_version; }
    QLabel* systemLabel() const { return m_system; }

    static QString versionText();
    static QUrl websiteURL();

private:
    QLabel* m_version;
    QLabel* m_system;
};

} // namespace cadrel::app
