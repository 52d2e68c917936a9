#include "core/store/LibraryStore.h"

#include "core/store/StoreLog.h"

#include "core/models/Prompt.h"
#include "core/models/PromptCollection.h"
#include "core/store/EntityTable.h"
#include "core/store/KVMetadataKey.h"
#include "core/store/OutboxLock.h"
#include "core/store/OutboxOrder.h"
#include "core/store/OwedWipe.h"
#include "core/store/SqliteSetup.h"
#include "core/store/StoreDamageCheck.h"
#include "core/store/StoreDiskSync.h"
#include "core/store/StoreError.h"

#include <QAtomicInteger>
#include <QFutureWatcher>
#include <QPromise>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadPool>

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace cadrel::core {

static_assert(std::is_same_v<PromptRows, EntityTable<CachedPrompt>::ReadRows>);

namespace {

// Schema version 1.0.0, kept in PRAGMA user_version as major * 10000 + minor * 100 + patch.
constexpr int kSchemaVersion = 10000;
constexpr qint64 kMemoryMapBytes = LibraryStore::memoryMapBytes;
// From this many prompts saved in one commit on, their bodies leave memory after it.
constexpr qsizetype kBulkCommitPrompts = 64;
// Reading the prompts ahead (readPromptsAhead) uses up to this many threads, each for at least
// this many rows.
constexpr qint64 kReadAheadParts = 3;
constexpr qint64 kRowsPerReadAheadPart = 4000;

QString nextConnectionName() {
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("cadrel-store-%1").arg(++counter);
}

// Owns the Qt SQL connection name; removed after everything using the connection is gone.
struct Connection {
    QString name = nextConnectionName();

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
};

// A busy file (another connection held the lock past the busy time-out) is told apart from a
// broken one; the file's path is added by whoever knows it.
[[noreturn]] void fail(const QSqlError& error) {
    const StoreError failure(error);
    if (failure.cause() == StoreError::Cause::busy)
        throw StoreBusyError(QString(), failure.reason());
    throw failure;
}

void exec(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(q.lastError());
}

int userVersion(const QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        fail(q.lastError());
    return q.value(0).toInt();
}

template <typename T, typename Less>
QList<std::shared_ptr<T>> sortedStable(QList<std::shared_ptr<T>> list, Less less) {
    std::stable_sort(list.begin(), list.end(), less);
    return list;
}

// The local fields start fresh; everything the service owns comes through apply(), so a field
// added there reaches new rows too.
CachedPromptPtr newCachedPrompt(const Prompt& r) {
    CachedPrompt::Attributes a;
    a.id = r.id;
    a.uuid = r.uuid;
    a.createdAt = r.createdAt;
    a.localModifiedAt = QDateTime::currentDateTimeUtc();
    a.syncStateRaw = SyncStates::rawValue(SyncState::synced);
    auto prompt = std::make_shared<CachedPrompt>(std::move(a));
    prompt->apply(r);
    return prompt;
}

CachedCollectionPtr newCachedCollection(const PromptCollection& r) {
    CachedCollection::Attributes a;
    a.id = r.id;
    a.createdAt = r.createdAt;
    a.localModifiedAt = QDateTime::currentDateTimeUtc();
    a.syncStateRaw = SyncStates::rawValue(SyncState::synced);
    auto collection = std::make_shared<CachedCollection>(std::move(a));
    collection->apply(r);
    return collection;
}

// allPrompts() order: most recently changed here first, then the order in which prompts entered
// the store (their row in the file once saved).
bool comesBefore(const CachedPromptPtr& a, const CachedPromptPtr& b) {
    const QDateTime aModified = a->localModifiedAt();
    const QDateTime bModified = b->localModifiedAt();
    if (aModified != bModified)
        return aModified > bModified;
    return a->persistentId() < b->persistentId();
}

} // namespace

struct LibraryStore::Private {
    Connection connection; // declared first: outlives the queries below
    QSqlDatabase db;
    EntityTable<CachedPrompt> prompts;
    EntityTable<CachedCollection> collections;
    EntityTable<LocalDraft> drafts;
    EntityTable<WriteOp> writeOps;
    EntityTable<KVMetadata> metadata;
    int batchDepth = 0;
    // Every saved prompt in allPrompts() order, kept across commits so a read neither copies nor
    // sorts the library: a commit only notes the prompts it changed, and the next read moves just
    // those (many at once are cheaper sorted afresh). The live ones are filtered once per change.
    QList<CachedPromptPtr> promptOrder;
    bool promptOrderKnown = false;
    QSet<qint64> promptsToMove;
    QList<CachedPromptPtr> livePromptOrder;
    bool livePromptOrderKnown = false;
    // Prompts the service's records brought in since the last commit: nobody has read their
    // bodies yet, so the commit that saves them lets the bodies go.
    QList<qint64> newFromService;
    StoreDiskSync diskSync;
    // writeOpsNaming()'s index: the operations naming each record, and what each one named when
    // it was last looked at (to take it out again once it changes).
    QHash<WriteOp::NamedRecord, QList<WriteOpPtr>> opsNaming;
    QHash<const WriteOp*, QList<WriteOp::NamedRecord>> namedByOp;
    // outboxMark()'s count: moves on at each look that finds operations touched, and notes the
    // records they name (all of them when the index had to be made again).
    quint64 outboxLooks = 0;
    quint64 outboxRebuiltAt = 0;
    QHash<WriteOp::NamedRecord, quint64> outboxTouchedAt;
    // The emptying or erase running on a thread of its own, and what it is.
    std::optional<QFuture<StoreEmptyingOutcome>> emptying;
    StoreEmptying::Steps emptyingSteps = StoreEmptying::Steps::emptyAndErase;
    std::thread emptyingThread;
    quint64 emptyings = 0;
    StoreEmptyingOutcome lastEmptying;

    // Every object leaves the store; with readAgain the rows left in the file are read at the
    // next use, otherwise the tables read as empty.
    void forgetEverything(bool readAgain, bool metadataReadAgain) {
        newFromService.clear();
        prompts.forgetAll(readAgain);
        collections.forgetAll(readAgain);
        drafts.forgetAll(readAgain);
        writeOps.forgetAll(readAgain);
        metadata.forgetAll(metadataReadAgain);
        promptOrder.clear();
        promptOrderKnown = false;
        promptsToMove.clear();
        livePromptOrderKnown = false;
    }

    void forgetNamed(const WriteOp* op) {
        const auto it = namedByOp.constFind(op);
        if (it == namedByOp.cend())
            return;
        for (const WriteOp::NamedRecord& record : *it) {
            auto ops = opsNaming.find(record);
            if (ops == opsNaming.end())
                continue;
            ops->removeIf([op](const WriteOpPtr& held) { return held.get() == op; });
            if (ops->isEmpty())
                opsNaming.erase(ops);
        }
        namedByOp.erase(it);
    }
    void noteNamed(const WriteOpPtr& op) {
        QList<WriteOp::NamedRecord> named = op->namedRecords();
        if (named.isEmpty())
            return;
        for (const WriteOp::NamedRecord& record : named) {
            QList<WriteOpPtr>& ops = opsNaming[record];
            if (!ops.contains(op))
                ops.append(op);
        }
        namedByOp.insert(op.get(), std::move(named));
    }
    void refreshNamed() {
        std::optional<std::vector<WriteOpPtr>> touched = writeOps.takeTouched();
        if (!touched || !touched->empty())
            ++outboxLooks;
        if (!touched) {
            outboxRebuiltAt = outboxLooks;
            outboxTouchedAt.clear();
            opsNaming.clear();
            namedByOp.clear();
            writeOps.forEach([this](const WriteOpPtr& op) {
                noteNamed(op);
                return true;
            });
            return;
        }
        for (const WriteOpPtr& op : *touched) {
            // What it named before the change, and what it names now (also when it is gone).
            for (const WriteOp::NamedRecord& record : namedByOp.value(op.get()))
                outboxTouchedAt.insert(record, outboxLooks);
            for (const WriteOp::NamedRecord& record : op->namedRecords())
                outboxTouchedAt.insert(record, outboxLooks);
            forgetNamed(op.get());
            if (op->isInStore())
                noteNamed(op);
        }
    }

    Private(const LibraryStoreConfig& config, const std::optional<StoreCheckAhead::Verdict>& checkedAhead)
        : db(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection.name)), prompts(db),
          collections(db), drafts(db), writeOps(db), metadata(db), diskSync(config) {
        writeOps.keepTouchLog();
        db.setDatabaseName(config.isInMemory() ? QStringLiteral(":memory:") : config.storage.filePath);
        if (!config.isInMemory())
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(config.busyTimeoutMs));
        SqliteSetup::keepNoMemoryStatistics();
        if (!db.open())
            throw StoreError(db.lastError());
        try {
            // A file this version cannot use is left exactly as it was found: its version is read
            // before anything is written to it.
            refuseUnsupportedVersion();
            if (!config.isInMemory()) {
                exec(db, QStringLiteral("PRAGMA journal_mode = WAL"));
                // A commit does not wait for the disk on the main thread: the log is synced on a
                // worker right after (StoreDiskSync), and the outbox waits for that sync before it
                // sends an operation. A crash of the program loses nothing either way.
                exec(db, QStringLiteral("PRAGMA synchronous = NORMAL"));
                // A deleted row's text is overwritten where it stood, in its page and in the pages
                // it frees, so what another account left is not readable from the file.
                exec(db, QStringLiteral("PRAGMA secure_delete = ON"));
                // Reading the whole library through a memory map spares a system call per page.
                exec(db, QStringLiteral("PRAGMA mmap_size = %1").arg(kMemoryMapBytes));
                diskSync.foldFor(SqliteSetup::handleOf(db));
            }
            const bool existing = userVersion(db) == kSchemaVersion;
            setUpSchema();
            if (!config.isInMemory()) {
                if (existing)
                    checkInside(checkedAhead);
                probeWritable();
                numberOutbox();
                // What an earlier run committed may not have reached the disk yet: the first wait
                // for this store's commits covers it too.
                diskSync.syncSoon();
            }
        } catch (const StoreBusyError& error) {
            throw StoreBusyError(config.storage.filePath, error.message());
        }
    }

    void refuseUnsupportedVersion() {
        const int version = userVersion(db);
        if (version != 0 && version != kSchemaVersion)
            throw StoreError(
                QStringLiteral("the library was written by a newer version of Cadrel (store schema %1)")
                    .arg(version));
    }

    // What a check made ahead found in this very file stands; otherwise the file is checked now.
    void checkInside(const std::optional<StoreCheckAhead::Verdict>& checkedAhead) {
        const std::optional<QString> damage =
            checkedAhead ? checkedAhead->damage : StoreDamageCheck::damageInside(SqliteSetup::handleOf(db));
        if (damage)
            throw StoreError::damagedInside(*damage);
    }

    // SQLite opens a file it may not write read-only; such a store would fail every save, so it
    // must fail to open and let the caller try the next location.
    void probeWritable() {
        if (!db.transaction())
            fail(db.lastError());
        try {
            exec(db, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
        } catch (...) {
            db.rollback();
            throw;
        }
        db.rollback();
    }

    // An outbox written before its table kept a sequence is numbered once, in the order the
    // program that wrote it sent it, and keeps that order from then on.
    void numberOutbox() {
        const EntitySchema& schema = WriteOp::schema();
        if (OutboxOrder::keepsSequence(db))
            return;
        QStringList columns;
        for (const EntitySchema::Column& column : schema.columns)
            columns << QStringLiteral("\"%1\"").arg(column.name);
        QList<WriteOpPtr> ops;
        QHash<const WriteOp*, qint64> rowOf;
        {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("SELECT %1, rowid FROM \"%2\" ORDER BY rowid")
                            .arg(columns.join(','), schema.table)))
                fail(q.lastError());
            const int rowIdColumn = int(schema.columns.size());
            while (q.next()) {
                ops.append(std::make_shared<WriteOp>(WriteOp::attributesFromRow(q)));
                rowOf.insert(ops.last().get(), q.value(rowIdColumn).toLongLong());
            }
            if (q.lastError().isValid())
                fail(q.lastError());
        }
        OutboxOrder::intoOlderQueueOrder(ops);
        const QString numbered = schema.table + QStringLiteral("Numbered");
        inTransaction([&] {
            exec(db, QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(numbered));
            exec(db, OutboxOrder::createTableSql(numbered));
            QSqlQuery copy(db);
            if (!copy.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) SELECT %2 FROM \"%3\" WHERE rowid = ?")
                                  .arg(numbered, columns.join(','), schema.table)))
                fail(copy.lastError());
            for (const WriteOpPtr& op : std::as_const(ops)) {
                copy.bindValue(0, rowOf.value(op.get()));
                if (!copy.exec())
                    fail(copy.lastError());
            }
            copy.finish();
            exec(db, QStringLiteral("DROP TABLE \"%1\"").arg(schema.table));
            exec(db, QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(numbered, schema.table));
            exec(db, schema.createUniqueIndexSql());
        });
    }

    void setUpSchema() {
        const int version = userVersion(db);
        if (version == kSchemaVersion)
            return;
        inTransaction([this] {
            for (const EntitySchema* schema : LibraryStore::allModels()) {
                exec(db,
                     schema == &WriteOp::schema() ? OutboxOrder::createTableSql() : schema->createTableSql());
                exec(db, schema->createUniqueIndexSql());
            }
            exec(db, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
        });
    }

    // Commits what `work` wrote, or rolls it back when `work` or the commit throws.
    void inTransaction(const std::function<void()>& work) {
        // What would be written now would land beside or after the deletions of the emptying.
        if (emptying && emptyingSteps == StoreEmptying::Steps::emptyAndErase)
            throw StoreError(QStringLiteral("The library is being emptied."));
        const auto turn = diskSync.writeTurn();
        if (!db.transaction())
            fail(db.lastError());
        try {
            work();
            commit();
        } catch (...) {
            db.rollback();
            throw;
        }
    }

    void commit() {
        if (!db.commit()) {
            const QSqlError error = db.lastError();
            db.rollback();
            throw StoreError(error);
        }
    }

    void sortAllPrompts() {
        promptOrder = prompts.all();
        // Sorted by keys read once per prompt rather than per comparison: at the start this sorts
        // the whole library before the window can show it.
        struct Key {
            qint64 modifiedMs;
            qint64 rowId;
            qsizetype at;
        };
        std::vector<Key> keys;
        keys.reserve(size_t(promptOrder.size()));
        for (qsizetype i = 0; i < promptOrder.size(); ++i) {
            const QDateTime modified = promptOrder.at(i)->localModifiedAt();
            keys.push_back(
                {modified.isValid() ? modified.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(),
                 promptOrder.at(i)->persistentId(), i});
        }
        std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
            if (a.modifiedMs != b.modifiedMs)
                return a.modifiedMs > b.modifiedMs;
            if (a.rowId != b.rowId)
                return a.rowId < b.rowId;
            return a.at < b.at;
        });
        QList<CachedPromptPtr> sorted;
        sorted.reserve(promptOrder.size());
        for (const Key& key : keys)
            sorted.append(std::move(promptOrder[key.at]));
        promptOrder = std::move(sorted);
        promptOrderKnown = true;
        promptsToMove.clear();
    }

    const QList<CachedPromptPtr>& orderedPrompts(bool includeDeleted) {
        if (!promptOrderKnown)
            sortAllPrompts();
        else if (!promptsToMove.isEmpty())
            movePrompts();
        if (includeDeleted)
            return promptOrder;
        if (!livePromptOrderKnown) {
            livePromptOrder.clear();
            livePromptOrder.reserve(promptOrder.size());
            for (const CachedPromptPtr& prompt : std::as_const(promptOrder)) {
                if (!prompt->isSoftDeleted())
                    livePromptOrder.append(prompt);
            }
            livePromptOrderKnown = true;
        }
        return livePromptOrder;
    }

    // The moved prompts leave the order and come back at their new places, merged in one pass.
    void movePrompts() {
        const QSet<qint64> keys = std::exchange(promptsToMove, {});
        promptOrder.removeIf([&keys](const CachedPromptPtr& p) { return keys.contains(p->id()); });
        QList<CachedPromptPtr> moved;
        for (qint64 key : keys) {
            if (CachedPromptPtr prompt = prompts.find(key))
                moved.append(std::move(prompt));
        }
        std::sort(moved.begin(), moved.end(), comesBefore);
        QList<CachedPromptPtr> merged;
        merged.reserve(promptOrder.size() + moved.size());
        std::merge(std::make_move_iterator(promptOrder.begin()), std::make_move_iterator(promptOrder.end()),
                   std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()),
                   std::back_inserter(merged), comesBefore);
        promptOrder = std::move(merged);
        // Objects sharing an id cannot be told apart by a commit's keys.
        if (promptOrder.size() != prompts.size())
            sortAllPrompts();
    }

    void followCommit(const EntityChanges<qint64>& changes) {
        if (!promptOrderKnown || changes.isEmpty())
            return;
        livePromptOrderKnown = false;
        for (const QList<qint64>* keys : {&changes.inserted, &changes.updated, &changes.deleted}) {
            for (qint64 key : *keys)
                promptsToMove.insert(key);
        }
        if (promptsToMove.size() * 16 > promptOrder.size()) {
            promptOrderKnown = false;
            promptsToMove.clear();
            promptOrder.clear();
        }
    }

    bool hasChanges() const {
        return prompts.hasChanges() || collections.hasChanges() || drafts.hasChanges() ||
               writeOps.hasChanges() || metadata.hasChanges();
    }
};

