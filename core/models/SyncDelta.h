#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace cadrel::core {

// One page of the service's change feed. One bad item fails the whole page.
struct SyncDelta {
    struct Item {
        // Normally a SyncKind raw value, kept as text so unknown kinds still decode.
        QString kind;
        qint64 id = 0;
        bool deleted = false;
        std::optional<bool> purged;
        std::optional<QString> contentUpdatedAt; // JSON key "content_updated_at"
        std::optional<QString> purgedAt;         // JSON key "purged_at"

        static std::optional<Item> fromJson(const QJsonValue& value, QString* error = nullptr);
        QJsonObject toJson() const;
    };

    QList<Item> items;
    // Where the next page starts; present while more pages follow.
    std::optional<QString> cursor;
    // Where the next pull starts; sent on the last page.
    std::optional<QString> nextSince;

    bool isFinalPage() const { return nextSince.has_value(); }

    static std::optional<SyncDelta> fromJson(const QJsonValue& value, QString* error = nullptr);
    QJsonObject toJson() const;
};

} // namespace cadrel::core
