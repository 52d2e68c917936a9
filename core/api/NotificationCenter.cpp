#include "core/api/NotificationCenter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace cadrel::core {

NotificationCenter::NotificationCenter() {
    // The first instance() call may come from a worker thread, whose event loop must not own
    // delivery.
    if (QCoreApplication* app = QCoreApplication::instance())
        moveToThread(app->thread());
}

NotificationCenter& NotificationCenter::instance() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo) {
    if (QThread::currentThread() == thread()) {
        emit posted(name, userInfo);
        return;
    }
    // Captured by copy, since the caller's arguments may be gone when the main thread's event loop
    // runs this.
    QMetaObject::invokeMethod(
        this, [this, name, userInfo] { emit posted(name, userInfo); }, Qt::QueuedConnection);
}

} // namespace cadrel::core
