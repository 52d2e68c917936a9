/*
 * Parses answer bodies in layers: json() yields one value, object() narrows it to an object, and
 * booleanMap() checks that object's values.
 */
#include "core/api/ResponseDecoding.h"

#include <QJsonArray>

namespace cadrel::core::ResponseDecoding {

QJsonValue json(const QByteArray& body) {
    if (body.isEmpty())
        throw DecodingError(QStringLiteral("the answer is empty"));
    // Wrapping lets a top-level scalar parse too; records then reject it by kind.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
    // The size check catches what the brackets would let through: a body of 1,2 becomes [1,2] with
    // two elements, and one of blanks becomes [] with none.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        throw DecodingError(QStringLiteral("the answer is not valid JSON"));
    return document.array().first();
}

QJsonObject object(const QByteArray& body) {
    // Tested before json() is called, which throws on an empty body.
    if (body.isEmpty())
        return {};
    const QJsonValue value = json(body);
    if (!value.isObject())
        throw DecodingError(QStringLiteral("expected an object"));
    return value.toObject();
}

QMap<QString, bool> booleanMap(const QByteArray& body) {
    QMap<QString, bool> map;
    const QJsonObject values = object(body);
    for (auto it = values.begin(); it != values.end(); ++it) {
        // Without this check toBool() would quietly turn a value of another kind into false.
        if (!it.value().isBool())
            throw DecodingError(QStringLiteral("%1: expected a boolean").arg(it.key()));
        map.insert(it.key(), it.value().toBool());
    }
    return map;
}

} // namespace cadrel::core::ResponseDecoding
