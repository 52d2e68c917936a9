/*
 * Converts between QJsonValue and plain QVariant trees, recursing through lists and objects in
 * both directions. plainValue() builds the tree, and encodePlain() turns it back by asking
 * kindOf(), which goes by the variant's stored type alone. A type plainValue() produces therefore
 * needs its entry in kindOf(), or it would be written as null.
 */
#include "core/models/AnyCodable.h"

#include "core/models/JsonCoding.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaType>

namespace cadrel::core {

// A default QVariant has no type and kindOf() would call it other, so null is stored as an
// explicit nullptr.
AnyCodable::AnyCodable() : m_value(QVariant::fromValue(nullptr)) {}

AnyCodable::AnyCodable(QVariant value) : m_value(std::move(value)) {}

std::optional<AnyCodable> AnyCodable::fromJson(const QJsonValue& value, QString* /*error*/) {
    return decode(value);
}

AnyCodable AnyCodable::decode(const QJsonValue& value) {
    return AnyCodable(plainValue(value));
}

QVariant AnyCodable::plainValue(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        // The integer reading is tried first, because JSON has a single number type; what it
        // declines stays a double.
        if (const std::optional<qint64> n = JsonCoding::integer(value))
            return *n;
        return value.toDouble();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        QVariantList list;
        list.reserve(array.size());
        for (const QJsonValue& element : array)
            list.append(plainValue(element));
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), plainValue(it.value()));
        return map;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QVariant::fromValue(nullptr);
}

AnyCodable::Kind AnyCodable::kindOf(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Nullptr:
        return Kind::null;
    case QMetaType::Bool:
        return Kind::boolean;
    case QMetaType::LongLong:
    // plainValue() stores qint64, but a caller may wrap a plain int through the constructor;
    // encodePlain() widens it.
    case QMetaType::Int:
        return Kind::integer;
    case QMetaType::Double:
        return Kind::double_;
    case QMetaType::QString:
        return Kind::string;
    case QMetaType::QVariantList:
        return Kind::list;
    case QMetaType::QVariantMap:
        return Kind::object;
    default:
        return Kind::other;
    }
}

QJsonValue AnyCodable::toJson() const {
    return encodePlain(m_value);
}

QJsonValue AnyCodable::encodePlain(const QVariant& value) {
    switch (kindOf(value)) {
    case Kind::null:
        return QJsonValue(QJsonValue::Null);
    case Kind::boolean:
        return value.toBool();
    case Kind::integer:
        // Passed on as a 64-bit integer, since a double holds whole numbers exactly only up to
        // 2^53.
        return value.toLongLong();
    case Kind::double_:
        return value.toDouble();
    case Kind::string:
        return value.toString();
    case Kind::list: {
        QJsonArray array;
        for (const QVariant& element : value.toList())
            array.append(encodePlain(element));
        return array;
    }
    case Kind::object: {
        QJsonObject object;
        // Held in a local so that begin() and end() belong to the same map; each toMap() call
        // returns its own.
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object.insert(it.key(), encodePlain(it.value()));
        return object;
    }
    // Inside a list, an element of no JSON kind becomes null and keeps its place, so later
    // elements don't shift.
    case Kind::other:
        break;
    }
    return QJsonValue(QJsonValue::Null);
}

} // namespace cadrel::core
