#include "core/store/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace cadrel::core::JsonText {

QString writeStringArray(const QStringList& strings) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(strings)).toJson(QJsonDocument::Compact));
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
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    return doc.object();
}

} // namespace cadrel::core::JsonText
