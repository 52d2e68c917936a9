#pragma once

#include "core/sync/EngineClock.h"

#include <chrono>
#include <optional>

namespace cadrel::test {

// The engine's clocks as a test sets them: the wall clock stepped forward or back by any amount at
// any moment, the time since boot the machine's own or held where it is until the test moves it
// on (so a wait on it ends when the test says, however slowly the machine runs), and the boot
// optionally another one.
class SteppedClock final : public core::EngineClock {
public:
    void step(std::chrono::milliseconds by) { m_offset += by; }
    void setOffset(std::chrono::milliseconds offset) { m_offset = offset; }
    std::chrono::milliseconds offset() const { return m_offset; }
    // As after a reboot of the machine: another boot, its own time since boot.
    void reboot(const QString& boot) { m_boot = boot; }
    void holdTimeSinceBoot() { m_heldSinceBoot = sinceBoot(); }
    void moveTimeSinceBootOn(std::chrono::milliseconds by) {
        if (m_heldSinceBoot)
            *m_heldSinceBoot += by;
    }

    QDateTime wallTime() const override {
        return core::EngineClock::system().wallTime().addMSecs(m_offset.count());
    }
    std::chrono::milliseconds sinceBoot() const override {
        return m_heldSinceBoot ? *m_heldSinceBoot : core::EngineClock::system().sinceBoot();
    }
    QString boot() const override { return m_boot ? *m_boot : core::EngineClock::system().boot(); }

private:
    std::chrono::milliseconds m_offset{0};
    std::optional<QString> m_boot;
    std::optional<std::chrono::milliseconds> m_heldSinceBoot;
};

} // namespace cadrel::test
