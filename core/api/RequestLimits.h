#pragma once

#include "core/models/ContentLimits.h"

#include <QtGlobal>

#include <chrono>

namespace cadrel::core {

// What one request to the service may take. A transfer that keeps trickling resets the idle
// time-out forever, so the deadline bounds the whole exchange; the size caps keep a broken or
// hostile answer from filling memory: an answer holding many records (a page, a list) takes at most
// maxAnswerBytes, one holding a single prompt or version at most maxRecordAnswerBytes, enough for the
// largest prompt the application lets anyone create. Answers of offThreadDecodeBytes or more are
// decoded on a worker thread, so a large page never freezes the window.
struct RequestLimits {
    std::chrono::milliseconds idleTimeout{60'000};
    std::chrono::milliseconds deadline{180'000};
    qint64 maxAnswerBytes = ContentLimits::pageJsonBytes;
    qint64 offThreadDecodeBytes = 1024 * 1024;
    qint64 maxRecordAnswerBytes = ContentLimits::promptRecordJsonBytes;
};

} // namespace cadrel::core
