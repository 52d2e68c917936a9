#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace cadrel::core {

// The outbox operations on prompts and collections, in their fixed order.
enum class WriteOpKind {
    promptUpdate,
    promptCreate,
    promptDelete,
    promptRestore,
    promptPermanentDelete,
    promptTogglePin,
    promptToggleArchive,
    promptToggleFavorite,
    promptShare,
    promptUnshare,
    collectionCreate,
    collectionUpdate,
    collectionDelete,
    collectionRestore,
    collectionPermanentDelete,
    collectionReorder,
    collectionAddPrompt,
    collectionRemovePrompt,
    collectionShare,
    collectionUnshare,
};

namespace WriteOpKinds {

const QList<WriteOpKind>& allCases();
std::optional<WriteOpKind> fromRawValue(const QString& raw);
QString rawValue(WriteOpKind kind);

// What a stored raw value reads as: unknown text falls back to promptUpdate.
inline WriteOpKind fromStored(const QString& raw) {
    return fromRawValue(raw).value_or(WriteOpKind::promptUpdate);
}

// Kinds that travel as a prompt update with the last-seen stamp as precondition.
inline bool sendsAsPromptUpdate(WriteOpKind kind) {
    return kind == WriteOpKind::promptUpdate || kind == WriteOpKind::promptToggleFavorite;
}

// The collection kinds follow every prompt kind in the enumeration.
inline bool isCollectionKind(WriteOpKind kind) {
    return kind >= WriteOpKind::collectionCreate;
}

std::optional<WriteOpKind> decode(const QJsonValue& value);
inline QJsonValue encode(WriteOpKind kind) {
    return rawValue(kind);
}

} // namespace WriteOpKinds
} // namespace cadrel::core
