#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace cadrel::app {

// The rule for coroutines that may outlive the QObject that started them (a widget closed while a
// request runs): after every co_await, touch the object only through a guard checked after it.
// Long-lived work itself (saves, outbox inserts, requests) belongs to objects that outlive the
// widget; the widget only shows the outcome, and only if it still exists.
//
//     const auto answer = co_await whileAlive(this, api.fetch());
//     if (!answer)
//         co_return; // the widget is gone (or the fetch gave nothing)
//     m_label->setText(*answer); // safe until the next co_await
//
// A guard for the object: true while it exists. Check it after each co_await.
template <typename T> class CoroutineGuard {
public:
    // Implicit, so a coroutine taking a guard is called with the object itself.
    CoroutineGuard(T* object) : m_object(object) {}

    explicit operator bool() const { return !m_object.isNull(); }
    T* operator->() const { return m_object.data(); }
    T* get() const { return m_object.data(); }

private:
    QPointer<T> m_object;
};

// Awaits task and gives its result only if owner still exists when it ends. What task throws
// passes through.
template <typename T> QCoro::Task<std::optional<T>> whileAlive(const QObject* owner, QCoro::Task<T> task) {
    const QPointer<const QObject> guard(owner);
    T result = co_await std::move(task);
    if (!guard)
        co_return std::nullopt;
    co_return std::optional<T>(std::move(result));
}

// Awaits task; true only if owner still exists when it ends.
inline QCoro::Task<bool> whileAlive(const QObject* owner, QCoro::Task<> task) {
    const QPointer<const QObject> guard(owner);
    co_await std::move(task);
    co_return !guard.isNull();
}

} // namespace cadrel::app
