#pragma once

#include "core/models/User.h"

#include <QString>

#include <optional>

namespace cadrel::core {

// Which user a token was last confirmed for by the service, kept beside that user's library, so a
// start that cannot reach the service can still open the library the token belongs to.
class SessionRecord {
public:
    virtual ~SessionRecord() = default;

    // The user the service last confirmed `token` for, while the kept library is still theirs.
    virtual std::optional<User> confirmedUser(const QString& token) = 0;
    // The service has just confirmed `token` for `user`. Never throws.
    virtual void confirm(const QString& token, const User& user) = 0;
    // A sign-in is about to keep `token`: what an ended session's sign-out left recorded as
    // unfinished must not end the new session, nor let the signed-out token serve it. Never throws.
    virtual void signingIn(const QString& token) { (void)token; }
};

} // namespace cadrel::core
