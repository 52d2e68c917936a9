/*
 * Converts one collection between JSON and its struct, and decides when two collections count as
 * equal. The decoder and encoder use the same ten keys, so a key renamed in one must be renamed in
 * the other. Equality includes the id, so equal collections also get equal hashes from the id-only
 * hash functions in the header.
 */
#include "core/models/PromptCollection.h"

#include "core/models/JsonCoding.h"
#include "core/models/TextRules.h"

namespace cadrel::core {

using namespace JsonCoding;

std::optional<PromptCollection> PromptCollection::fromJson(const QJsonValue& value, QString* error) {
    QJsonObject o;
    if (!object(value, o, error, QStringLiteral("collection")))
        return std::nullopt;
    PromptCollection c;
    if (!requiredInteger(o, "id", c.id, error) || !requiredString(o, "name", c.name, error) ||
        !optionalString(o, "icon", c.icon, error) || !optionalInteger(o, "parentId", c.parentId, error))
        return std::nullopt;
    // Neither of these can fail the decode: no error pointer is passed and the result is not
    // checked, unlike the keys read before and after them.
    c.sortOrder = tolerantInteger(o, "sortOrder");
    c.promptCount = tolerantInteger(o, "promptCount");
    if (!optionalString(o, "shareToken", c.shareToken, error) ||
        !optionalString(o, "createdAt", c.createdAt, error) ||
        !optionalString(o, "deletedAt", c.deletedAt, error) ||
        !optionalString(o, "content_updated_at", c.contentUpdatedAt, error))
        return std::nullopt;
    return c;
}

QJsonObject PromptCollection::toJson() const {
    QJsonObject o;
    o.insert("id", id);
    o.insert("name", name);
    putOptional(o, "icon", icon);
    putOptional(o, "parentId", parentId);
    o.insert("sortOrder", sortOrder);
    o.insert("promptCount", promptCount);
    putOptional(o, "shareToken", shareToken);
    putOptional(o, "createdAt", createdAt);
    putOptional(o, "deletedAt", deletedAt);
    putOptional(o, "content_updated_at", contentUpdatedAt);
    return o;
}

bool PromptCollection::equals(const PromptCollection& other) const {
    // Presence is compared first, so `*other.icon` is reached only when both sides hold an icon.
    // No icon and an empty icon are therefore different.
    const bool sameIcon = icon.has_value() == other.icon.has_value() &&
                          (!icon || TextRules::canonicallyEqual(*icon, *other.icon));
    return id == other.id && TextRules::canonicallyEqual(name, other.name) && sameIcon &&
           parentId == other.parentId && sortOrder == other.sortOrder && promptCount == other.promptCount;
}

QString PromptCollection::displayIcon() const {
    // The folder emoji lies above U+FFFF and takes two UTF-16 units in a QString; fromUcs4 makes
    // that pair from the one code point.
    return icon.value_or(QString::fromUcs4(U"\U0001F4C1"));
}

} // namespace cadrel::core
