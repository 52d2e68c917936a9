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

} // namespace

HeldRecords HeldRecords::read(LibraryStore& store, const std::optional<QUuid>& except) {
    HeldRecords held;
    for (const WriteOpPtr& op : store.allWriteOps()) {
        if (!holdsRecord(*op) || op->id() == except)
            continue;
        const WriteOpKind kind = op->kind();
        if (kind == WriteOpKind::collectionReorder) {
            for (const QJsonValue& item : op->payload().value(QStringLiteral("items")).toArray()) {
                const QJsonValue id = item.toObject().value(QStringLiteral("id"));
                if (id.isDouble())
                    held.collections.insert(static_cast<qint64>(id.toDouble()));
            }
            continue;
        }
        if (!op->targetId())
            continue;
        if (WriteOpKinds::isCollectionKind(kind))
            held.collections.insert(*op->targetId());
        else
            held.prompts.insert(*op->targetId());
    }
    return held;
}

} // namespace cadrel::core