LibraryStore::LibraryStore(const LibraryStoreConfig& config, QObject* parent)
    : LibraryStore(config, std::nullopt, parent) {}

LibraryStore::LibraryStore(const LibraryStoreConfig& config,
                           const std::optional<StoreCheckAhead::Verdict>& checkedAhead, QObject* parent)
    : QObject(parent), m_config(config), d(std::make_unique<Private>(config, checkedAhead)) {
    // Taken as the file opens: whichever program opened it first sends its outbox.
    if (!config.isInMemory())
        m_outboxLock = std::make_unique<OutboxLock>(config.storage.filePath);
    // The table's first use takes the rows read from the program's start, as it would its own.
    if (checkedAhead && !checkedAhead->rows.isEmpty())
        d->prompts.loadFrom(checkedAhead->rows);
}

LibraryStore::~LibraryStore() {
    finishEmptying(false);
    d->prompts.dropRowsReadAhead();
}

bool LibraryStore::holdsOutbox() const {
    return !m_outboxLock || m_outboxLock->held();
}

const QList<const EntitySchema*>& LibraryStore::allModels() {
    static const QList<const EntitySchema*> schemas{&CachedPrompt::schema(), &CachedCollection::schema(),
                                                    &LocalDraft::schema(), &WriteOp::schema(),
                                                    &KVMetadata::schema()};
    return schemas;
}

