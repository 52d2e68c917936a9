#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>

namespace cadrel::test {

// Rates (0..1) of a seeded random fault mode. The same seed gives the same faults for the same
// sequence of requests. `maxFaults` bounds how many requests are disturbed in total.
struct FakeRandomFaults {
    std::uint64_t seed = 1;
    double errorRate = 0.0; // answer 500, 502 or 503 instead of the endpoint
    double dropRate = 0.0;  // close the connection without an answer
    double delayRate = 0.0; // wait before answering normally
    std::chrono::milliseconds maxDelay{200};
    int maxFaults = 50;
};

// How many requests each kind of fault touched (a delayed error counts as both).
struct FakeFaultCounts {
    int errors = 0; // answered with an injected status
    int drops = 0;
    int delays = 0;
    int streams = 0;
};

// What the fake does to one incoming request before routing it.
struct FakeFault {
    std::chrono::milliseconds delay{0};
    bool drop = false;
    std::optional<int> status;
    QByteArray body; // sent as application/json with `status`; may be empty
    QList<QPair<QByteArray, QByteArray>> headers;
    // Answer 200 with a chunked body of this many bytes (a feed page padded with spaces), sent in
    // pieces of `streamChunk` bytes with `streamInterval` between them: a trickle or a flood.
    qint64 streamBytes = 0;
    qint64 streamChunk = 1;
    std::chrono::milliseconds streamInterval{0};
    // Keep the request waiting until the test lets it go on or drops it (FakeTraffic::hold).
    bool hold = false;
};

// The queued and random faults; thread-safe, consulted once per received request.
class FakeFaultPlan {
public:
    void answerNext(int count, int status, const QByteArray& body,
                    const QList<QPair<QByteArray, QByteArray>>& headers);
    void delayNext(int count, std::chrono::milliseconds delay);
    void dropNext(int count);
    void streamNext(int count, qint64 bytes, qint64 chunk, std::chrono::milliseconds interval);
    void setRandom(const FakeRandomFaults& faults);
    // Holds the `ordinal`-th request from now (1 is the next one); other faults still apply to it.
    void holdRequest(int ordinal);
    void clear();

    FakeFault next();
    int faultsInjected() const;
    FakeFaultCounts faultCounts() const;

private:
    FakeFault randomFault();

    mutable std::mutex mutex_;
    int failCount_ = 0;
    int failStatus_ = 500;
    QByteArray failBody_;
    QList<QPair<QByteArray, QByteArray>> failHeaders_;
    int delayCount_ = 0;
    std::chrono::milliseconds delay_{0};
    int dropCount_ = 0;
    int streamCount_ = 0;
    qint64 streamBytes_ = 0;
    qint64 streamChunk_ = 1;
    std::chrono::milliseconds streamInterval_{0};
    int holdIn_ = 0;
    std::optional<FakeRandomFaults> random_;
    std::mt19937_64 engine_;
    int randomFaults_ = 0;
    int injected_ = 0;
    FakeFaultCounts counts_;
};

} // namespace cadrel::test
