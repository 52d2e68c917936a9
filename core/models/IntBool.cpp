/*
 * Turns a flag into a bool, leaving numbers to JsonCoding::integer, so 2 is true but 0.5 false.
 */
#include "core/models/IntBool.h"

#include "core/models/JsonCoding.h"

namespace cadrel::core {

IntBool IntBool::fromJson(const QJsonValue& value) {
    if (value.isBool())
        return {value.toBool()};
    if (const std::optional<qint64> n = JsonCoding::integer(value))
        return {*n != 0};
    return {false};
}

} // namespace cadrel::core
