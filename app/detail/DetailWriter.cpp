/*
 * Stores the detail view's changes along with the operations that will send them. The writing
 * methods catch StoreError and turn it into a log line, and those that queue something also return
 * it as an Outcome, so the caller can show the reason. conflictedPayload only reads: it finds a
 * rejected update among the stored operations, and its result is in the form queueOverwrite
 * accepts.
 */
#include "app/detail/DetailWriter.h"

#include "app/detail/DetailPayload.h"
#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"
#include "core/sync/WriteOp.h"

#include <QUuid>

namespace cadrel::app {

namespace {

QDateTime now() {
    return QDateTime::currentDateTimeUtc();
}

DetailWriter::Outcome failed(const QString& what, const QString& why) {
    qWarning("Detail: %s failed: %s", qPrintable(what), qPrintable(why));
    return {false, why};
}

} // namespace

DetailWriter::Outcome DetailWriter::saveEdit(const core::CachedPromptPtr& prompt) {
    QString payloadError;
    try {
        bool queued = false;
        m_store.transaction([&] {
            prompt->setLocalModifiedAt(now());
            prompt->recomputeHasVariables();
            prompt->setSyncState(core::SyncState::pendingUpdate);
            // Built after the stamp, flag and state are set, so the payload is taken from the
            // prompt as it will be stored.
            const std::optional<QJsonObject> payload = DetailPayload::full(*prompt, {}, &payloadError);
            if (payload) {
                m_store.insert(std::make_shared<core::WriteOp>(QUuid::createUuid(),
                                                               core::WriteOpKind::promptUpdate, prompt->id(),
                                                               *payload, prompt->contentUpdatedAt()));
                queued = true;
            }
        });
        // A payload that cannot be built does not throw: the transaction ends normally, and this
        // flag is what tells that case from success.
        if (!queued)
            return failed(QStringLiteral("queueing an edit"), payloadError);
        return {true, {}};
    } catch (const core::StoreError& error) {
        return failed(QStringLiteral("saving an edit"), error.message());
    }
}

DetailWriter::Outcome DetailWriter::toggle(const core::CachedPromptPtr& prompt, core::WriteOpKind kind) {
    try {
        m_store.transaction([&] {
            // Every kind other than promptTogglePin flips the archive flag, so callers must pass
            // only the pin or archive toggle.
            if (kind == core::WriteOpKind::promptTogglePin)
                prompt->setPinned(!prompt->pinned());
            else
                prompt->setArchived(!prompt->archived());
            prompt->setLocalModifiedAt(now());
            prompt->setSyncState(core::SyncState::pendingUpdate);
            m_store.insert(std::make_shared<core::WriteOp>(QUuid::createUuid(), kind, prompt->id(),
                                                           QJsonObject{}, std::nullopt));
        });
        return {true, {}};
    } catch (const core::StoreError& error) {
        return failed(core::WriteOpKinds::rawValue(kind), error.message());
    }
}

DetailWriter::Outcome DetailWriter::queueOverwrite(qint64 promptId, const QJsonObject& payload) {
    // Refused before a transaction is opened, so an empty update never enters the queue from here.
    if (payload.isEmpty())
        return failed(QStringLiteral("keeping the local version"), QStringLiteral("No payload to send."));
    try {
        m_store.transaction([&] {
            m_store.insert(std::make_shared<core::WriteOp>(
                QUuid::createUuid(), core::WriteOpKind::promptUpdate, promptId, payload, std::nullopt));
        });
        return {true, {}};
    } catch (const core::StoreError& error) {
        return failed(QStringLiteral("keeping the local version"), error.message());
    }
}

std::optional<QJsonObject> DetailWriter::conflictedPayload(qint64 promptId) {
    core::WriteOpPtr newest;
    for (const core::WriteOpPtr& op : m_store.allWriteOps()) {
        if (op->kind() != core::WriteOpKind::promptUpdate || op->targetId() != promptId ||
            op->status() != core::WriteOpStatus::conflict)
            continue;
        // With equal creation times the later one in the list wins, because the comparison
        // includes equality.
        if (!newest || op->createdAt() >= newest->createdAt())
            newest = op;
    }
    // Only the newest conflict counts: if its payload is empty the answer is none, even when an
    // older one has content.
    if (!newest || newest->payload().isEmpty())
        return std::nullopt;
    return newest->payload();
}

void DetailWriter::touchLastUsed(const core::CachedPromptPtr& prompt) {
    try {
        m_store.touchLastUsed(prompt->id(), now());
    } catch (const core::StoreError& error) {
        // The returned Outcome is dropped on purpose: a failure here is logged and the caller is
        // not told.
        failed(QStringLiteral("recording the copy time"), error.message());
    }
}

} // namespace cadrel::app
