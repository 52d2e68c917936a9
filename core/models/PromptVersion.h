#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::core {

// One saved version of a prompt, with the fields saved alongside it. Decoding is strict throughout:
// a wrong kind anywhere, the snapshot included, fails the whole version.
struct PromptVersion {
    struct VersionSnapshot {
        std::optional<QString> title;
        std::optional<QString> description;
        std::optional<QString> prompt;
        // Kept as sent: a type name this client does not know still decodes.
        std::optional<QString> outputType;
        std::optional<QStringList> tags;
        std::optional<QString> model;
        std::optional<bool> favorite;
        std::optional<bool> nsfw;
        std::optional<QString> createdAt;
        std::optional<QString> updatedAt;

        static std::optional<VersionSnapshot> fromJson(const QJsonValue& value, QString* error = nullptr);
        QJsonObject toJson() const;
    };

    qint64 id = 0;
    std::optional<qint64> promptId;
    qint64 versionNumber = 0;
    std::optional<QString> title;
    std::optional<QString> message;
    std::optional<QString> createdAt;
    std::optional<qint64> textLength;
    std::optional<VersionSnapshot> snapshot;

    static std::optional<PromptVersion> fromJson(const QJsonValue& value, QString* error = nullptr);
    QJsonObject toJson() const;
};

} // namespace cadrel::core
