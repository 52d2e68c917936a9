#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>

namespace cadrel::core {

// Awaited, resumes the coroutine from the event loop once the events posted before it have run.
// Work begun just before that Qt itself starts from a posted call (a network request with a body)
// is then under way while the coroutine goes on.
class PostedTurn {
public:
    bool await_ready() const noexcept { return QCoreApplication::instance() == nullptr; }
    void await_suspend(std::coroutine_handle<> handle) const {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

} // namespace cadrel::core
