#pragma once

#include <QByteArray>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace cadrel::core {

// Decodes a service answer with `decode` (a pure function of the bytes). The JSON parse of a large
// page (a library of long prompts) takes long enough to freeze the window, so answers of
// `offThreadBytes` or more are decoded on a worker thread while the caller waits without blocking
// the event loop; smaller ones are decoded at once. The result, or the decoding error thrown, is
// the same either way.
template <class T>
QCoro::Task<T> decodeAnswer(QByteArray body, qint64 offThreadBytes, T (*decode)(const QByteArray&)) {
    if (body.size() < offThreadBytes)
        co_return decode(body);
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, body = std::move(body), decode] {
        Outcome outcome;
        try {
            outcome.value.emplace(decode(body));
        } catch (...) {
            outcome.error = std::current_exception();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

} // namespace cadrel::core