std::unique_ptr<LibraryStore> LibraryStore::openFirstAvailable(const QList<LibraryStoreConfig>& candidates,
                                                               StoreCheckAhead* checkedAhead) {
    QStringList failures;
    for (const LibraryStoreConfig& config : candidates) {
        try {
            const std::optional<StoreCheckAhead::Verdict> verdict =
                checkedAhead && !config.isInMemory() ? checkedAhead->takeVerdictFor(config.storage.filePath)
                                                     : std::nullopt;
            auto store = std::unique_ptr<LibraryStore>(new LibraryStore(config, verdict));
            store->m_openFailures = failures;
            qCDebug(lcStore).noquote()
                << "opened" << (config.isInMemory() ? QStringLiteral("in memory") : config.storage.filePath);
            return store;
        } catch (const StoreBusyError&) {
            throw; // in use, not broken: another file must not take its place
        } catch (const StoreError& error) {
            const QString where = config.isInMemory() ? QStringLiteral("memory") : config.storage.filePath;
            // The user reads what it means; SQLite's own words are for the log.
            failures << QStringLiteral("%1: %2").arg(where, error.description());
            qCWarning(lcStore).noquote() << "passed over" << where << error.message();
        }
    }
    return nullptr;
}

QList<LibraryStoreConfig> LibraryStore::defaultLocations(const QString& appGroupIdentifier) {
    QList<LibraryStoreConfig> locations;
    if (auto group = LibraryStoreConfig::appGroup(appGroupIdentifier))
        locations << *group;
    if (auto own = LibraryStoreConfig::applicationSupport())
        locations << *own;
    locations << LibraryStoreConfig::inMemory();
    return locations;
}

