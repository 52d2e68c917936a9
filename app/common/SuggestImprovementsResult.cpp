/*
 * Turns a JSON object into a typed result, strict about types but lenient about absence. Each
 * reader leaves its optional unset when the key is missing or null, fills it when the type fits
 * and returns false otherwise; fromJson gives up at the first false.
 */
#include "app/common/SuggestImprovementsResult.h"

#include <QJsonArray>

namespace cadrel::app {

namespace {

// Reads key into out when present (null counts as missing); false when it has the wrong type.
bool readStrings(const QJsonObject& o, const char* key, std::optional<QStringList>& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isArray())
        return false;
    QStringList list;
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isString())
            return false;
        list.append(item.toString());
    }
    // Assigned only once every item has passed, so one non-string item leaves out untouched; an
    // empty array still gives a present, empty list.
    out = list;
    return true;
}

bool readString(const QJsonObject& o, const char* key, std::optional<QString>& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

bool readBool(const QJsonObject& o, const char* key, std::optional<bool>& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isBool())
        return false;
    out = v.toBool();
    return true;
}

bool readInt(const QJsonObject& o, const char* key, std::optional<qint64>& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    // JSON numbers are read as doubles: 3.0 passes as 3, while 2.5 fails because toInteger() falls
    // back to 0 for it and the two differ.
    if (!v.isDouble() || v.toDouble() != double(v.toInteger()))
        return false;
    out = v.toInteger();
    return true;
}

} // namespace

std::optional<SuggestImprovementsResult> SuggestImprovementsResult::fromJson(const QJsonObject& o) {
    SuggestImprovementsResult r;
    if (!readStrings(o, "issues", r.issues) || !readStrings(o, "suggestions", r.suggestions) ||
        !readString(o, "improved", r.improved) || !readBool(o, "noChangesNeeded", r.noChangesNeeded) ||
        !readInt(o, "remaining", r.remaining) || !readBool(o, "cached", r.cached))
        return std::nullopt;
    return r;
}

} // namespace cadrel::app
