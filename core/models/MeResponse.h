#pragma once

#include "core/models/User.h"

namespace cadrel::core {

// The current-user body: {"user": {...}}.
struct MeResponse {
    User user;

    static std::optional<MeResponse> fromJson(const QJsonValue& value, QString* error = nullptr);
    QJsonObject toJson() const;
};

} // namespace cadrel::core
