#pragma once

#include "tests/support/FakeFaultPlan.h"
#include "tests/support/FakeRequest.h"

#include <QList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace cadrel::test {

// What reaches the fake service: the log of received requests and the faults to inject into them.
// Thread-safe and independent of the state lock, so a delayed request never blocks the others.
class FakeTraffic {
public:
    void record(const FakeRequest& request);
    QList<FakeRequest> requests() const;
    int count() const;
    void clear();

    FakeFaultPlan& faults() { return faults_; }

    // Sleeps for `delay`, or less when the service stops meanwhile.
    void wait(std::chrono::milliseconds delay);
    void stop();
    // Waits are whole again after the service listens anew.
    void resume();

    // A held request waits here until release() says whether it goes on (true) or is dropped
    // unanswered; stopping the service drops it.
    bool hold();
    bool isHolding() const;
    void release(bool proceed);
    // A service's own time-out: a request held this long goes on by itself (none: held until
    // released).
    void setHoldLimit(std::optional<std::chrono::milliseconds> limit);

    // Requests whose handler is still running (a held or delayed one included); each handler
    // counts itself in and out with a Handling guard.
    int inProgress() const;
    class Handling {
    public:
        explicit Handling(FakeTraffic& traffic);
        ~Handling();
        Handling(const Handling&) = delete;
        Handling& operator=(const Handling&) = delete;

    private:
        FakeTraffic& traffic_;
    };

    // Closes the server side of accepted connections: the one from `peerPort`, or all of them.
    static void shutdownConnections(int serverPort, std::optional<int> peerPort);

    // The fakes keep an idle connection open this long (longer than any test runs), with this
    // many worker threads, each idle connection holding one.
    static constexpr int idleConnectionSeconds = 900;
    static constexpr size_t workerThreads = 32;

private:
    mutable std::mutex logMutex_;
    QList<FakeRequest> log_;
    FakeFaultPlan faults_;
    mutable std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    bool stopping_ = false;
    bool holding_ = false;
    std::optional<bool> released_;
    std::optional<std::chrono::milliseconds> holdLimit_;
    int inProgress_ = 0;
};

} // namespace cadrel::test
