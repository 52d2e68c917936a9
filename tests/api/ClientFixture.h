/*
 * Gives API tests a client wired to a test server and ways to look at how its tasks end.
 * ClientFixture keeps the client together with a view of its token store and of the posted
 * notifications. failureOf() runs a task and turns its exception into a value; apiErrorOf() and
 * isFailure() sort such failures by type, so a test can compare them without try blocks of its
 * own.
 */
#pragma once

#include "core/api/APIClient.h"
#include "core/api/APIError.h"
#include "core/api/AuthResponse.h"
#include "core/api/DecodingError.h"
#include "core/api/GoogleStartResponse.h"
#include "core/api/NotificationCenter.h"
#include "core/api/PromptCounts.h"
#include "core/api/PromptsParams.h"
#include "core/api/ShareContext.h"
#include "core/api/TransportError.h"
#include "core/models/Prompt.h"
#include "core/models/PromptCollection.h"
#include "core/models/PromptVersion.h"
#include "core/models/SharedCollectionResponse.h"
#include "core/models/SharedPromptMetadata.h"
#include "core/models/Stitch.h"
#include "core/models/StitchSummary.h"
#include "core/models/SyncDelta.h"
#include "core/models/Template.h"
#include "core/models/User.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/MemoryTokenStore.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace cadrel::test {

// The platform "macos" given here is the value that bodies such as forgotPassword's are expected
// to carry.
inline core::APIClientConfig testConfig(const QUrl& baseURL) {
    return {baseURL, QStringLiteral("macos"), QStringLiteral("CadrelMac/1.2.3 (build 9; Linux 6.1)"),
            QStringLiteral("1.2.3")};
}

// A client against `baseURL` whose token lives in a MemoryTokenStore the test can inspect.
struct ClientFixture {
    explicit ClientFixture(const QUrl& baseURL, std::optional<QString> token = std::nullopt) {
        auto memory = std::make_unique<MemoryTokenStore>(std::move(token));
        // Taken before the store moves into the client, which is handed its ownership; the pointer
        // is for use while the client lives.
        store = memory.get();
        client = std::make_unique<core::APIClient>(testConfig(baseURL), &network, std::move(memory));
    }

    int expiryNotifications() const {
        int count = 0;
        for (const QList<QVariant>& args : posted)
            count += args.at(0).toString() == core::Notifications::authSessionExpired ? 1 : 0;
        return count;
    }

    // Declared before the client, which is given its address, so it is destroyed after it.
    QNetworkAccessManager network;
    MemoryTokenStore* store = nullptr;
    std::unique_ptr<core::APIClient> client;
    // Listens to the shared center from the moment the fixture is built; what earlier tests posted
    // is not counted.
    QSignalSpy posted{&core::NotificationCenter::instance(), &core::NotificationCenter::posted};
};

// Runs a task to completion and returns the exception it ended with (null when it succeeded).
template <class T> std::exception_ptr failureOf(QCoro::Task<T>&& task) {
    try {
        awaitTask(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The APIError a task failed with; fails the test when it succeeded or failed otherwise.
template <class T> std::optional<core::APIError> apiErrorOf(QCoro::Task<T>&& task) {
    const std::exception_ptr failure = failureOf(std::move(task));
    // nullopt stands for success as well as for a failure of another type; failureOf() tells the
    // two apart.
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const core::APIError& error) {
        return error;
    } catch (...) {
        return std::nullopt;
    }
}

template <class E> bool isFailure(const std::exception_ptr& failure) {
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace cadrel::test
