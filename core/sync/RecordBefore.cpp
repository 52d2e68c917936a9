/*
 * Keeps snapshots of a prompt inside an operation's JSON payload, under two separate keys, and
 * reads them back. Both kinds are built by recordOf, so they share one shape: stamp, content and
 * three flags. keptIn and keepFor snapshot the library's row, which read returns only for a
 * matching stamp; keepRead snapshots a fetched record, which readKept returns together with its
 * stamp.
 */
#include "core/sync/RecordBefore.h"

#include "core/models/Prompt.h"
#include "core/store/CachedPrompt.h"
#include "core/store/JsonText.h"
#include "core/store/LibraryStore.h"
#include "core/store/PromptPayload.h"
#include "core/store/WriteOp.h"

namespace cadrel::core {

namespace {

const QString key = QStringLiteral("recordBefore");
const QString readKey = QStringLiteral("serviceBefore");
const QString stampKey = QStringLiteral("stamp");
const QString contentKey = QStringLiteral("content");
const QString pinnedKey = QStringLiteral("pinned");
const QString archivedKey = QStringLiteral("archived");
const QString trashedKey = QStringLiteral("trashed");

bool keepsRecord(WriteOpKind kind) {
    return kind == WriteOpKind::promptTogglePin || kind == WriteOpKind::promptToggleArchive ||
           kind == WriteOpKind::promptDelete || kind == WriteOpKind::promptRestore;
}

// A row without a stamp or a full payload gives none, since a snapshot lacking either would be
// turned down by the readers.
std::optional<QJsonObject> recordOf(const CachedPrompt& row) {
    if (!row.contentUpdatedAt())
        return std::nullopt;
    const std::optional<QJsonObject> content = PromptPayload::full(row);
    if (!content)
        return std::nullopt;
    return QJsonObject{{stampKey, *row.contentUpdatedAt()},
                       {contentKey, *content},
                       {pinnedKey, row.pinned()},
                       {archivedKey, row.archived()},
                       {trashedKey, row.deletedAt().has_value()}};
}

} // namespace

// When the row yields no snapshot the payload comes back unchanged, so the operation is still
// queued, just without a record.
QJsonObject RecordBefore::keptIn(QJsonObject payload, const CachedPrompt& row) {
    if (const std::optional<QJsonObject> record = recordOf(row))
        payload.insert(key, *record);
    return payload;
}

// Opens no transaction of its own: the changed payloads belong to the caller's write.
void RecordBefore::keepFor(LibraryStore& store, const CachedPrompt& row) {
    std::optional<QJsonObject> record;
    for (const WriteOpPtr& op : store.writeOpsNaming(false, row.id())) {
        if (!keepsRecord(op->kind()) ||
            (op->status() != WriteOpStatus::pending && op->status() != WriteOpStatus::inFlight))
            continue;
        QJsonObject payload = op->payload();
        // A snapshot at the row's stamp is left alone, as the row may have taken user changes
        // since. Kept at "A" with the row at "A" it stays; with the row at "B" it is replaced.
        if (payload.value(key).toObject().value(stampKey).toString() == row.contentUpdatedAt())
            continue;
        // Built for the first operation that needs it, then shared by the later ones.
        if (!record)
            record = recordOf(row);
        if (!record)
            return;
        payload.insert(key, *record);
        op->setPayloadJSON(JsonText::writeObject(payload));
    }
}

std::optional<RecordBefore::Record> RecordBefore::read(const WriteOp& op,
                                                       const std::optional<QString>& stamp) {
    const QJsonObject kept = op.payload().value(key).toObject();
    const QJsonValue content = kept.value(contentKey);
    // A missing snapshot, another stamp or content that is not an object all read as none.
    if (!stamp || kept.value(stampKey).toString() != *stamp || !content.isObject())
        return std::nullopt;
    return Record{content.toObject(), kept.value(pinnedKey).toBool(), kept.value(archivedKey).toBool(),
                  kept.value(trashedKey).toBool()};
}

void RecordBefore::keepRead(LibraryStore& store, const WriteOp& op, const Prompt& record) {
    // Going through a temporary row gives the fetched record the same form as a snapshot of a
    // library row, so the two compare alike.
    CachedPrompt asFetched{CachedPrompt::Attributes{}};
    asFetched.apply(record);
    const std::optional<QJsonObject> kept = recordOf(asFetched);
    // Looked up again by id, so the key is added to the payload the store holds now, and an
    // operation already gone is skipped.
    const WriteOpPtr stored = store.writeOp(op.id());
    if (!kept || !stored || !keepsRecord(stored->kind()))
        return;
    QJsonObject payload = stored->payload();
    // An equal snapshot needs no second commit.
    if (payload.value(readKey).toObject() == *kept)
        return;
    payload.insert(readKey, *kept);
    store.transaction([&] {
        stored->setPayloadJSON(JsonText::writeObject(payload));
        store.saveOpUpdate();
    });
}

// Takes no stamp to match, unlike read: the caller gets the kept one and judges by it.
std::optional<RecordBefore::Read> RecordBefore::readKept(const WriteOp& op) {
    const QJsonObject kept = op.payload().value(readKey).toObject();
    const QJsonValue content = kept.value(contentKey);
    if (!kept.value(stampKey).isString() || !content.isObject())
        return std::nullopt;
    return Read{Record{content.toObject(), kept.value(pinnedKey).toBool(), kept.value(archivedKey).toBool(),
                       kept.value(trashedKey).toBool()},
                kept.value(stampKey).toString()};
}

} // namespace cadrel::core
