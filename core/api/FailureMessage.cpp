/*
 * Turns a captured exception into display text by rethrowing it and catching by type.
 */
#include "core/api/FailureMessage.h"

#include "core/api/TransportError.h"

namespace cadrel::core {

QString failureMessage(const std::exception_ptr& failure) {
    try {
        // `failure` must hold an exception: rethrowing a null pointer is undefined behaviour.
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("The operation couldn't be completed.");
}

QString failureDetail(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TransportError& e) {
        // Equal texts would only make the tooltip repeat the message.
        return e.detail() == e.description() ? QString() : e.detail();
    } catch (...) {
    }
    return QString();
}

} // namespace cadrel::core
