#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>

namespace cadrel::core {

// The sync engine's view of time. Decisions about sends that may still be under way at the
// service are measured on the time since this boot of the machine began (suspend included), which
// no clock setting moves; the wall clock is only written for people to read.
class EngineClock {
public:
    virtual ~EngineClock() = default;

    // This machine's wall clock, in UTC. It may be set forward or back at any moment.
    virtual QDateTime wallTime() const = 0;
    // Time since this boot began: it never goes back and counts a suspended machine too.
    virtual std::chrono::milliseconds sinceBoot() const = 0;
    // Which boot sinceBoot() belongs to ("" when it cannot be told).
    virtual QString boot() const = 0;

    // The machine's own clocks.
    static const EngineClock& system();
};

} // namespace cadrel::core
