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

    // Closes the server side of accepted connections: the one from `peerPort`, or all of them.
    static void shutdownConnections(int serverPort, std::optional<int> peerPort);

private:
    mutable std::mutex logMutex_;
    QList<FakeRequest> log_;
    FakeFaultPlan faults_;
    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    bool stopping_ = false;
};

} // namespace cadrel::test
