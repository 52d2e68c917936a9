#pragma once

#include "tests/support/StandInDesktop.h"
#include <QList>

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace cadrel::test {

// The program under test, built beside the test programs.
QString cadrelProgram();

// The desktop's browser during the test: every http address the application opens reaches it,
// through the desktop's opener (a stand-in xdg-open that notes it) or QDesktopServices. It loads the
// provider's page and, like a browser meeting the cadrel scheme, starts the real program with the address it
// was redirected to.
class ScriptedBrowser : public QObject {
    Q_OBJECT
public:
    ScriptedBrowser();
    ~ScriptedBrowser() override;

    std::function<QUrl(const QUrl&)> rewrite;
    QList<QUrl> opened;
    int launches = 0;
    int lastExitCode = -1;

public slots:
    void open(const QUrl& url);

public:
    // Starts the program once more with `link`, as the desktop does for a cadrel:// address.
    void launch(const QUrl& link);

private:
    void visit(const QUrl& page);
    void takeNoted();

    StandInDesktop m_desktop;
    QTimer m_noted;
    int m_taken = 0;
};

} // namespace cadrel::test