std::unique_ptr<LibraryStore> LibraryStore::openDefault(const QString& appGroupIdentifier) {
    auto store = openFirstAvailable(defaultLocations(appGroupIdentifier));
    if (!store)
        qFatal("Couldn't initialize LibraryStore in any mode — schema is likely invalid.");
    return store;
}

QList<CachedPromptPtr> LibraryStore::allPrompts(bool includeDeleted) {
    if (!d->prompts.hasChanges())
        return d->orderedPrompts(includeDeleted);
    // Unsaved changes (inside a transaction) are read as they stand.
    QList<CachedPromptPtr> list = d->prompts.all();
    if (!includeDeleted)
        list.removeIf([](const CachedPromptPtr& p) { return p->isSoftDeleted(); });
    return sortedStable(std::move(list), [](const CachedPromptPtr& a, const CachedPromptPtr& b) {
        return a->localModifiedAt() > b->localModifiedAt();
    });
}

void LibraryStore::readPromptsAhead() {
    if (isInMemory() || d->prompts.isLoaded() || d->prompts.isReadingAhead())
        return;
    // The last row id stands for the number of rows (counting them would read the whole table).
    QSqlQuery q(d->db);
    if (!q.exec(QStringLiteral("SELECT max(rowid) FROM CachedPrompt")) || !q.next())
        return; // read on first use, which reports the failure
    d->prompts.loadFrom(startReadingPromptRows(m_config, q.value(0).toLongLong()));
}

