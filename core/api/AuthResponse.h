#pragma once

#include "core/models/User.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace cadrel::core {

// The answer of every call that signs a user in: both keys are required.
struct AuthResponse {
    QString token;
    User user;

    static std::optional<AuthResponse> fromJson(const QJsonValue& value, QString* error = nullptr);
    QJsonObject toJson() const;
};

} // namespace cadrel::core
