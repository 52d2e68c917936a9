#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace cadrel::core {

// The signed-in account as the service describes it.
struct User {
    qint64 id = 0;
    QString username;
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<bool> emailVerified;
    std::optional<QString> authProvider;
    std::optional<qint64> tokenVersion;

    User() = default;
    User(qint64 id, QString username, std::optional<QString> name, std::optional<QString> email,
         std::optional<bool> emailVerified, std::optional<QString> authProvider,
         std::optional<qint64> tokenVersion);

    static std::optional<User> fromJson(const QJsonValue& value, QString* error = nullptr);
    QJsonObject toJson() const;

    // `name` when present (even empty), else `username`.
    QString displayName() const;
    // First characters of the first two space-separated words (or the first two characters), upper-cased.
    QString initials() const;
};

} // namespace cadrel::core
