#pragma once

#include "core/api/WorkerThread.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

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
    // Named first: GCC 12 destroys a temporary inside a co_await expression twice.
    QFuture<T> decoded = onWorkerThread([body = std::move(body), decode] { return decode(body); });
    co_return co_await decoded;
}

} // namespace cadrel::core
