#include "core/sync/HeldRecords.h"

#include "core/store/LibraryStore.h"
#include "core/store/WriteOp.h"

#include <QJsonArray>

namespace cadrel::core {

namespace {

bool holdsRecord(const WriteOp& op) {
    const WriteOpStatus status = op.status();
    return status == WriteOpStatus::pending || status == WriteOpStatus::inFlight ||
           status == WriteOpStatus::conflict;
}

// Calls add(isCollection, id) for every record op holds.
template <typename Add> void forEachHeld(const WriteOp& op, Add add) {
    const WriteOpKind kind = op.kind();
    if (kind == WriteOpKind::collectionReorder) {
        for (const QJsonValue& item : op.payload().value(QStringLiteral("items")).toArray()) {
            const QJsonValue id = item.toObject().value(QStringLiteral("id"));
            if (id.isDouble())
                add(true, static_cast<qint64>(id.toDouble()));
        }
        return;
    }
    if (op.targetId())
        add(WriteOpKinds::isCollectionKind(kind), *op.targetId());
}

bool holds(LibraryStore& store, bool collection, qint64 id, const std::optional<QUuid>& except) {
    return store.anyWriteOp([&](const WriteOp& op) {
        bool held = false;
        if (holdsRecord(op) && op.id() != except)
            forEachHeld(op, [&](bool isCollection, qint64 heldId) {
                held = held || (isCollection == collection && heldId == id);
            });
        return held;
    });
}

} // namespace

HeldRecords HeldRecords::read(LibraryStore& store, const std::optional<QUuid>& except) {
    HeldRecords held;
    for (const WriteOpPtr& op : store.allWriteOps()) {
        if (!holdsRecord(*op) || op->id() == except)
            continue;
        forEachHeld(*op, [&](bool isCollection, qint64 id) {
            (isCollection ? held.collections : held.prompts).insert(id);
        });
    }
    return held;
}

bool HeldRecords::holdsPrompt(LibraryStore& store, qint64 id, const std::optional<QUuid>& except) {
    return holds(store, false, id, except);
}

bool HeldRecords::holdsCollection(LibraryStore& store, qint64 id, const std::optional<QUuid>& except) {
    return holds(store, true, id, except);
}

} // namespace cadrel::core
