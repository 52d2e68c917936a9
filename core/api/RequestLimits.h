#pragma once

#include <QtGlobal>

#include <chrono>

namespace cadrel::core {

// What one request to the service may take. A transfer that keeps trickling resets the idle
// time-out forever, so the deadline bounds the whole exchange; the size cap keeps a broken or
// hostile answer from filling memory.
struct RequestLimits {
    std::chrono::milliseconds idleTimeout{60'000};
    std::chrono::milliseconds deadline{180'000};
    qint64 maxAnswerBytes = 32LL * 1024 * 1024;
};

} // namespace cadrel::core
