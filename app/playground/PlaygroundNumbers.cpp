#include "app/playground/PlaygroundNumbers.h"

#include <cmath>
#include <limits>

namespace cadrel::app::PlaygroundNumbers {

qint64 toInteger(double value) {
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; every double below it converts safely.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value < -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(value));
}

} // namespace cadrel::app::PlaygroundNumbers
