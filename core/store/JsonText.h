#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// The JSON text kept in entity attributes (tag lists, operation payloads). Writing is compact;
// reading never fails: unreadable text reads as empty.
namespace cadrel::core::JsonText {

QString writeStringArray(const QStringList& strings);
// The whole list is dropped when any element is not a string.
QStringList readStringArray(const QString& text);

QString writeObject(const QJsonObject& object);
QJsonObject readObject(const QString& text);
QJsonObject readObject(const QByteArray& utf8);

// Any JSON value, a bare string, number, boolean or null included.
QString writeValue(const QJsonValue& value);
std::optional<QJsonValue> readValue(const QString& text);

} // namespace cadrel::core::JsonText
