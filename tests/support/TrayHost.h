#pragma once

#include "tests/support/WaitUntil.h"

#include <QProcess>
#include <QSystemTrayIcon>

namespace cadrel::test {

// A tray host on the display (trayer), stopped when the test ends.
struct TrayHost {
    QProcess trayer;
    bool start() {
        trayer.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request"});
        return trayer.waitForStarted(10000) &&
               waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); });
    }
    ~TrayHost() {
        trayer.kill();
        trayer.waitForFinished(5000);
    }
};

} // namespace cadrel::test
