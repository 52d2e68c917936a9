#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::core {

// Field readers shared by the record decoders. Each reader that can fail returns false and, when
// `error` is given, describes the key and the problem; a missing key and JSON null read the same.
namespace JsonCoding {

// True for a key that is missing or holds JSON null.
bool isAbsent(const QJsonValue& value);

// The value as a 64-bit integer when the JSON reader took it as one. Qt's reader keeps a number as
// an integer exactly when it is whole and fits in 64 bits (so 3.0 and 1e3 are integers too).
std::optional<qint64> integer(const QJsonValue& value);

// The value as a list of strings when it is a list whose every element is a string.
std::optional<QStringList> stringList(const QJsonValue& value);

bool fail(QString* error, const QString& key, const QString& problem);

// Requires `value` to be a JSON object; `what` names the record in the error.
bool object(const QJsonValue& value, QJsonObject& out, QString* error, const QString& what);

bool requiredInteger(const QJsonObject& object, const QString& key, qint64& out, QString* error);
bool requiredString(const QJsonObject& object, const QString& key, QString& out, QString* error);
bool requiredBool(const QJsonObject& object, const QString& key, bool& out, QString* error);
bool requiredStringList(const QJsonObject& object, const QString& key, QStringList& out, QString* error);

bool optionalInteger(const QJsonObject& object, const QString& key, std::optional<qint64>& out,
                     QString* error);
bool optionalString(const QJsonObject& object, const QString& key, std::optional<QString>& out,
                    QString* error);
bool optionalBool(const QJsonObject& object, const QString& key, std::optional<bool>& out, QString* error);
bool optionalStringList(const QJsonObject& object, const QString& key, std::optional<QStringList>& out,
                        QString* error);

// Tolerant readers: never fail, fall back to the given default.
qint64 tolerantInteger(const QJsonObject& object, const QString& key, qint64 fallback = 0);
std::optional<QStringList> tolerantStringList(const QJsonObject& object, const QString& key);

// Encoding helpers: an absent optional is left out, never written as null.
void putOptional(QJsonObject& object, const QString& key, const std::optional<QString>& value);
void putOptional(QJsonObject& object, const QString& key, const std::optional<qint64>& value);
void putOptional(QJsonObject& object, const QString& key, const std::optional<bool>& value);
void putOptional(QJsonObject& object, const QString& key, const std::optional<QStringList>& value);

} // namespace JsonCoding

// Decodes a JSON list of records; one element that fails fails the whole list, and the error names
// its index.
template <class T> std::optional<QList<T>> decodeList(const QJsonValue& value, QString* error = nullptr) {
    if (!value.isArray()) {
        if (error)
            *error = QStringLiteral("expected a list");
        return std::nullopt;
    }
    const QJsonArray array = value.toArray();
    QList<T> list;
    list.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString inner;
        std::optional<T> item = T::fromJson(array.at(i), &inner);
        if (!item) {
            if (error)
                *error = QStringLiteral("[%1]: %2").arg(i).arg(inner);
            return std::nullopt;
        }
        list.append(std::move(*item));
    }
    return list;
}

// Encodes records that have toJson() into a JSON list.
template <class T> QJsonArray encodeList(const QList<T>& list) {
    QJsonArray array;
    for (const T& item : list)
        array.append(item.toJson());
    return array;
}

} // namespace cadrel::core
