#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace cadrel::core {

// The kind of sample output a prompt produces. Raw values travel to the service and the store.
enum class OutputType { text, markdown, json, code, image, links, grokimagine, mixed };

namespace OutputTypes {

const QList<OutputType>& allCases();

// Exact, case-sensitive match of the raw value; anything else is absent.
std::optional<OutputType> fromRawValue(const QString& raw);

QString rawValue(OutputType type);
inline QString id(OutputType type) {
    return rawValue(type);
}
QString label(OutputType type);
QString emoji(OutputType type);
QString sfSymbol(OutputType type);

// Strict JSON decoding: a JSON string equal to a raw value, nothing else.
std::optional<OutputType> decode(const QJsonValue& value);
inline QJsonValue encode(OutputType type) {
    return rawValue(type);
}

} // namespace OutputTypes
} // namespace cadrel::core
