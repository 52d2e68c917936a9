#include "core/sync/StrandedOps.h"

#include "core/store/EntitySchema.h"
#include "core/store/JsonText.h"
#include "core/store/KVMetadataKey.h"
#include "core/store/LibraryStore.h"
#include "core/store/OutboxOrder.h"
#include "core/store/StoreCopies.h"
#include "core/store/StoreDiskSync.h"
#include "core/store/StoreError.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SendRecord.h"
#include "core/sync/StoreOwner.h"
#include "core/sync/WriteOpExecutor.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <type_traits>

namespace cadrel::core {
namespace StrandedOps {
namespace {

// Still owed to the service: pending, in flight, or waiting on the user's choice after the service
// refused it (left behind, the choice would never be offered again).
bool isOwed(const WriteOp& op) {
    return op.status() == WriteOpStatus::pending || op.status() == WriteOpStatus::inFlight ||
           op.status() == WriteOpStatus::conflict;
}

QString changes(qsizetype count) {
    return count == 1 ? QStringLiteral("1 unsent change") : QStringLiteral("%1 unsent changes").arg(count);
}

// The provisional collections whose creates travel along (the sidebar shows them until sent).
QList<CachedCollectionPtr> provisionalsToCopy(LibraryStore& from, LibraryStore& into) {
    QList<CachedCollectionPtr> copies;
    for (const CachedCollectionPtr& collection : from.allCollections(true)) {
        if (LocalWrites::isProvisional(collection->id()) && !into.collection(collection->id()))
            copies.append(std::make_shared<CachedCollection>(collection->attributes()));
    }
    return copies;
}

// The rows of the records the moved operations hold, as the user left them: the library in use
// shows them (and the operations find the stamps they were made on) until the operations are sent.
struct HeldRows {
    QList<CachedPromptPtr> prompts;
    QList<CachedCollectionPtr> collections;
};

// The floors of the file the operations come from: no copy at or below them is one its creates
// made. The library in use may know less (a new file after a damaged one, or a file used before),
// so each create carries its own floor along.
struct Floors {
    std::optional<qint64> prompts;
    std::optional<qint64> collections;
};

std::optional<qint64> floorValue(const std::optional<QString>& text) {
    bool ok = false;
    const qint64 value = text.value_or(QString()).toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

Floors floorsOf(LibraryStore& store) {
    return {floorValue(store.metadata(QString::fromLatin1(KVMetadataKey::createdAbove))),
            floorValue(store.metadata(QString::fromLatin1(KVMetadataKey::collectionsCreatedAbove)))};
}

WriteOpPtr carried(const WriteOp& op, const Floors& floors) {
    auto copy = std::make_shared<WriteOp>(op.attributes());
    const bool prompt = op.kind() == WriteOpKind::promptCreate;
    if (prompt || op.kind() == WriteOpKind::collectionCreate) {
        const QJsonObject payload = op.payload();
        const QJsonObject raised =
            WriteOpExecutor::withFloor(payload, prompt ? floors.prompts : floors.collections);
        if (raised != payload)
            copy->setPayloadJSON(JsonText::writeObject(raised));
    }
    return copy;
}

// Copies `ops` (and the provisional collections their creates need, and the rows they hold that
// `into` lacks) into `into` in one transaction and waits for them to reach the disk; returns the
// copies made. `rows` keeps only the rows that were copied. The copies enter `into`'s queue in the
// order `ops` holds them (the user's, as their file queued them), behind everything queued there:
// each takes the next number of `into`'s own sequence, never its number in the other file, which
// counts apart and would set them among `into`'s operations by chance.
QList<WriteOpPtr> copyInto(LibraryStore& into, const QList<WriteOpPtr>& ops,
                           const QList<CachedCollectionPtr>& provisionals,
                           const std::optional<QString>& claimFor, HeldRows& rows, const Floors& floors) {
    QSet<QUuid> present;
    for (const WriteOpPtr& op : into.allWriteOps())
        present.insert(op->id());
    QList<WriteOpPtr> copies;
    into.transaction([&] {
        if (claimFor)
            into.setMetadata(claimFor, StoreOwner::userIdKey);
        for (const CachedCollectionPtr& collection : provisionals)
            into.insert(collection);
        rows.prompts.removeIf([&](const CachedPromptPtr& row) { return into.prompt(row->id()) != nullptr; });
        rows.collections.removeIf(
            [&](const CachedCollectionPtr& row) { return into.collection(row->id()) != nullptr; });
        for (const CachedPromptPtr& row : std::as_const(rows.prompts))
            into.insert(row);
        for (const CachedCollectionPtr& row : std::as_const(rows.collections))
            into.insert(row);
        for (const WriteOpPtr& op : ops) {
            if (present.contains(op->id()))
                continue;
            copies.append(carried(*op, floors));
            into.insert(copies.last());
            // Its send was recorded in the other file: this one's record says nothing of it, so
            // every operation found in flight here counts as possibly sent.
            if (op->status() == WriteOpStatus::inFlight)
                SendRecord::forget(into);
        }
    });
    // The copies are on the disk before the originals go, so no crash of the machine loses both.
    StoreDiskSync(into.config()).sync().waitForFinished();
    return copies;
}

// Both files would send them: the copies go again.
void withdraw(LibraryStore& into, const QList<WriteOpPtr>& copies,
              const QList<CachedCollectionPtr>& provisionals, const HeldRows& rows = {}) {
    into.transaction([&] {
        for (const WriteOpPtr& copy : copies)
            into.remove(copy);
        for (const CachedCollectionPtr& collection : provisionals)
            into.remove(collection);
        for (const CachedPromptPtr& row : rows.prompts)
            into.remove(row);
        for (const CachedCollectionPtr& row : rows.collections)
            into.remove(row);
    });
}

// Moves `ops` from `from` into `into`; throws the store's error with nothing moved.
void move(LibraryStore& from, LibraryStore& into, const QList<WriteOpPtr>& ops,
          const std::optional<QString>& claimFor) {
    const QList<CachedCollectionPtr> provisionals = provisionalsToCopy(from, into);
    HeldRows rows;
    QSet<WriteOp::NamedRecord> seen;
    for (const WriteOpPtr& op : ops) {
        for (const WriteOp::NamedRecord& record : op->namedRecords()) {
            if (seen.contains(record))
                continue;
            seen.insert(record);
            if (record.collection) {
                const CachedCollectionPtr row = from.collection(record.id);
                if (row && !LocalWrites::isProvisional(record.id))
                    rows.collections.append(std::make_shared<CachedCollection>(row->attributes()));
            } else if (const CachedPromptPtr row = from.prompt(record.id)) {
                CachedPrompt::Attributes attributes = row->attributes();
                attributes.promptText = LazyText(row->promptText());
                rows.prompts.append(std::make_shared<CachedPrompt>(std::move(attributes)));
            }
        }
    }
    const QList<WriteOpPtr> copies = copyInto(into, ops, provisionals, claimFor, rows, floorsOf(from));
    try {
        from.transaction([&] {
            for (const WriteOpPtr& op : ops)
                from.remove(op);
        });
    } catch (const StoreError&) {
        withdraw(into, copies, provisionals, rows);
        throw;
    }
}

// What can still be read of a file damaged inside, which the store refuses to open: its owed
// operations up to the first page that cannot be read, its owner, its provisional collections and
// the rows its owed operations hold that can still be read.
struct Readable {
    QList<WriteOpPtr> ops;
    QList<CachedCollectionPtr> provisionals;
    HeldRows rows;
    std::optional<QString> owner;
    Floors floors;
    // Why some operations (or all) could not be read; empty when every one was.
    QString unread;
};

// The row of one record, with every column (the texts read on demand too, as the file is set
// aside once read); nothing when it cannot be read.
template <typename Entity> std::shared_ptr<Entity> readRow(QSqlDatabase& db, qint64 id) {
    const EntitySchema& schema = Entity::schema();
    QStringList columns;
    for (const EntitySchema::Column& column : schema.columns)
        columns << QStringLiteral("\"%1\"").arg(column.name);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1, rowid FROM \"%2\" WHERE \"%3\" = ?")
                  .arg(columns.join(','), schema.table, schema.columns.first().name));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return nullptr;
    typename Entity::Attributes attributes = Entity::attributesFromRow(q);
    if constexpr (std::is_same_v<Entity, CachedPrompt>) {
        for (qsizetype i = 0; i < schema.columns.size(); ++i) {
            if (schema.columns.at(i).name == QLatin1String("promptText"))
                attributes.promptText = LazyText(q.value(int(i)).toString());
        }
    }
    return std::make_shared<Entity>(std::move(attributes));
}

HeldRows readHeldRows(QSqlDatabase& db, const QList<WriteOpPtr>& ops) {
    HeldRows rows;
    QSet<WriteOp::NamedRecord> seen;
    for (const WriteOpPtr& op : ops) {
        for (const WriteOp::NamedRecord& record : op->namedRecords()) {
            if (seen.contains(record) || (record.collection && LocalWrites::isProvisional(record.id)))
                continue;
            seen.insert(record);
            if (record.collection) {
                if (CachedCollectionPtr row = readRow<CachedCollection>(db, record.id))
                    rows.collections.append(row);
            } else if (CachedPromptPtr row = readRow<CachedPrompt>(db, record.id)) {
                rows.prompts.append(row);
            }
        }
    }
    return rows;
}

Readable readDamaged(const QString& file, LibraryStore& into) {
    Readable readable;
    const QString name = QStringLiteral("cadrel-damaged-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open()) {
            readable.unread = db.lastError().databaseText();
        } else {
            const EntitySchema& ops = WriteOp::schema();
            QStringList columns;
            for (const EntitySchema::Column& column : ops.columns)
                columns << QStringLiteral("\"%1\"").arg(column.name);
            QSqlQuery q(db);
            q.setForwardOnly(true);
            // Rows in the order they entered the file (read up to the first that cannot be), which
            // is the order the user queued them in a table that keeps the sequence.
            const bool keepsSequence = OutboxOrder::keepsSequence(db);
            if (q.exec(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid")
                           .arg(columns.join(','), ops.table))) {
                while (q.next()) {
                    WriteOp::Attributes attributes = WriteOp::attributesFromRow(q);
                    attributes.payloadJSON = LazyText(q.value(3).toString());
                    auto op = std::make_shared<WriteOp>(std::move(attributes));
                    if (isOwed(*op))
                        readable.ops.append(op);
                }
            }
            if (q.lastError().isValid())
                readable.unread = q.lastError().databaseText();
            if (!keepsSequence)
                OutboxOrder::intoOlderQueueOrder(readable.ops);
            readable.rows = readHeldRows(db, readable.ops);
            QSqlQuery owner(db);
            owner.prepare(QStringLiteral("SELECT \"value\" FROM \"%1\" WHERE \"key\" = ?")
                              .arg(KVMetadata::schema().table));
            owner.addBindValue(StoreOwner::userIdKey);
            if (owner.exec() && owner.next())
                readable.owner = owner.value(0).toString();
            const auto floor = [&](const char* key) -> std::optional<qint64> {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("SELECT \"value\" FROM \"%1\" WHERE \"key\" = ?")
                              .arg(KVMetadata::schema().table));
                q.addBindValue(QString::fromLatin1(key));
                if (q.exec() && q.next())
                    return floorValue(q.value(0).toString());
                return std::nullopt;
            };
            readable.floors = {floor(KVMetadataKey::createdAbove),
                               floor(KVMetadataKey::collectionsCreatedAbove)};
            QSqlQuery collections(db);
            collections.setForwardOnly(true);
            if (collections.exec(CachedCollection::schema().selectAllSql())) {
                while (collections.next()) {
                    auto collection =
                        std::make_shared<CachedCollection>(CachedCollection::attributesFromRow(collections));
                    if (LocalWrites::isProvisional(collection->id()) && !into.collection(collection->id()))
                        readable.provisionals.append(collection);
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return readable;
}

// Moves the file (its log first, so the file is never found again without it) under a name no
// start reads, so what was taken from it is never taken again; throws when it cannot.
QString setAside(const QString& file) {
    const QString aside = StoreCopies::asideName(file);
    for (const QString& suffix : {QStringLiteral("-wal"), QString()}) {
        if (QFileInfo::exists(file + suffix) && !QFile::rename(file + suffix, aside + suffix))
            throw StoreError(QStringLiteral("it could not be renamed to %1").arg(aside + suffix));
    }
    QFile::remove(file + QStringLiteral("-shm"));
    return aside;
}

// A file damaged inside is never used again: the owed operations still readable in it are moved
// into the open store, then the file is set aside (kept for the user, never read by a start again).
// The next start makes a new file in its place, and the service brings the library back into it.
Found salvage(LibraryStore& open, const QString& file) {
    Readable readable = readDamaged(file, open);
    Found found{file, readable.ops.size(), {}, true, {}, readable.unread, {}};
    const std::optional<QString> openOwner = open.metadata(StoreOwner::userIdKey);
    if (!readable.ops.isEmpty() && (!readable.owner || (openOwner && openOwner != readable.owner))) {
        found.leftBecause = QStringLiteral("they belong to another account");
        return found;
    }
    QList<WriteOpPtr> copies;
    try {
        if (!readable.ops.isEmpty())
            copies = copyInto(open, readable.ops, readable.provisionals,
                              openOwner ? std::nullopt : readable.owner, readable.rows, readable.floors);
        found.keptAs = setAside(file);
    } catch (const StoreError& error) {
        if (!copies.isEmpty())
            withdraw(open, copies, readable.provisionals, readable.rows);
        found.leftBecause = error.description();
        found.leftDetail = error.detail();
    }
    return found;
}

std::optional<Found> adoptFrom(LibraryStore& open, const LibraryStoreConfig& location) {
    std::unique_ptr<LibraryStore> other;
    try {
        other = std::make_unique<LibraryStore>(location);
    } catch (const StoreBusyError&) {
        return std::nullopt;
    } catch (const StoreError& error) {
        if (error.cause() == StoreError::Cause::damaged && error.isDamageInside())
            return salvage(open, location.storage.filePath);
        return std::nullopt; // an unusable file keeps what it holds until it opens again
    }
    // Another program has that library open and sends its outbox: moving its operations here
    // would send them a second time.
    if (!other->holdsOutbox())
        return std::nullopt;
    QList<WriteOpPtr> ops = other->allWriteOps();
    ops.removeIf([](const WriteOpPtr& op) { return !isOwed(*op); });
    if (ops.isEmpty())
        return std::nullopt;
    Found found{location.storage.filePath, ops.size(), {}, false, {}, {}, {}};
    const std::optional<QString> owner = other->metadata(StoreOwner::userIdKey);
    const std::optional<QString> openOwner = open.metadata(StoreOwner::userIdKey);
    if (!owner || (openOwner && openOwner != owner)) {
        found.leftBecause = QStringLiteral("they belong to another account");
        return found;
    }
    try {
        move(*other, open, ops, openOwner ? std::nullopt : owner);
    } catch (const StoreError& error) {
        found.leftBecause = error.description();
        found.leftDetail = error.detail();
    }
    return found;
}

} // namespace

QList<Found> adopt(LibraryStore& open, const QList<LibraryStoreConfig>& locations) {
    QList<Found> found;
    if (open.isInMemory())
        return found; // memory holds nothing after this run: the edits are safer where they are
    const QString openFile = QFileInfo(open.config().storage.filePath).absoluteFilePath();
    for (const LibraryStoreConfig& location : locations) {
        if (location.isInMemory() || !QFileInfo(location.storage.filePath).isFile() ||
            QFileInfo(location.storage.filePath).absoluteFilePath() == openFile)
            continue;
        try {
            if (const std::optional<Found> one = adoptFrom(open, location))
                found.append(*one);
        } catch (const StoreError& error) {
            found.append({location.storage.filePath, 0, error.description(), false, {}, {}, error.detail()});
        }
    }
    return found;
}

namespace {

QString damagedNotice(const Found& f) {
    QStringList said;
    if (!f.moved()) {
        if (f.count > 0)
            said << QStringLiteral("It holds %1 that could not be moved: %2.")
                        .arg(changes(f.count), f.leftBecause);
        else
            said << QStringLiteral("It could not be set aside: %1.").arg(f.leftBecause);
    } else {
        if (f.count > 0)
            said << QStringLiteral("%1 it held %2 queued here to be sent.")
                        .arg(f.count == 1 ? QStringLiteral("The unsent change")
                                          : QStringLiteral("The %1").arg(changes(f.count)),
                             f.count == 1 ? QStringLiteral("was") : QStringLiteral("were"));
        if (!f.unread.isEmpty())
            said << QStringLiteral("Some unsent changes in it could not be read and were not sent.");
        said << QStringLiteral(
                    "The damaged file was kept as %1; a new library file takes its place at the next "
                    "start.")
                    .arg(f.keptAs);
    }
    return QStringLiteral("Cadrel's library file %1 is damaged. ").arg(f.file) + said.join(' ');
}

} // namespace

std::optional<QString> notice(const QList<Found>& found) {
    QStringList lines;
    for (const Found& f : found) {
        const QString them = f.count == 1 ? QStringLiteral("it") : QStringLiteral("them");
        if (f.damaged) {
            lines << damagedNotice(f);
            continue;
        }
        if (f.moved())
            lines << QStringLiteral("Cadrel found %1 in %2, a library file it used before, and queued %3 "
                                    "here to be sent.")
                         .arg(changes(f.count), f.file, them);
        else if (f.count > 0)
            lines << QStringLiteral("Cadrel found %1 in %2, a library file it used before, and left %3 "
                                    "there: %4.")
                         .arg(changes(f.count), f.file, them, f.leftBecause);
        else
            lines << QStringLiteral("Cadrel couldn't look for unsent changes in %1: %2.")
                         .arg(f.file, f.leftBecause);
    }
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join('\n');
}

QStringList details(const QList<Found>& found) {
    QStringList lines;
    for (const Found& f : found) {
        for (const QString& words : {f.unread, f.leftDetail}) {
            if (!words.isEmpty())
                lines << f.file + QStringLiteral(": ") + words;
        }
    }
    return lines;
}

} // namespace StrandedOps
} // namespace cadrel::core
