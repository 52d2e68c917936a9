#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace cadrel::core::JsonFragments {

// Parses one JSON value, a bare string, number, boolean or null at the top included. Absent when
// the text is not exactly one JSON value.
std::optional<QJsonValue> parse(const QByteArray& utf8);

// Multi-line, two-space indented JSON with object keys in ascending order. Scalars are written as
// their JSON text; empty containers as "{}" and "[]". No trailing line break.
QString writePretty(const QJsonValue& value);

// One scalar or container on one line, as JSON text.
QString writeCompact(const QJsonValue& value);

} // namespace cadrel::core::JsonFragments
