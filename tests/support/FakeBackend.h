#pragma once

#include "tests/support/FakeAccounts.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeLibrary.h"
#include "tests/support/FakeTraffic.h"

#include <QString>

#include <mutex>

namespace cadrel::test {

// The fake service's whole state: accounts and library behind `mutex`, traffic with its own locks.
struct FakeBackend {
    FakeTraffic traffic;
    int port = 0;
    std::mutex mutex;
    FakeClock clock;
    FakeAccounts accounts{clock};
    FakeLibrary library{clock};
    QString baseUrl;
};

} // namespace cadrel::test
