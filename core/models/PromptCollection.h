#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace cadrel::core {

// The service's record of one collection (a folder of prompts, possibly inside another).
// Equal when id, name, icon, parentId, sortOrder and promptCount agree; hashed by id alone.
struct PromptCollection {
    qint64 id = 0;
    QString name;
    std::optional<QString> icon;
    std::optional<qint64> parentId;
    qint64 sortOrder = 0;
    qint64 promptCount = 0;
    std::optional<QString> shareToken;
    std::optional<QString> createdAt;
    std::optional<QString> deletedAt;
    std::optional<QString> contentUpdatedAt; // JSON key "content_updated_at"

    static std::optional<PromptCollection> fromJson(const QJsonValue& value, QString* error = nullptr);
    QJsonObject toJson() const;

    bool isShared() const { return shareToken.has_value(); }
    // The icon when there is one (even empty), else the folder emoji.
    QString displayIcon() const;

    // Names and icons compare up to canonical equivalence.
    friend bool operator==(const PromptCollection& a, const PromptCollection& b) { return a.equals(b); }
    bool equals(const PromptCollection& other) const;
};

inline size_t qHash(const PromptCollection& collection, size_t seed = 0) {
    return ::qHash(collection.id, seed);
}

} // namespace cadrel::core

template <> struct std::hash<cadrel::core::PromptCollection> {
    size_t operator()(const cadrel::core::PromptCollection& collection) const noexcept {
        return std::hash<qint64>{}(collection.id);
    }
};
