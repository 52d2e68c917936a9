#pragma once

#include <QString>

#include <optional>

namespace cadrel::core {

// The result of sending one outbox operation. Lives only between the executor and the drain loop.
// `unconfirmed`: the service took the operation but what it did could not be read back (a
// follow-up fetch failed), so the operation stays in flight: the next drain looks at the service
// before anything is sent again.
struct OpOutcome {
    enum class Kind { conflict, retryLater, failed, success, unconfirmed };

    Kind kind = Kind::success;
    QString message;
    // A retry-later whose request may have reached the service all the same (the connection broke
    // or timed out after it was sent): the operation stays in flight, so it is checked before it
    // goes again.
    bool mayHaveArrived = false;
    // A retry-later for want of a connection (refused, no such host, no network): the service is
    // out of reach, not merely failing.
    bool unreachable = false;
    // A failed whose request the service read and refused for what it carries (an invalid field,
    // too large): the record is still there, so an update refused so keeps the user's version
    // until they settle it, as a conflict does.
    bool refusedContent = false;
    // A conflict: the stamp of the service's record the update met (read right after it was
    // refused), which a "Keep mine" replaces.
    std::optional<QString> metStamp = std::nullopt;

    static OpOutcome conflict(const QString& m) { return {Kind::conflict, m}; }
    static OpOutcome retryLater(const QString& m, bool mayHaveArrived = false) {
        return {Kind::retryLater, m, mayHaveArrived};
    }
    static OpOutcome notReached(const QString& m) { return {Kind::retryLater, m, false, true}; }
    static OpOutcome failed(const QString& m) { return {Kind::failed, m}; }
    static OpOutcome refused(const QString& m) { return {Kind::failed, m, false, false, true}; }
    static OpOutcome success() { return {Kind::success, {}}; }
    static OpOutcome unconfirmed(const QString& m) { return {Kind::unconfirmed, m}; }

    bool operator==(const OpOutcome&) const = default;
};

} // namespace cadrel::core
