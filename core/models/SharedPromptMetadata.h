#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::core {

// What the service tells about a password-protected shared prompt before the password is given.
// A body that is not this (or says no password is needed) is read again as a Prompt.
struct SharedPromptMetadata {
    std::optional<bool> passwordRequired;
    std::optional<QString> title;
    std::optional<QString> outputType; // the service's text as sent
    std::optional<QString> model;
    std::optional<QString> description;
    std::optional<QStringList> tags;

    bool isPasswordRequired() const { return passwordRequired.value_or(false); }

    static std::optional<SharedPromptMetadata> fromJson(const QJsonValue& value, QString* error = nullptr);
    QJsonObject toJson() const;
};

} // namespace cadrel::core
