#pragma once

#include "core/api/DecodingError.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QList>
#include <QMap>
#include <QString>

namespace cadrel::core::ResponseDecoding {

// Decoding of the body of a 2xx answer; every failure throws DecodingError.

QJsonValue json(const QByteArray& body);

// An object of JSON values; an empty body is an empty object.
QJsonObject object(const QByteArray& body);

// An object whose every value is a boolean; an empty body is an empty map.
QMap<QString, bool> booleanMap(const QByteArray& body);

template <class T> T record(const QByteArray& body) {
    QString error;
    std::optional<T> value = T::fromJson(json(body), &error);
    if (!value)
        throw DecodingError(error);
    return std::move(*value);
}

template <class T> QList<T> recordList(const QByteArray& body) {
    const QJsonValue value = json(body);
    if (!value.isArray())
        throw DecodingError(QStringLiteral("expected a list"));
    QList<T> list;
    for (const QJsonValue& element : value.toArray()) {
        QString error;
        std::optional<T> item = T::fromJson(element, &error);
        if (!item)
            throw DecodingError(QStringLiteral("[%1]: %2").arg(list.size()).arg(error));
        list.append(std::move(*item));
    }
    return list;
}

} // namespace cadrel::core::ResponseDecoding
