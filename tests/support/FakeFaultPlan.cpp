/*
 * Decides which fault each request gets. Tests queue a number of faults or set seeded random ones,
 * and next() takes one request's share. A queued delay can join one queued drop, stream or answer;
 * random faults apply only when nothing queued took effect. The public methods lock mutex_, while
 * randomFault() relies on next() already holding it.
 */
#include "tests/support/FakeFaultPlan.h"

#include <algorithm>

namespace cadrel::test {

void FakeFaultPlan::answerNext(int count, int status, const QByteArray& body,
                               const QList<QPair<QByteArray, QByteArray>>& headers) {
    std::lock_guard lock(mutex_);
    failCount_ = count;
    failStatus_ = status;
    failBody_ = body;
    failHeaders_ = headers;
}

void FakeFaultPlan::delayNext(int count, std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delayCount_ = count;
    delay_ = delay;
}

void FakeFaultPlan::dropNext(int count) {
    std::lock_guard lock(mutex_);
    dropCount_ = count;
}

void FakeFaultPlan::streamNext(int count, qint64 bytes, qint64 chunk, std::chrono::milliseconds interval) {
    std::lock_guard lock(mutex_);
    streamCount_ = count;
    streamBytes_ = bytes;
    // A chunk size of zero or less becomes 1, so each chunk has at least one byte.
    streamChunk_ = std::max<qint64>(chunk, 1);
    streamInterval_ = interval;
}

void FakeFaultPlan::setRandom(const FakeRandomFaults& faults) {
    std::lock_guard lock(mutex_);
    random_ = faults;
    // Reseeding restarts the sequence, so equal settings replay the same faults, and the count
    // towards maxFaults starts again.
    engine_.seed(faults.seed);
    randomFaults_ = 0;
}

// Counts from the next request: 1 holds that one, and 0 or less cancels a pending hold.
void FakeFaultPlan::holdRequest(int ordinal) {
    std::lock_guard lock(mutex_);
    holdIn_ = std::max(ordinal, 0);
}

// Stops pending and random faults but keeps the totals of those already injected.
void FakeFaultPlan::clear() {
    std::lock_guard lock(mutex_);
    failCount_ = delayCount_ = dropCount_ = streamCount_ = holdIn_ = 0;
    random_.reset();
}

int FakeFaultPlan::faultsInjected() const {
    std::lock_guard lock(mutex_);
    return injected_;
}

FakeFaultCounts FakeFaultPlan::faultCounts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

FakeFault FakeFaultPlan::next() {
    std::lock_guard lock(mutex_);
    FakeFault fault;
    if (delayCount_ > 0) {
        --delayCount_;
        fault.delay = delay_;
    }
    // Only the first match is used up: with one drop and one stream queued, the first request
    // drops and the second streams.
    if (dropCount_ > 0) {
        --dropCount_;
        fault.drop = true;
    } else if (streamCount_ > 0) {
        --streamCount_;
        fault.streamBytes = streamBytes_;
        fault.streamChunk = streamChunk_;
        fault.streamInterval = streamInterval_;
    } else if (failCount_ > 0) {
        --failCount_;
        fault.status = failStatus_;
        fault.body = failBody_;
        fault.headers = failHeaders_;
    }
    const bool queued = fault.drop || fault.status || fault.streamBytes > 0 || fault.delay.count() > 0;
    if (!queued && random_)
        fault = randomFault();
    if (fault.drop || fault.status || fault.streamBytes > 0 || fault.delay.count() > 0)
        ++injected_;
    // A delayed drop adds one to both delays and drops but only one to injected_.
    counts_.errors += fault.status ? 1 : 0;
    counts_.drops += fault.drop ? 1 : 0;
    counts_.delays += fault.delay.count() > 0 ? 1 : 0;
    counts_.streams += fault.streamBytes > 0 ? 1 : 0;
    fault.hold = holdIn_ > 0 && --holdIn_ == 0;
    return fault;
}

// Draws the same number of values for every request, so the outcome of request n depends only on
// the seed and n, not on what earlier requests drew.
FakeFault FakeFaultPlan::randomFault() {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double kind = unit(engine_);
    const double delayRoll = unit(engine_);
    const double delayFraction = unit(engine_);
    const std::uint64_t statusPick = engine_();

    FakeFault fault;
    const FakeRandomFaults& r = *random_;
    // Checked after the draws, so reaching the limit does not shift the sequence.
    if (randomFaults_ >= r.maxFaults)
        return fault;
    // With dropRate 0.1 and errorRate 0.2, a kind of 0.05 drops, 0.25 gives an error, and 0.6
    // leaves the choice to the delay roll.
    if (kind < r.dropRate) {
        fault.drop = true;
    } else if (kind < r.dropRate + r.errorRate) {
        static constexpr int statuses[] = {500, 502, 503};
        fault.status = statuses[statusPick % 3];
    } else if (delayRoll < r.delayRate) {
        fault.delay = std::chrono::milliseconds(
            static_cast<long long>(delayFraction * static_cast<double>(r.maxDelay.count())));
        if (fault.delay.count() == 0)
            fault.delay = std::chrono::milliseconds(1);
    }
    if (fault.drop || fault.status || fault.delay.count() > 0)
        ++randomFaults_;
    return fault;
}

} // namespace cadrel::test