QList<QFuture<std::optional<PromptRows>>>
LibraryStore::startReadingPromptRows(const LibraryStoreConfig& config, qint64 lastRowId,
                                     PromptRowsVisitor visit) {
    // Parts of the table read side by side: the rows hold the bodies' pages between their
    // columns, so reading them is slow on one thread.
    const qint64 parts = std::clamp<qint64>(lastRowId / kRowsPerReadAheadPart, 1, kReadAheadParts);
    using Rows = std::optional<PromptRows>;
    QList<QFuture<Rows>> futures;
    for (qint64 part = 0; part < parts; ++part) {
        const qint64 first = part == 0 ? std::numeric_limits<qint64>::min() : lastRowId * part / parts + 1;
        const qint64 last =
            part == parts - 1 ? std::numeric_limits<qint64>::max() : lastRowId * (part + 1) / parts;
        auto promise = std::make_shared<QPromise<Rows>>();
        promise->start();
        futures.append(promise->future());
        QThreadPool::globalInstance()->start([promise, config, first, last, visit] {
            Rows read;
            {
                // A connection of the worker's own: Qt's connections stay on the thread that made them.
                const Connection connection;
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection.name);
                db.setDatabaseName(config.storage.filePath);
                db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
                                         .arg(config.busyTimeoutMs));
                if (db.open())
                    read = EntityTable<CachedPrompt>::readRows(db, first, last);
            }
            if (read && visit)
                visit(*read);
            promise->addResult(std::move(read));
            promise->finish();
        });
    }
    return futures;
}

QList<CachedCollectionPtr> LibraryStore::allCollections(bool includeDeleted) {
    QList<CachedCollectionPtr> list = d->collections.all();
    if (!includeDeleted)
        list.removeIf([](const CachedCollectionPtr& c) { return c->isSoftDeleted(); });
    return sortedStable(std::move(list), [](const CachedCollectionPtr& a, const CachedCollectionPtr& b) {
        return a->sortOrder() < b->sortOrder();
    });
}

