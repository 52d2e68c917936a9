/*
 * Converts JSON values to and from text through QJsonDocument, whose byte form is UTF-8, so
 * QString text is converted on the way in and out. The readers check both the parse error and the
 * top-level kind. A malformed list or object therefore looks the same to the caller as an empty
 * one, while readValue() reports failure apart, as nullopt.
 */
#include "core/store/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace cadrel::core::JsonText {

QString writeStringArray(const QStringList& strings) {
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(strings)).toJson(QJsonDocument::Compact));
}

QStringList readStringArray(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return {};
    QStringList strings;
    const QJsonArray array = doc.array();
    strings.reserve(array.size());
    for (const QJsonValue& value : array) {
        if (!value.isString())
            return {};
        strings << value.toString();
    }
    return strings;
}

QString writeObject(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject readObject(const QString& text) {
    return readObject(text.toUtf8());
}

QJsonObject readObject(const QByteArray& utf8) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    return doc.object();
}

QString writeValue(const QJsonValue& value) {
    // QJsonDocument holds only arrays and objects: write a one-element array and unwrap it.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Cuts the added brackets, one byte at each end: [true] is 6 bytes, so mid(1, 4) leaves true.
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

std::optional<QJsonValue> readValue(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &error);
    // The size check refuses text that parses only thanks to the added brackets: empty text
    // becomes [] with 0 elements, and 1,2 becomes [1,2] with 2.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().first();
}

} // namespace cadrel::core::JsonText
