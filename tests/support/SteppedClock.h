#pragma once

#include "core/sync/EngineClock.h"

#include <chrono>
#include <optional>

namespace cadrel::test {

// The engine's clocks as a test sets them: the wall clock stepped forward or back by any amount at
// any moment, the time since boot honest (the machine's own), and the boot optionally another one.
class SteppedClock final : public core::EngineClock {
public:
    void step(std::chrono::milliseconds by) { m_offset += by; }
    void setOffset(std::chrono::milliseconds offset) { m_offset = offset; }
    std::chrono::milliseconds offset() const { return m_offset; }
    // As after a reboot of the machine: another boot, its own time since boot.
    void reboot(const QString& boot) { m_boot = boot; }

    QDateTime wallTime() const override {
        return core::EngineClock::system().wallTime().addMSecs(m_offset.count());
    }
    std::chrono::milliseconds sinceBoot() const override { return core::EngineClock::system().sinceBoot(); }
    QString boot() const override { return m_boot ? *m_boot : core::EngineClock::system().boot(); }

private:
    std::chrono::milliseconds m_offset{0};
    std::optional<QString> m_boot;
};

} // namespace cadrel::test
