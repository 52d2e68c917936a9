#pragma once

#include <QJsonValue>

namespace cadrel::core {

// A flag the service may send as a boolean or as an integer (non-zero is true). Anything else,
// null and missing included, reads as false; decoding never fails. Never encoded.
struct IntBool {
    bool value = false;

    static IntBool fromJson(const QJsonValue& value);
};

} // namespace cadrel::core