void LibraryStore::readStoredPromptTexts(const std::function<void(qint64 id, QByteArrayView utf8)>& each) {
    // The rows an emptying is deleting are nobody's to read.
    if (d->emptying)
        return;
    {
        QSqlQuery q(d->db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT id, CAST(promptText AS BLOB) FROM CachedPrompt")))
            fail(q.lastError());
        while (q.next()) {
            const QByteArray bytes = q.value(1).toByteArray();
            each(q.value(0).toLongLong(), bytes);
        }
        if (q.lastError().isValid())
            fail(q.lastError());
    }
    // A pass over every row leaves the whole file resident through the memory map.
    releaseReadPages();
}

// A new map holds only the pages later reads touch.
void LibraryStore::releaseReadPages() {
    if (isInMemory())
        return;
    try {
        exec(d->db, QStringLiteral("PRAGMA mmap_size = 0"));
        exec(d->db, QStringLiteral("PRAGMA mmap_size = %1").arg(kMemoryMapBytes));
        exec(d->db, QStringLiteral("PRAGMA shrink_memory"));
    } catch (const StoreError&) {
        // The pages stay as they were: more memory, nothing wrong.
    }
}

CachedPromptPtr LibraryStore::prompt(qint64 id) {
    return d->prompts.find(id);
}

std::optional<qint64> LibraryStore::highestPromptId() {
    std::optional<qint64> highest;
    d->prompts.forEach([&](const CachedPromptPtr& prompt) {
        highest = std::max(highest.value_or(prompt->id()), prompt->id());
        return true;
    });
    return highest;
}

CachedCollectionPtr LibraryStore::collection(qint64 id) {
    return d->collections.find(id);
}

QList<LocalDraftPtr> LibraryStore::allDrafts() {
    return d->drafts.all();
}

void LibraryStore::upsertFromServer(const Prompt& record) {
    if (const CachedPromptPtr cached = d->prompts.find(record.id)) {
        cached->apply(record);
        cached->setSyncState(SyncState::synced);
    } else {
        d->prompts.insert(newCachedPrompt(record));
        d->newFromService.append(record.id);
    }
    save();
}

void LibraryStore::upsertFromServer(const PromptCollection& record) {
    if (const CachedCollectionPtr cached = d->collections.find(record.id)) {
        cached->apply(record);
        cached->setSyncState(SyncState::synced);
    } else {
        d->collections.insert(newCachedCollection(record));
    }
    save();
}

void LibraryStore::touchLastUsed(qint64 promptId, const QDateTime& at) {
    const CachedPromptPtr prompt = d->prompts.find(promptId);
    if (!prompt)
        return;
    prompt->setLastUsedAt(at);
    save();
}

void LibraryStore::hardDeletePrompt(qint64 id) {
    d->prompts.remove(d->prompts.find(id));
    save();
}

void LibraryStore::hardDeleteCollection(qint64 id) {
    d->collections.remove(d->collections.find(id));
    save();
}

void LibraryStore::markPromptDeleted(qint64 id, const QString& at) {
    if (const CachedPromptPtr prompt = d->prompts.find(id))
        prompt->setDeletedAt(at);
    save();
}

void LibraryStore::markCollectionDeleted(qint64 id, const QString& at) {
    if (const CachedCollectionPtr collection = d->collections.find(id))
        collection->setDeletedAt(at);
    save();
}

WriteOpPtr LibraryStore::enqueue(const WriteOpPtr& op) {
    d->writeOps.insert(op);
    save();
    return op;
}

QList<WriteOpPtr> LibraryStore::allWriteOps() {
    // all() is in entry order: the table's sequence for saved operations, then those not saved yet.
    return d->writeOps.all();
}

WriteOpPtr LibraryStore::writeOp(const QUuid& id) {
    return d->writeOps.find(id);
}

bool LibraryStore::anyWriteOp(const std::function<bool(const WriteOp&)>& test) {
    bool found = false;
    d->writeOps.forEach([&](const WriteOpPtr& op) {
        found = test(*op);
        return !found;
    });
    return found;
}

QList<WriteOpPtr> LibraryStore::writeOpsNaming(bool collection, qint64 id) {
    d->refreshNamed();
    return d->opsNaming.value(WriteOp::NamedRecord{collection, id});
}

quint64 LibraryStore::outboxMark() {
    d->refreshNamed();
    return d->outboxLooks;
}

bool LibraryStore::outboxTouchedSince(bool collection, qint64 id, quint64 mark) {
    d->refreshNamed();
    return d->outboxRebuiltAt > mark ||
           d->outboxTouchedAt.value(WriteOp::NamedRecord{collection, id}, 0) > mark;
}

QList<WriteOpPtr> LibraryStore::pendingWriteOps() {
    QList<WriteOpPtr> list = allWriteOps();
    list.removeIf([](const WriteOpPtr& op) {
        return op->statusRaw() != QLatin1String("pending") && op->statusRaw() != QLatin1String("inFlight");
    });
    return list;
}

void LibraryStore::deleteOp(const WriteOpPtr& op) {
    d->writeOps.remove(op);
    save();
}

void LibraryStore::saveOpUpdate() {
    save();
}

std::optional<QString> LibraryStore::metadata(const QString& key) {
    if (const KVMetadataPtr record = d->metadata.find(key))
        return record->value();
    return std::nullopt;
}

void LibraryStore::setMetadata(const std::optional<QString>& value, const QString& key) {
    const KVMetadataPtr record = d->metadata.find(key);
    if (record && value)
        record->setValue(*value);
    else if (record)
        d->metadata.remove(record);
    else if (value)
        d->metadata.insert(std::make_shared<KVMetadata>(key, *value));
    save();
}

QFuture<void> LibraryStore::committedToDisk() {
    return d->diskSync.reportedCommitsSynced();
}

QFuture<void> LibraryStore::logFolded() {
    return d->diskSync.foldSettled();
}

void LibraryStore::clear() {
    if (d->batchDepth > 0)
        throw StoreError(QStringLiteral("The store cannot be cleared inside a transaction."));
    finishEmptying(true);
    // An erase still owed stays owed through any emptying: deleting rows erases nothing it is
    // owed for.
    const bool owed = !isInMemory() && metadata(QString::fromLatin1(KVMetadataKey::eraseOwed)).has_value();
    d->inTransaction([this, owed] { StoreEmptying::deleteAllRows(d->db, owed); });
    d->diskSync.syncSoon();
    d->forgetEverything(false, owed);
    qCDebug(lcStore) << "cleared";
    StoreChanges changes;
    changes.cleared = true;
    emit changed(changes);
}

void LibraryStore::eraseDeletedContent() {
    if (isInMemory())
        return;
    if (d->batchDepth > 0)
        throw StoreError(QStringLiteral("The store cannot be erased inside a transaction."));
    if (const std::exception_ptr failure = emptyNow(StoreEmptying::Steps::eraseOnly).eraseFailure)
        std::rethrow_exception(failure);
    qCDebug(lcStore) << "erased deleted content";
}

std::optional<QString> LibraryStore::clearAndErase() {
    if (isInMemory()) {
        clear();
        return std::nullopt;
    }
    const StoreEmptyingOutcome& outcome = emptyNow(StoreEmptying::Steps::emptyAndErase);
    if (outcome.emptyFailure)
        std::rethrow_exception(outcome.emptyFailure);
    if (outcome.eraseFailure) {
        try {
            std::rethrow_exception(outcome.eraseFailure);
        } catch (const StoreError& failure) {
            return failure.message();
        }
    }
    return std::nullopt;
}

const StoreEmptyingOutcome& LibraryStore::emptyNow(StoreEmptying::Steps steps) {
    finishEmptying(true);
    startEmptying(steps);
    finishEmptying(true);
    return d->lastEmptying;
}

void LibraryStore::startClearAndErase() {
    if (isInMemory()) {
        clear();
        return;
    }
    if (d->emptying && d->emptyingSteps == StoreEmptying::Steps::emptyAndErase)
        return;
    finishEmptying(true);
    startEmptying(StoreEmptying::Steps::emptyAndErase);
}

void LibraryStore::startErase() {
    if (isInMemory() || d->emptying)
        return;
    startEmptying(StoreEmptying::Steps::eraseOnly);
}

bool LibraryStore::emptyingRuns() const {
    return d->emptying.has_value();
}

bool LibraryStore::holdsLibraryRows() {
    if (isInMemory())
        return true;
    for (const EntitySchema* schema : allModels()) {
        QSqlQuery q(d->db);
        if (schema == &KVMetadata::schema()) {
            q.prepare(QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"key\" <> ? LIMIT 1").arg(schema->table));
            q.addBindValue(QString::fromLatin1(KVMetadataKey::eraseOwed));
        } else {
            q.prepare(QStringLiteral("SELECT 1 FROM \"%1\" LIMIT 1").arg(schema->table));
        }
        if (!q.exec())
            fail(q.lastError());
        if (q.next())
            return true;
    }
    return false;
}

