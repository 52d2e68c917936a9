#include "core/sync/StrandedOps.h"

#include "core/store/LibraryStore.h"
#include "core/store/StoreDiskSync.h"
#include "core/store/StoreError.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SendRecord.h"
#include "core/sync/StoreOwner.h"

#include <QFileInfo>
#include <QSet>

namespace cadrel::core {
namespace StrandedOps {
namespace {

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

// Moves `ops` from `from` into `into`; throws the store's error with nothing moved.
void move(LibraryStore& from, LibraryStore& into, const QList<WriteOpPtr>& ops,
          const std::optional<QString>& claimFor) {
    QSet<QUuid> present;
    for (const WriteOpPtr& op : into.allWriteOps())
        present.insert(op->id());
    QList<WriteOpPtr> copies;
    const QList<CachedCollectionPtr> provisionals = provisionalsToCopy(from, into);
    into.transaction([&] {
        if (claimFor)
            into.setMetadata(claimFor, StoreOwner::userIdKey);
        for (const CachedCollectionPtr& collection : provisionals)
            into.insert(collection);
        for (const WriteOpPtr& op : ops) {
            if (present.contains(op->id()))
                continue;
            copies.append(std::make_shared<WriteOp>(op->attributes()));
            into.insert(copies.last());
            // Its send was recorded in the other file: this one's record says nothing of it, so
            // every operation found in flight here counts as possibly sent.
            if (op->status() == WriteOpStatus::inFlight)
                SendRecord::forget(into);
        }
    });
    // The copies are on the disk before the originals go, so no crash of the machine loses both.
    StoreDiskSync(into.config()).sync().waitForFinished();
    try {
        from.transaction([&] {
            for (const WriteOpPtr& op : ops)
                from.remove(op);
        });
    } catch (const StoreError&) {
        // Both files would send them: the copies go again.
        into.transaction([&] {
            for (const WriteOpPtr& copy : std::as_const(copies))
                into.remove(copy);
            for (const CachedCollectionPtr& collection : provisionals)
                into.remove(collection);
        });
        throw;
    }
}

std::optional<Found> adoptFrom(LibraryStore& open, const LibraryStoreConfig& location) {
    std::unique_ptr<LibraryStore> other;
    try {
        other = std::make_unique<LibraryStore>(location);
    } catch (const StoreError&) {
        return std::nullopt; // an unusable file keeps what it holds until it opens again
    }
    const QList<WriteOpPtr> ops = other->pendingWriteOps();
    if (ops.isEmpty())
        return std::nullopt;
    Found found{location.storage.filePath, ops.size(), {}};
    const std::optional<QString> owner = other->metadata(StoreOwner::userIdKey);
    const std::optional<QString> openOwner = open.metadata(StoreOwner::userIdKey);
    if (!owner || (openOwner && openOwner != owner)) {
        found.leftBecause = QStringLiteral("they belong to another account");
        return found;
    }
    try {
        move(*other, open, ops, openOwner ? std::nullopt : owner);
    } catch (const StoreError& error) {
        found.leftBecause = error.message();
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
            found.append({location.storage.filePath, 0, error.message()});
        }
    }
    return found;
}

std::optional<QString> notice(const QList<Found>& found) {
    QStringList lines;
    for (const Found& f : found) {
        const QString them = f.count == 1 ? QStringLiteral("it") : QStringLiteral("them");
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

} // namespace StrandedOps
} // namespace cadrel::core
