#pragma once

#include <QtGlobal>

namespace cadrel::app::PlaygroundNumbers {

// A stored double as an integer, truncated toward zero and clamped to the 64-bit range; NaN gives
// 0. Odd stored values (a huge max-token setting, a clock far off) never reach undefined behaviour.
qint64 toInteger(double value);

} // namespace cadrel::app::PlaygroundNumbers
