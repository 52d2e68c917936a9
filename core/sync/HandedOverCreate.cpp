/*
 * Watches one outbox operation by its id: store changes that name it and one look queued at
 * construction lead to the same check, which reads the operation afresh. A missing operation
 * counts as made, a failed or conflicting one as refused, and any other status keeps it waiting.
 */
#include "core/sync/HandedOverCreate.h"

#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"
#include "core/store/WriteOp.h"

#include <QTimer>

namespace cadrel::core {

HandedOverCreate::HandedOverCreate(LibraryStore& store, const QUuid& op, QObject* parent)
    : QObject(parent), m_store(store), m_op(op) {
    connect(&store, &LibraryStore::changed, this, [this](const StoreChanges& changes) { look(&changes); });
    // Deferred so the creator can connect to the signals first; it catches an operation settled
    // before this object began listening.
    QTimer::singleShot(0, this, [this] { look(nullptr); });
}

QString HandedOverCreate::refusedText(const QString& reason) {
    return QStringLiteral("Not saved: the service refused it (%1).")
        .arg(reason.isEmpty() ? QStringLiteral("no reason given") : reason);
}

void HandedOverCreate::look(const StoreChanges* changes) {
    if (m_done)
        return;
    if (changes) {
        if (changes->cleared) {
            m_done = true;
            return;
        }
        if (!changes->writeOps.deleted.contains(m_op) && !changes->writeOps.updated.contains(m_op))
            return;
    }
    WriteOpPtr op;
    try {
        op = m_store.writeOp(m_op);
    } catch (const StoreError&) {
        return; // unreadable for now: the next change of the outbox looks again
    }
    if (!op) {
        // Set before the signal, so a store change made by a slot cannot report a second time.
        m_done = true;
        emit made();
    } else if (op->status() == WriteOpStatus::failed || op->status() == WriteOpStatus::conflict) {
        m_done = true;
        emit refused(refusedText(op->lastError().value_or(QString())));
    }
}

} // namespace cadrel::core
