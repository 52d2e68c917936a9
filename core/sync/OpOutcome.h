#pragma once

#include <QString>

namespace cadrel::core {

// The result of sending one outbox operation. Lives only between the executor and the drain loop.
struct OpOutcome {
    enum class Kind { conflict, retryLater, failed, success };

    Kind kind = Kind::success;
    QString message;

    static OpOutcome conflict(const QString& m) { return {Kind::conflict, m}; }
    static OpOutcome retryLater(const QString& m) { return {Kind::retryLater, m}; }
    static OpOutcome failed(const QString& m) { return {Kind::failed, m}; }
    static OpOutcome success() { return {Kind::success, {}}; }

    bool operator==(const OpOutcome&) const = default;
};

} // namespace cadrel::core
