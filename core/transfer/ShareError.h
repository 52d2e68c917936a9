#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace cadrel::core {

// Why a share-link change failed, as the share sheet shows it.
struct ShareError {
    enum class Kind { other, notFoundOnServer, sessionExpired };

    Kind kind = Kind::other;
    QString message;
    std::optional<int> statusCode;
    // The technical words behind the message (SQLite's and Qt's), for a tooltip and the log; empty
    // when the message says all there is.
    QString detail{};

    QString displayMessage() const;
    // The mapping of what a service call or the store threw.
    static ShareError from(const std::exception_ptr& error);

    friend bool operator==(const ShareError&, const ShareError&) = default;
};

} // namespace cadrel::core
