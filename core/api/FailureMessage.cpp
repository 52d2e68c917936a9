#include "core/api/FailureMessage.h"

namespace cadrel::core {

QString failureMessage(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("The operation couldn't be completed.");
}

} // namespace cadrel::core
