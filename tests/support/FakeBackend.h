#pragma once

#include "tests/support/FakeAccounts.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeLibrary.h"
#include "tests/support/FakeTraffic.h"

#include <QString>

#include <QByteArray>

#include <map>
#include <mutex>
#include <string>
#include <utility>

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
    // Uploaded images by path ("/uploads/<user>/<name>"), served back as they came.
    std::map<std::string, std::pair<QByteArray, std::string>> uploads;
};

} // namespace cadrel::test