StoreEmptyingOutcome LibraryStore::lastEmptying() const {
    return d->lastEmptying;
}

void LibraryStore::startEmptying(StoreEmptying::Steps steps) {
    if (d->batchDepth > 0)
        throw StoreError(QStringLiteral("The store cannot be emptied inside a transaction."));
    const bool emptying = steps == StoreEmptying::Steps::emptyAndErase;
    // Owed before anything is deleted: an emptying that fails, waits or is cut short is finished
    // by whoever finds the record, before anything reads the file.
    // Recorded once: a sign-out records it before it drops the token, and a retry finds it there
    // (on the disk now if only memory held it so far).
    if (emptying && !OwedWipe::owed(m_config))
        OwedWipe::record(m_config);
    else if (emptying)
        OwedWipe::recordHeld(m_config);
    QPromise<StoreEmptyingOutcome> promise;
    d->emptying = promise.future();
    d->emptyingSteps = steps;
    const quint64 run = ++d->emptyings;
    promise.start();
    d->emptyingThread = std::thread([promise = std::move(promise), file = m_config.storage.filePath, steps,
                                     diskSync = &d->diskSync]() mutable {
        promise.addResult(StoreEmptying::run(file, steps, *diskSync));
        promise.finish();
    });
    auto* watcher = new QFutureWatcher<StoreEmptyingOutcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        if (run == d->emptyings)
            finishEmptying(true);
    });
    watcher->setFuture(*d->emptying);
    if (!emptying)
        return;
    // Nothing of the library is read from here on: the tables read as empty.
    d->forgetEverything(false, false);
    qCDebug(lcStore) << "emptying";
    StoreChanges changes;
    changes.cleared = true;
    emit changed(changes);
}

