#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::core::OptionalFields {

// Strict readers of an answer's optional members: a missing or null key leaves the field absent;
// a key of the wrong type sets `ok` to false. Unknown keys are never looked at.
std::optional<QString> string(const QJsonObject& json, const char* key, bool& ok);
std::optional<bool> boolean(const QJsonObject& json, const char* key, bool& ok);
std::optional<double> number(const QJsonObject& json, const char* key, bool& ok);
// A number without a fractional part.
std::optional<qint64> integer(const QJsonObject& json, const char* key, bool& ok);
// A list whose every element is a string.
std::optional<QStringList> strings(const QJsonObject& json, const char* key, bool& ok);

// Writers that leave an absent field out.
void put(QJsonObject& json, const char* key, const std::optional<QString>& value);
void put(QJsonObject& json, const char* key, const std::optional<bool>& value);
void put(QJsonObject& json, const char* key, const std::optional<double>& value);
void put(QJsonObject& json, const char* key, const std::optional<qint64>& value);
void put(QJsonObject& json, const char* key, const std::optional<QStringList>& value);

} // namespace cadrel::core::OptionalFields
