/*
 * Reads the machine's clocks through one stateless object shared by the whole process; only the
 * boot id is kept, read once from the kernel.
 */
#include "core/sync/EngineClock.h"

#include <QFile>

#include <ctime>

namespace cadrel::core {

namespace {

class SystemClock final : public EngineClock {
public:
    QDateTime wallTime() const override { return QDateTime::currentDateTimeUtc(); }

    std::chrono::milliseconds sinceBoot() const override {
        timespec now{};
        // CLOCK_BOOTTIME counts time spent suspended; the steady clock, used only if that call
        // fails, does not on Linux.
        if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
        return std::chrono::milliseconds(qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000);
    }

    QString boot() const override {
        static const QString boot = [] {
            QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
            // A failed open yields an empty id, and that result is kept too until the process
            // ends.
            if (!file.open(QIODevice::ReadOnly))
                return QString();
            return QString::fromLatin1(file.readAll().trimmed());
        }();
        return boot;
    }
};

} // namespace

const EngineClock& EngineClock::system() {
    static const SystemClock clock;
    return clock;
}

} // namespace cadrel::core
