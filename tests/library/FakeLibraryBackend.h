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

    bool isPulling() const override { return pulling; }
    std::optional<QString> lastError() const override { return error; }
    void requestPull() override { ++pulls; }
    void requestDrain() override { ++drains; }
    void trackCopy(qint64 promptId) override { copies.append(promptId); }
    QCoro::Task<std::optional<QList<core::Prompt>>> collectionPrompts(qint64 collectionId) override;
    QCoro::Task<std::optional<core::Prompt>> createPrompt(QJsonObject payload) override;
    QCoro::Task<> signOut() override;

    void setSyncState(bool isPulling, std::optional<QString> lastError) {
        pulling = isPulling;
        error = std::move(lastError);
        emit syncStateChanged();
    }

    // A decoded service record with the given id and title.
    static core::Prompt record(qint64 id, const QString& title);

    bool pulling = false;
    std::optional<QString> error;
    int pulls = 0;
    int drains = 0;
    int signOuts = 0;
    QList<qint64> copies;
    QList<qint64> collectionFetches;
    QList<QJsonObject> created;
    // Answers of the service calls; absent means the call fails.
    std::optional<QList<core::Prompt>> members;
    std::optional<core::Prompt> createdRecord;
};

} // namespace cadrel::test
