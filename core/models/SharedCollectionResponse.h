#pragma once

#include "core/models/Prompt.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace cadrel::core {

// The answer for a shared collection: before unlocking only the password flag (and maybe a name),
// after unlocking the collection and its prompts. One bad prompt fails the whole answer.
struct SharedCollectionResponse {
    struct SharedCollectionInfo {
        qint64 id = 0;
        QString name;

        static std::optional<SharedCollectionInfo> fromJson(const QJsonValue& value,
                                                            QString* error = nullptr);
        QJsonObject toJson() const;
    };

    std::optional<bool> passwordRequired;
    std::optional<QString> name;
    std::optional<SharedCollectionInfo> collection;
    std::optional<QList<Prompt>> prompts;

    bool isPasswordRequired() const { return passwordRequired.value_or(false); }

    static std::optional<SharedCollectionResponse> fromJson(const QJsonValue& value,
                                                            QString* error = nullptr);
    QJsonObject toJson() const;
};

} // namespace cadrel::core
