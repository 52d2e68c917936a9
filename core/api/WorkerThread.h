#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <exception>
#include <memory>
#include <type_traits>

namespace cadrel::core {

// Starts work (a function that touches nothing the caller's thread uses meanwhile) in the global
// thread pool; a task co_awaits the future without blocking its event loop and gets the result, or
// the exception work threw. Name the future before awaiting it: GCC 12 destroys a temporary inside
// a co_await expression (this lambda and its captures) twice.
template <class Work> QFuture<std::invoke_result_t<Work>> onWorkerThread(Work work) {
    using T = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

} // namespace cadrel::core
