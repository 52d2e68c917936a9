/*
 * Plays the service for library window tests: each call logs its request, waits 20 ms on a timer
 * and then answers from fields the test filled in beforehand. The in-flight count is raised only
 * around that wait.
 */
#include "FakeLibraryBackend.h"

#include "core/sync/LocalWrites.h"
#include "core/sync/ServiceRecords.h"
#include "tests/support/JsonFixture.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace cadrel::test {

using namespace std::chrono_literals;

QCoro::Task<std::optional<QList<core::Prompt>>> FakeLibraryBackend::collectionPrompts(qint64 collectionId) {
    collectionFetches.append(collectionId);
    // Copied before the wait, so changing members during the 20 ms affects later calls, not this
    // one.
    const auto answer = members;
    ++callsInFlight;
    co_await QCoro::sleepFor(20ms);
    --callsInFlight;
    co_return answer;
}

QCoro::Task<core::OnlineCreate::Result> FakeLibraryBackend::createPrompt(core::LocalWrites& writes,
                                                                         QJsonObject payload) {
    created.append(payload);
    const auto answer = createdRecord;
    ++callsInFlight;
    co_await QCoro::sleepFor(20ms);
    --callsInFlight;
    core::OnlineCreate::Result result;
    if (answer) {
        result.kind = core::OnlineCreate::Result::Kind::created;
        result.record = answer;
        // Runs after the wait, so writes and its store must outlive the timer. Without a
        // createdRecord nothing is stored and the result stays default-constructed.
        core::ServiceRecords(writes.store()).storeCreated(*answer);
    }
    co_return result;
}

QCoro::Task<> FakeLibraryBackend::signOut() {
    ++signOuts;
    co_return;
}

core::Prompt FakeLibraryBackend::record(qint64 id, const QString& title) {
    QJsonObject o = json(R"({"title":"","createdAt":"2026-01-02T03:04:05Z","prompt":"text"})").toObject();
    o.insert("id", id);
    o.insert("title", title);
    return *core::Prompt::fromJson(o);
}

} // namespace cadrel::test
