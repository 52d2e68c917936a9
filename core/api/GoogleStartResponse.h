#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace cadrel::core {

// The answer of both browser sign-in start calls (Google and Apple): where the browser session
// starts, and the state value the callback must carry back. Both keys are required.
struct GoogleStartResponse {
    QString authUrl; // JSON key "auth_url"
    QString state;

    static std::optional<GoogleStartResponse> fromJson(const QJsonValue& value, QString* error = nullptr);
    QJsonObject toJson() const;
};

} // namespace cadrel::core
