#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace cadrel::test {

// Turns the event loop until `condition` holds or `timeoutMs` passes; true when it holds. QtTest's
// QTRY_ macros report their failures to QtTest, which a GoogleTest program never hears from. The
// time-out is long because it only costs a test that fails: a sanitizer build on a loaded machine
// can take many seconds to sign in, pull and lay out a window.
template <typename Condition> bool waitUntil(Condition condition, int timeoutMs = 30000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

} // namespace cadrel::test
