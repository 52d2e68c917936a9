#include "core/sync/HeldRecords.h"

#include "core/store/LibraryStore.h"
#include "core/store/WriteOp.h"

namespace cadrel::core {

namespace {

bool holdsRecord(const WriteOp& op) {
    const WriteOpStatus status = op.status();
    return status == WriteOpStatus::pending || status == WriteOpStatus::inFlight ||
           status == WriteOpStatus::conflict;
}

// Calls add(isCollection, id) for every record op holds.
template <typename Add> void forEachHeld(const WriteOp& op, Add add) {
    for (const WriteOp::NamedRecord& record : op.namedRecords())
        add(record.collection, record.id);
}

bool holds(LibraryStore& store, bool collection, qint64 id, const std::optional<QUuid>& except) {
    // Only the operations that name the record: asked once per answer during a drain, where a
    // look at every queued operation (an import's thousands) would cost more than the answer.
    for (const WriteOpPtr& op : store.writeOpsNaming(collection, id)) {
        if (holdsRecord(*op) && op->id() != except)
            return true;
    }
    return false;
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
