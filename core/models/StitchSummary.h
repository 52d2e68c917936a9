#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace cadrel::core {

// One entry of the stitch list: the stitch's own fields and how many prompts it chains.
struct StitchSummary {
    qint64 id = 0;
    QString title;
    QString separator;
    std::optional<QString> shareToken;
    qint64 copyCount = 0;
    qint64 promptCount = 0;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<QString> contentUpdatedAt; // JSON key "content_updated_at"

    static std::optional<StitchSummary> fromJson(const QJsonValue& value, QString* error = nullptr);
    QJsonObject toJson() const;
};

} // namespace cadrel::core
