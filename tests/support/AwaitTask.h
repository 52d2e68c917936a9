#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace cadrel::test {

// Runs a task to completion in a nested event loop and returns its result, rethrowing what it threw.
// QCoro::waitFor alone never returns when the task ends with an exception (QCoro 0.8), so tests that
// expect a failure must wait through this.
namespace detail {

template <class T>
QCoro::Task<> captureOutcome(QCoro::Task<T> task, std::optional<T>& result, std::exception_ptr& failure) {
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        failure = std::current_exception();
    }
}

inline QCoro::Task<> captureOutcome(QCoro::Task<> task, std::exception_ptr& failure) {
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
}

} // namespace detail

template <class T> T awaitTask(QCoro::Task<T>&& task) {
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(detail::captureOutcome(std::move(task), failure));
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        QCoro::waitFor(detail::captureOutcome(std::move(task), result, failure));
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }
}

} // namespace cadrel::test
