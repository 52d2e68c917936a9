#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace cadrel::core::JsonFragments {

// Parses one JSON value, a bare string, number, boolean or null at the top included. Absent when
// the text is not exactly one JSON value.
std::optional<QJsonValue> parse(const QByteArray& utf8);
// The value of a hexadecimal digit, or -1.
int hexDigit(QChar c);
// The blanks JSON allows between tokens: space, tab, line feed, carriage return.
bool isBlank(QChar c);

// A text that is exactly one JSON string (blanks around it allowed), decoded straight from it:
// no UTF-8 copy or parsed tree is made on the way, so a long stored text costs only its decoded
// form. Absent when the text is anything else, or a string with a lone surrogate, which parse()
// reads with replacement characters.
std::optional<QString> parseString(QStringView json);
// A text that is exactly one JSON array of strings, each decoded as parseString() does and handed to
// `each` in order with where it is written in `json` (between its quotes; `each` answers whether to
// go on). False, after any strings already handed over, when the text is anything else or `each`
// stops.
bool parseStringArray(QStringView json,
                      const std::function<bool(QString text, qsizetype start, qsizetype length)>& each);

// Multi-line, two-space indented JSON with object keys in ascending order. Scalars are written as
// their JSON text; empty containers as "{}" and "[]". No trailing line break.
QString writePretty(const QJsonValue& value);

// One scalar or container on one line, as JSON text.
QString writeCompact(const QJsonValue& value);

} // namespace cadrel::core::JsonFragments
