/*
 * Decodes and encodes one page of the change feed and the items in it. SyncDelta::fromJson() hands
 * the list to decodeList(), which works on Item, and then reads the two paging marks; toJson()
 * writes the same keys back.
 */
#include "core/models/SyncDelta.h"

#include "core/models/JsonCoding.h"

namespace cadrel::core {

using namespace JsonCoding;

std::optional<SyncDelta::Item> SyncDelta::Item::fromJson(const QJsonValue& value, QString* error) {
    QJsonObject o;
    if (!object(value, o, error, QStringLiteral("change")))
        return std::nullopt;
    Item item;
    // A deletion flag is required of each item, while the purge fields and the content time may be
    // absent. The kind is not checked against SyncKind here.
    if (!requiredString(o, "kind", item.kind, error) || !requiredInteger(o, "id", item.id, error) ||
        !requiredBool(o, "deleted", item.deleted, error) || !optionalBool(o, "purged", item.purged, error) ||
        !optionalString(o, "content_updated_at", item.contentUpdatedAt, error) ||
        !optionalString(o, "purged_at", item.purgedAt, error))
        return std::nullopt;
    return item;
}

QJsonObject SyncDelta::Item::toJson() const {
    QJsonObject o;
    o.insert("kind", kind);
    o.insert("id", id);
    o.insert("deleted", deleted);
    putOptional(o, "purged", purged);
    putOptional(o, "content_updated_at", contentUpdatedAt);
    putOptional(o, "purged_at", purgedAt);
    return o;
}

std::optional<SyncDelta> SyncDelta::fromJson(const QJsonValue& value, QString* error) {
    QJsonObject o;
    if (!object(value, o, error, QStringLiteral("change page")))
        return std::nullopt;
    const QJsonValue items = o.value("items");
    // Tested before decoding so that a missing list gets its own message instead of a decoding
    // one.
    if (isAbsent(items)) {
        fail(error, "items", QStringLiteral("required key is missing or null"));
        return std::nullopt;
    }
    // The list's error is caught in a local string first, then reported under "items", so the
    // caller's message says which part of the page was at fault.
    QString inner;
    std::optional<QList<Item>> decoded = decodeList<Item>(items, &inner);
    if (!decoded) {
        fail(error, "items", inner);
        return std::nullopt;
    }
    SyncDelta delta;
    delta.items = std::move(*decoded);
    if (!optionalString(o, "cursor", delta.cursor, error) ||
        !optionalString(o, "nextSince", delta.nextSince, error))
        return std::nullopt;
    return delta;
}

QJsonObject SyncDelta::toJson() const {
    QJsonObject o;
    o.insert("items", encodeList(items));
    putOptional(o, "cursor", cursor);
    putOptional(o, "nextSince", nextSince);
    return o;
}

} // namespace cadrel::core
