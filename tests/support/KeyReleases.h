#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QObject>

namespace cadrel::test {

// Counts the releases of a key as windows receive them: once one is counted, the press before it
// has been handled.
struct KeyReleases : QObject {
    int key;
    int count = 0;
    explicit KeyReleases(int key) : key(key) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease && watched->isWindowType() &&
            static_cast<QKeyEvent*>(event)->key() == key)
            ++count;
        return false;
    }
};

} // namespace cadrel::test
