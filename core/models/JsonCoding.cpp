/*
 * Reads typed fields out of a JSON object and writes optional ones back. Required and optional
 * readers look the key up, settle absence with isAbsent, check the kind, and store a value only
 * once it is known to be good. A required reader reports absence through missing, an optional one
 * accepts it as an empty result, and both report a wrong kind through wrongKind. Those messages
 * are put together in fail, whose false the reader returns as its own result.
 */
#include "core/models/JsonCoding.h"

#include <QMetaType>
#include <QVariant>

namespace cadrel::core::JsonCoding {
namespace {

// Field readers rule out absence before they ask for a name, so "null" and "nothing" come up only
// through object.
QString kindName(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        // JSON has a single number type, so integer decides the wording: 3 is "an integer", 2.5 "a
        // fractional number".
        return integer(value) ? QStringLiteral("an integer") : QStringLiteral("a fractional number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

bool wrongKind(QString* error, const QString& key, const QString& expected, const QJsonValue& value) {
    return fail(error, key, QStringLiteral("expected %1, found %2").arg(expected, kindName(value)));
}

bool missing(QString* error, const QString& key) {
    return fail(error, key, QStringLiteral("required key is missing or null"));
}

} // namespace

bool isAbsent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

std::optional<qint64> integer(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    // isDouble holds for whole and fractional numbers alike; the variant tells them apart, as
    // LongLong for 3 and Double for 2.5.
    const QVariant variant = value.toVariant();
    if (variant.typeId() != QMetaType::LongLong)
        return std::nullopt;
    return variant.toLongLong();
}

std::optional<QStringList> stringList(const QJsonValue& value) {
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QStringList list;
    list.reserve(array.size());
    for (const QJsonValue& element : array) {
        // One element of another kind drops the whole list: ["a", 1] gives nothing, while [] gives
        // an empty list.
        if (!element.isString())
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

// Returns false in every case, so a caller can report and give up in one statement. The
// two-argument arg fills both places in one pass, so a "%1" within the key or problem stays as it
// is.
bool fail(QString* error, const QString& key, const QString& problem) {
    if (error)
        *error = QStringLiteral("\"%1\": %2").arg(key, problem);
    return false;
}

// `out` is written only when the value is an object. The message starts with `what` instead of a
// quoted key, since the value need not sit under one.
bool object(const QJsonValue& value, QJsonObject& out, QString* error, const QString& what) {
    if (!value.isObject()) {
        if (error)
            *error = QStringLiteral("%1: expected an object, found %2").arg(what, kindName(value));
        return false;
    }
    out = value.toObject();
    return true;
}

// `out` keeps its former value on failure, here and in the other required readers.
bool requiredInteger(const QJsonObject& object, const QString& key, qint64& out, QString* error) {
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return missing(error, key);
    const std::optional<qint64> n = integer(value);
    if (!n)
        return wrongKind(error, key, QStringLiteral("an integer"), value);
    out = *n;
    return true;
}

bool requiredString(const QJsonObject& object, const QString& key, QString& out, QString* error) {
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return missing(error, key);
    if (!value.isString())
        return wrongKind(error, key, QStringLiteral("a string"), value);
    out = value.toString();
    return true;
}

bool requiredBool(const QJsonObject& object, const QString& key, bool& out, QString* error) {
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return missing(error, key);
    if (!value.isBool())
        return wrongKind(error, key, QStringLiteral("a boolean"), value);
    out = value.toBool();
    return true;
}

bool requiredStringList(const QJsonObject& object, const QString& key, QStringList& out, QString* error) {
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return missing(error, key);
    std::optional<QStringList> list = stringList(value);
    if (!list)
        return wrongKind(error, key, QStringLiteral("a list of strings"), value);
    out = std::move(*list);
    return true;
}

bool optionalInteger(const QJsonObject& object, const QString& key, std::optional<qint64>& out,
                     QString* error) {
    const QJsonValue value = object.value(key);
    // Cleared before any check, so absence and failure both leave it empty and no value from an
    // earlier call survives.
    out.reset();
    if (isAbsent(value))
        return true;
    const std::optional<qint64> n = integer(value);
    if (!n)
        return wrongKind(error, key, QStringLiteral("an integer"), value);
    out = n;
    return true;
}

bool optionalString(const QJsonObject& object, const QString& key, std::optional<QString>& out,
                    QString* error) {
    const QJsonValue value = object.value(key);
    out.reset();
    if (isAbsent(value))
        return true;
    if (!value.isString())
        return wrongKind(error, key, QStringLiteral("a string"), value);
    out = value.toString();
    return true;
}

bool optionalBool(const QJsonObject& object, const QString& key, std::optional<bool>& out, QString* error) {
    const QJsonValue value = object.value(key);
    out.reset();
    if (isAbsent(value))
        return true;
    if (!value.isBool())
        return wrongKind(error, key, QStringLiteral("a boolean"), value);
    out = value.toBool();
    return true;
}

bool optionalStringList(const QJsonObject& object, const QString& key, std::optional<QStringList>& out,
                        QString* error) {
    const QJsonValue value = object.value(key);
    out.reset();
    if (isAbsent(value))
        return true;
    // Assigned before the check: a failed conversion is itself an empty optional, the state the
    // other optional readers leave on failure.
    out = stringList(value);
    if (!out)
        return wrongKind(error, key, QStringLiteral("a list of strings"), value);
    return true;
}

// A missing key, null, a string or 2.5 all give `fallback`; a stored 0 is returned as 0.
qint64 tolerantInteger(const QJsonObject& object, const QString& key, qint64 fallback) {
    return integer(object.value(key)).value_or(fallback);
}

std::optional<QStringList> tolerantStringList(const QJsonObject& object, const QString& key) {
    return stringList(object.value(key));
}

void putOptional(QJsonObject& object, const QString& key, const std::optional<QString>& value) {
    if (value)
        object.insert(key, *value);
}

void putOptional(QJsonObject& object, const QString& key, const std::optional<qint64>& value) {
    if (value)
        object.insert(key, *value);
}

void putOptional(QJsonObject& object, const QString& key, const std::optional<bool>& value) {
    if (value)
        object.insert(key, *value);
}

// A present but empty list is written as [] and reads back as present; only an absent one loses
// its key.
void putOptional(QJsonObject& object, const QString& key, const std::optional<QStringList>& value) {
    if (value)
        object.insert(key, QJsonArray::fromStringList(*value));
}

} // namespace cadrel::core::JsonCoding
