#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace cadrel::test {

// The fake service's time source. Every stamp is strictly later than the one before (by at least
// a millisecond), so a stamp identifies a point in the change log without ambiguity.
class FakeClock {
public:
    // Stamps follow the given time instead of the system clock (still strictly increasing).
    void setNow(const QDateTime& now) { fixed_ = now.toUTC(); }
    void useSystemTime() { fixed_.reset(); }
    // The service's clock runs this far from the system clock (negative: behind it), as a service
    // whose clock differs from the client's does. Stamps stay strictly increasing, so a shift back
    // after the first stamp only holds them until the shifted clock catches up: set it first.
    void setOffset(qint64 msecs) { offset_ = msecs; }

    QDateTime tick();
    QDateTime last() const { return last_; }

    // Record timestamps: "2026-12-12T18:40:00.123Z".
    static QString recordStamp(const QDateTime& time);
    // Feed positions use an explicit offset, as the service's database writes them:
    // "2026-12-12T18:40:00.123+00:00".
    static QString feedStamp(const QDateTime& time);
    static std::optional<QDateTime> parse(const QString& text);

private:
    std::optional<QDateTime> fixed_;
    qint64 offset_ = 0;
    QDateTime last_;
};

} // namespace cadrel::test
