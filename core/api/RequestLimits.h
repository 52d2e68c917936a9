#pragma once

#include <QtGlobal>

#include <chrono>

namespace cadrel::core {

// What one request to the service may take. A transfer that keeps trickling resets the idle
// time-out forever, so the deadline bounds the whole exchange; the size cap keeps a broken or
// hostile answer from filling memory. Answers of offThreadDecodeBytes or more are decoded on a
// worker thread, so a large page never freezes the window.
struct RequestLimits {
    std::chrono::milliseconds idleTimeout{60'000};
    std::chrono::milliseconds deadline{180'000};
    qint64 maxAnswerBytes = 32LL * 1024 * 1024;
    qint64 offThreadDecodeBytes = 1024 * 1024;
};

} // namespace cadrel::core
