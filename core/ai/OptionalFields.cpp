/*
 * Reads and writes optional JSON members for the answer records. The typed readers look a key up
 * through present and return none both for an absent key and for a wrong type; only the shared ok
 * flag separates the two. They lower that flag and never raise it, so a caller sets it to true
 * once, passes it through all its reads and checks it at the end.
 */
#include "core/ai/OptionalFields.h"

#include <QJsonArray>

#include <cmath>

namespace cadrel::core::OptionalFields {
namespace {

// The member, or nothing when it is missing or null.
std::optional<QJsonValue> present(const QJsonObject& json, const char* key) {
    // Looking up a missing key yields an undefined value, which differs from an explicit null, so
    // both are tested.
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QString> string(const QJsonObject& json, const char* key, bool& ok) {
    const auto value = present(json, key);
    if (!value)
        return std::nullopt;
    if (!value->isString()) {
        ok = false;
        return std::nullopt;
    }
    return value->toString();
}

std::optional<bool> boolean(const QJsonObject& json, const char* key, bool& ok) {
    const auto value = present(json, key);
    if (!value)
        return std::nullopt;
    if (!value->isBool()) {
        ok = false;
        return std::nullopt;
    }
    return value->toBool();
}

std::optional<double> number(const QJsonObject& json, const char* key, bool& ok) {
    const auto value = present(json, key);
    if (!value)
        return std::nullopt;
    if (!value->isDouble()) {
        ok = false;
        return std::nullopt;
    }
    return value->toDouble();
}

// 3.0 gives 3, while 3.5 sets ok to false. A missing key or a non-number has already been dealt
// with by number, ok included.
std::optional<qint64> integer(const QJsonObject& json, const char* key, bool& ok) {
    const std::optional<double> value = number(json, key, ok);
    if (!value)
        return std::nullopt;
    // Also refuses what no 64-bit integer holds (the cast alone would be undefined there).
    if (std::trunc(*value) != *value || std::abs(*value) >= 9.2e18) {
        // The limit of 9.2e18 lies just below 2^63, about 9.22e18, so the cast below stays in
        // range.
        ok = false;
        return std::nullopt;
    }
    return static_cast<qint64>(*value);
}

// One entry of another type, null included, drops the whole list; an empty array gives an empty
// list, not none.
std::optional<QStringList> strings(const QJsonObject& json, const char* key, bool& ok) {
    const auto value = present(json, key);
    if (!value)
        return std::nullopt;
    if (!value->isArray()) {
        ok = false;
        return std::nullopt;
    }
    QStringList list;
    for (const QJsonValue& entry : value->toArray()) {
        if (!entry.isString()) {
            ok = false;
            return std::nullopt;
        }
        list.append(entry.toString());
    }
    return list;
}

// An absent value leaves the object untouched, so a key already in it would keep its old value.
void put(QJsonObject& json, const char* key, const std::optional<QString>& value) {
    if (value)
        json.insert(QLatin1String(key), *value);
}

void put(QJsonObject& json, const char* key, const std::optional<bool>& value) {
    if (value)
        json.insert(QLatin1String(key), *value);
}

void put(QJsonObject& json, const char* key, const std::optional<double>& value) {
    if (value)
        json.insert(QLatin1String(key), *value);
}

void put(QJsonObject& json, const char* key, const std::optional<qint64>& value) {
    if (value)
        json.insert(QLatin1String(key), *value);
}

void put(QJsonObject& json, const char* key, const std::optional<QStringList>& value) {
    if (value)
        json.insert(QLatin1String(key), QJsonArray::fromStringList(*value));
}

} // namespace cadrel::core::OptionalFields
