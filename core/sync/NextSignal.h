#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace cadrel::core {

// Awaited, resumes the coroutine from the event loop after the sender's next emission of a signal
// (its arguments are not kept), or at once when the sender is gone. QCoro's own signal awaiter
// answers every emission with a queued call of its own, so a signal emitted twice in one turn
// resumes the coroutine twice: the second time into a frame that has gone on, or been freed. Here
// the first emission alone counts. Main thread only; a sender destroyed before the resumption
// drops it, as with QCoro's.
template <typename Sender, typename Signal> class NextSignal {
public:
    NextSignal(Sender* sender, Signal signal) : m_sender(sender), m_signal(signal) {}

    bool await_ready() const noexcept { return m_sender.isNull(); }
    void await_suspend(std::coroutine_handle<> handle) {
        Sender* sender = m_sender.data();
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(
            sender, m_signal, sender,
            [connection, sender, handle](auto&&...) {
                if (!QObject::disconnect(*connection))
                    return;
                QMetaObject::invokeMethod(
                    sender, [handle] { handle.resume(); }, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    }
    void await_resume() const noexcept {}

private:
    QPointer<Sender> m_sender;
    Signal m_signal;
};

} // namespace cadrel::core
