/*
 * Turns fixed, shifted or system time into strictly increasing UTC millisecond stamps, and writes
 * and reads them as ISO text.
 */
#include "tests/support/FakeClock.h"

namespace cadrel::test {

QDateTime FakeClock::tick() {
    QDateTime now = fixed_ ? *fixed_ : QDateTime::currentDateTimeUtc().addMSecs(offset_);
    now = QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch(), Qt::UTC);
    // With the time fixed at 10.000 s, three calls give 10.000, 10.001 and 10.002.
    if (last_.isValid() && now <= last_)
        now = last_.addMSecs(1);
    last_ = now;
    return now;
}

QString FakeClock::recordStamp(const QDateTime& time) {
    return time.toUTC().toString("yyyy-MM-ddTHH:mm:ss.zzz") + "Z";
}

QString FakeClock::feedStamp(const QDateTime& time) {
    return time.toUTC().toString("yyyy-MM-ddTHH:mm:ss.zzz") + "+00:00";
}

std::optional<QDateTime> FakeClock::parse(const QString& text) {
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toUTC();
}

} // namespace cadrel::test
