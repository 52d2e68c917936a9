#include "core/sync/OnlineCreate.h"

#include "core/api/APIClient.h"
#include "core/api/DecodingError.h"
#include "core/api/FailureMessage.h"
#include "core/store/LibraryStore.h"
#include "core/store/WriteOp.h"
#include "core/sync/BackgroundWriter.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/OutcomeClassifier.h"
#include "core/sync/ServiceRecords.h"
#include "core/sync/SyncEngine.h"
#include "core/sync/SyncLog.h"

#include <QDateTime>
#include <QScopeGuard>

#include <qcoro/qcorofuture.h>

namespace cadrel::core {
namespace {

bool owesCreate(LibraryStore& store) {
    return store.anyWriteOp([](const WriteOp& op) {
        return op.kind() == WriteOpKind::promptCreate &&
               (op.status() == WriteOpStatus::pending || op.status() == WriteOpStatus::inFlight);
    });
}

} // namespace

QString OnlineCreate::confirmingText() {
    return QStringLiteral(
        "Saved. The service hasn't confirmed it yet; it appears in your library once it has.");
}

QString OnlineCreate::queuedText() {
    return QStringLiteral("Saved. It appears in your library once earlier changes have reached the service.");
}

QString OnlineCreate::confirmedText() {
    return QStringLiteral("Saved. It is in your library.");
}

QCoro::Task<OnlineCreate::Result> OnlineCreate::run(APIClient& api, LocalWrites& writes, QJsonObject payload,
                                                    std::function<void()> alongside,
                                                    std::function<void()> takenBack) {
    const BackgroundWriter writer = writes.backgroundWriter();
    SyncEngine& sync = writes.sync();
    LibraryStore& store = writes.store();
    Result result;
    const auto refused = [&] {
        result.kind = writer.ended() ? Result::Kind::accountEnded : Result::Kind::failed;
        result.message = writes.lastError();
        return result;
    };
    // A running drain may be sending creates of the outbox: this one leaves after them.
    while (sync.isDraining())
        co_await sync.drainSettled();
    if (writer.ended()) {
        result.kind = Result::Kind::accountEnded;
        co_return result;
    }
    bool owed = false;
    try {
        owed = owesCreate(store);
    } catch (...) {
    }
    if (owed || !store.holdsOutbox()) {
        // Creates are owed still (offline, waiting out a lost answer): this one takes its place
        // behind them, so the drain's order holds. While another program sends this library's
        // outbox, it is queued for that program to send.
        const auto queued = std::make_shared<WriteOp>(QUuid::createUuid(), WriteOpKind::promptCreate,
                                                      std::nullopt, payload, std::nullopt);
        if (!writer.batch([&] {
                store.insert(queued);
                if (alongside)
                    alongside();
            }))
            co_return refused();
        result.kind = Result::Kind::queued;
        result.message = queuedText();
        result.op = queued->id();
        co_return result;
    }

    // No drain starts while the request is out: none of its creates is made between this one's
    // leaving and its answer.
    sync.holdDrains();
    auto release = qScopeGuard([&sync] {
        sync.releaseDrains();
        sync.requestDrain();
    });
    const WriteOpPtr op = writes.queueSendingCreate(writer, payload, alongside);
    if (!op)
        co_return refused();
    // As the drain's marks: on the disk before anything leaves, so no stop forgets a send.
    co_await store.committedToDisk();
    if (writer.ended()) {
        result.kind = Result::Kind::accountEnded;
        co_return result;
    }
    std::exception_ptr failure;
    try {
        result.record = co_await api.createPrompt(payload);
    } catch (...) {
        failure = std::current_exception();
    }
    if (result.record) {
        // The record and the operation's end in one transaction, through the asking account's
        // writer: once it ended the store is someone else's. A store that fails leaves the
        // operation in flight, checked by the drain (which adopts this record).
        const bool written = writer.record([&] {
            ServiceRecords(store).storeCreated(*result.record);
            store.deleteOp(op);
        });
        if (!written && writer.ended()) {
            result.kind = Result::Kind::accountEnded;
            co_return result;
        }
        if (!written) {
            // Made, but not in the library yet: as for an answer that cannot be read, the drain
            // adopts the service's copy, and the user is told it is coming, never offered a Save
            // that would make a second one.
            sync.sentWithoutAnswer(op->id(), true);
            result.kind = Result::Kind::confirming;
            result.op = op->id();
            result.message = confirmingText();
            result.detail = writes.lastError();
            result.record.reset();
            co_return result;
        }
        qCDebug(lcSync).noquote() << "online create" << op->id().toString() << "made prompt"
                                  << result.record->id;
        result.kind = Result::Kind::created;
        co_return result;
    }
    bool answered = false;
    try {
        std::rethrow_exception(failure);
    } catch (const DecodingError&) {
        answered = true;
    } catch (...) {
    }
    const OpOutcome outcome = OutcomeClassifier::classify(failure);
    if (answered || (outcome.kind == OpOutcome::Kind::retryLater && outcome.mayHaveArrived)) {
        // The service may have made it: the drain's own check settles it before it is ever sent
        // again, once the service's time-out from this send has passed (at once when it answered).
        qCDebug(lcSync).noquote() << "online create" << op->id().toString() << "left without an answer";
        sync.sentWithoutAnswer(op->id(), answered);
        result.kind = Result::Kind::confirming;
        result.op = op->id();
        result.message = confirmingText();
        co_return result;
    }
    // Refused, or it never reached the service: taken back out, the user may save it again.
    qCDebug(lcSync).noquote() << "online create" << op->id().toString() << "taken back";
    writer.record([&] {
        store.deleteOp(op);
        if (takenBack)
            takenBack();
    });
    // Out of reach: the footer reads offline (not "Synced") until the session finds the service
    // again.
    if (outcome.unreachable)
        sync.serviceUnreachable();
    result.kind = Result::Kind::failed;
    result.message = failureMessage(failure);
    result.detail = failureDetail(failure);
    result.record.reset();
    co_return result;
}

} // namespace cadrel::core
