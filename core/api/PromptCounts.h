#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace cadrel::core {

// The sidebar's smart-list counters; every key is required.
struct PromptCounts {
    qint64 pinned = 0;
    qint64 favorites = 0;
    qint64 drafts = 0;
    qint64 shared = 0;
    qint64 archived = 0;

    static std::optional<PromptCounts> fromJson(const QJsonValue& value, QString* error = nullptr);
    QJsonObject toJson() const;
};

} // namespace cadrel::core