void LibraryStore::finishEmptying(bool tell) {
    if (!d->emptying)
        return;
    d->emptying->waitForFinished();
    d->lastEmptying = d->emptying->result();
    d->emptying.reset();
    d->emptyingThread.join();
    const StoreEmptyingOutcome& outcome = d->lastEmptying;
    if (d->emptyingSteps == StoreEmptying::Steps::emptyAndErase) {
        // The emptied store records the erase it owes now: the emptying itself is done.
        if (!outcome.emptyFailure && !OwedWipe::settle(m_config.storage.filePath))
            qCWarning(lcStore) << "The record of the owed emptying could not be removed:"
                               << OwedWipe::recordBeside(m_config.storage.filePath);
        // A file that kept its rows (its emptying still owed) is not read back in either: it is
        // emptied before anybody uses the store, and nothing of it shows meanwhile.
        d->forgetEverything(false, true);
    } else {
        d->metadata.forgetAll(true);
    }
    if (tell)
        emit emptyingEnded();
}

void LibraryStore::insert(const CachedPromptPtr& prompt) {
    d->prompts.insert(prompt);
}
void LibraryStore::insert(const CachedCollectionPtr& collection) {
    d->collections.insert(collection);
}
void LibraryStore::insert(const LocalDraftPtr& draft) {
    d->drafts.insert(draft);
}
void LibraryStore::insert(const WriteOpPtr& op) {
    d->writeOps.insert(op);
}
void LibraryStore::insert(const KVMetadataPtr& record) {
    d->metadata.insert(record);
}
void LibraryStore::remove(const CachedPromptPtr& prompt) {
    d->prompts.remove(prompt);
}
void LibraryStore::remove(const CachedCollectionPtr& collection) {
    d->collections.remove(collection);
}
void LibraryStore::remove(const LocalDraftPtr& draft) {
    d->drafts.remove(draft);
}
void LibraryStore::remove(const WriteOpPtr& op) {
    d->writeOps.remove(op);
}
void LibraryStore::remove(const KVMetadataPtr& record) {
    d->metadata.remove(record);
}

bool LibraryStore::hasChanges() const {
    return d->hasChanges();
}

void LibraryStore::save() {
    if (d->batchDepth == 0)
        commitStaged();
}

void LibraryStore::commitStaged() {
    if (!d->hasChanges())
        return;
    d->inTransaction([this] {
        d->prompts.write();
        d->collections.write();
        d->drafts.write();
        d->writeOps.write();
        d->metadata.write();
    });
    d->diskSync.syncSoon();
    StoreChanges changes;
    changes.prompts = d->prompts.commitDone();
    // A burst (a pull's page, an import) brings in many bodies nobody reads yet: the file holds
    // them now, so they are read back when someone does rather than kept decoded in memory.
    // So do the new prompts of a smaller save from the service (a create's answer, a short page).
    if (changes.prompts.inserted.size() + changes.prompts.updated.size() >= kBulkCommitPrompts)
        d->prompts.releaseStoredTexts(changes.prompts.inserted + changes.prompts.updated);
    else if (!d->newFromService.isEmpty())
        d->prompts.releaseStoredTexts(d->newFromService);
    d->newFromService.clear();
    changes.collections = d->collections.commitDone();
    changes.drafts = d->drafts.commitDone();
    changes.writeOps = d->writeOps.commitDone();
    // Likewise the payloads of many operations queued at once (an import's slice): each is read
    // back when its operation is sent.
    if (changes.writeOps.inserted.size() >= kBulkCommitPrompts)
        d->writeOps.releaseStoredTexts(changes.writeOps.inserted);
    changes.metadata = d->metadata.commitDone();
    d->followCommit(changes.prompts);
    qCDebug(lcStore) << "committed" << changes.prompts.inserted.size() << "new,"
                     << changes.prompts.updated.size() << "changed," << changes.prompts.deleted.size()
                     << "removed prompts," << changes.writeOps.inserted.size() << "queued operations";
    emit changed(changes);
}

void LibraryStore::rollback() {
    d->newFromService.clear();
    d->prompts.discard();
    d->collections.discard();
    d->drafts.discard();
    d->writeOps.discard();
    d->metadata.discard();
}

void LibraryStore::transaction(const std::function<void()>& work) {
    ++d->batchDepth;
    try {
        work();
    } catch (...) {
        if (--d->batchDepth == 0)
            rollback();
        throw;
    }
    if (--d->batchDepth > 0)
        return;
    try {
        commitStaged();
    } catch (...) {
        rollback();
        throw;
    }
}

} // namespace cadrel::core
