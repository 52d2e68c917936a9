#pragma once

#include "app/library/LibraryBackend.h"

#include <QList>

namespace cadrel::test {

// A stand-in for the sync engine, client and session: counts what the window asks for and answers
// service calls after a short timer, so a test can close the window while a call is in flight.
class FakeLibraryBackend : public app::LibraryBackend {
    Q_OBJECT

public:
    using LibraryBackend::LibraryBackend;

    // Stands in for the service's copy report (wired to the fixture's prompt copier).
    void trackCopy(qint64 promptId) { copies.append(promptId); }
    QCoro::Task<std::optional<QList<core::Prompt>>> collectionPrompts(qint64 collectionId) override;
    // Answers createdRecord (stored as the real create stores it), or fails.
    QCoro::Task<core::OnlineCreate::Result> createPrompt(core::LocalWrites& writes,
                                                         QJsonObject payload) override;
    QCoro::Task<> signOut() override;

    // A decoded service record with the given id and title.
    static core::Prompt record(qint64 id, const QString& title);

    int signOuts = 0;
    // Service calls still waiting for their timer.
    int callsInFlight = 0;
    QList<qint64> copies;
    QList<qint64> collectionFetches;
    QList<QJsonObject> created;
    // Answers of the service calls; absent means the call fails.
    std::optional<QList<core::Prompt>> members;
    std::optional<core::Prompt> createdRecord;
};

} // namespace cadrel::test
