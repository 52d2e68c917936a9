#pragma once

#include <QString>

namespace cadrel::app {

// What the sign-in screen is asking for. `verifyEmail` carries the account identifier (the user
// name just registered) that the e-mailed code belongs to.
struct AuthMode {
    // "register" is a C++ keyword, hence `registration`.
    enum class Kind { login, registration, verifyEmail, forgotPassword };

    Kind kind = Kind::login;
    QString identifier; // only for verifyEmail

    static AuthMode login() { return {Kind::login, {}}; }
    static AuthMode registration() { return {Kind::registration, {}}; }
    static AuthMode verifyEmail(const QString& identifier) { return {Kind::verifyEmail, identifier}; }
    static AuthMode forgotPassword() { return {Kind::forgotPassword, {}}; }

    bool operator==(const AuthMode&) const = default;
};

} // namespace cadrel::app
