#pragma once

#include "core/store/CachedCollection.h"
#include "core/store/CachedPrompt.h"
#include "core/store/KVMetadata.h"
#include "core/store/LibraryStoreConfig.h"
#include "core/store/LocalDraft.h"
#include "core/store/StoreChanges.h"
#include "core/store/StoreCheckAhead.h"
#include "core/store/StoreEmptying.h"
#include "core/store/WriteOp.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace cadrel::core {

class OutboxLock;
struct Prompt;
struct PromptCollection;

// The library's local store: one SQLite file (or memory) holding cached prompts and collections,
// local drafts, the outbox of write operations and key/value metadata.
//
// The store is also the main context: it owns every object it returns (one object per stored row,
// shared with callers), callers change objects through their setters, and save() writes all staged
// inserts, changes and deletions in one transaction, then emits changed(). Every operation that
// changes something saves before it returns; inside transaction() those saves join one commit.
// Failures of the database throw StoreError. Main thread only.
class LibraryStore : public QObject {
    Q_OBJECT

public:
    // Throws StoreError when the store cannot be opened or its schema set up.
    explicit LibraryStore(const LibraryStoreConfig& config, QObject* parent = nullptr);
    ~LibraryStore() override;

    // Tries each location in order and returns the first store that opens, or null. The reasons
    // the earlier locations failed are kept in the store's openFailures(). A location that is only
    // busy (another program keeps its write lock past the busy time-out) ends the search with
    // StoreBusyError: a file in use is not broken, and another must not stand in for it.
    // A file checked ahead (at the program's start) is not checked again unless it changed since.
    static std::unique_ptr<LibraryStore> openFirstAvailable(const QList<LibraryStoreConfig>& candidates,
                                                            StoreCheckAhead* checkedAhead = nullptr);
    // The app-group location, then the application's own folder, then memory.
    static QList<LibraryStoreConfig> defaultLocations(const QString& appGroupIdentifier);
    // openFirstAvailable over defaultLocations; stops the process when not even memory opens.
    static std::unique_ptr<LibraryStore> openDefault(const QString& appGroupIdentifier);

    // How much of the file the store reads through a memory map.
    static constexpr qint64 memoryMapBytes = 256 * 1024 * 1024;
    // The five entities of the schema, in order.
    static const QList<const EntitySchema*>& allModels();

    const LibraryStoreConfig& config() const { return m_config; }
    bool isInMemory() const { return m_config.isInMemory(); }
    // Whether this store may send its outbox: no other program held the file's outbox lock when it
    // opened (OutboxLock; kept until the store ends). A store in memory is nobody else's.
    bool holdsOutbox() const;
    // Why the locations tried before this one could not be opened ("<path>: <reason>"), so the
    // application can tell the user when the library lives in memory only.
    const QStringList& openFailures() const { return m_openFailures; }

    // Live prompts (or all), most recently changed here first.
    QList<CachedPromptPtr> allPrompts(bool includeDeleted = false);
    // Starts reading the cached prompts from the file on a worker thread, so the first call that
    // needs them (allPrompts(), prompt(), a save) only waits for what is left of that read. For a
    // start, while other work goes on; does nothing in memory, once the prompts are read, or while
    // they are being read (since the program's start, StoreCheckAhead).
    void readPromptsAhead();
    // Live collections (or all), by ascending sortOrder.
    QList<CachedCollectionPtr> allCollections(bool includeDeleted = false);
    CachedPromptPtr prompt(qint64 id);
    // Every stored prompt body, as saved, with its prompt's id, in one pass over the file (bodies
    // are otherwise read one by one when first asked for). The bytes are valid during the call only.
    // Afterwards the pages the pass read are let go of (the file's memory map is dropped and made
    // again as later reads need it).
    void readStoredPromptTexts(const std::function<void(qint64 id, QByteArrayView utf8)>& each);
    // Lets go of the file's pages that reads left in memory (the memory map and the page cache);
    // later reads bring back what they need. For after a burst of reads, such as a pull's.
    void releaseReadPages();
    CachedCollectionPtr collection(qint64 id);
    // The highest id of a cached prompt (trashed ones too), none while none is cached.
    std::optional<qint64> highestPromptId();
    QList<LocalDraftPtr> allDrafts();

    // Updates the cached object with the record's id (or inserts a new one) and marks it synced.
    void upsertFromServer(const Prompt& record);
    void upsertFromServer(const PromptCollection& record);
    // Nothing happens (and nothing is saved) when no prompt has the id.
    void touchLastUsed(qint64 promptId, const QDateTime& at);
    void hardDeletePrompt(qint64 id);
    void hardDeleteCollection(qint64 id);
    // at: the deletion time as the service's ISO 8601 text.
    void markPromptDeleted(qint64 id, const QString& at);
    void markCollectionDeleted(qint64 id, const QString& at);

    WriteOpPtr enqueue(const WriteOpPtr& op);
    // Operations still owed to the service (pending, or in flight when the program stopped), oldest first;
    // operations created in the same millisecond keep the order in which they entered the store.
    QList<WriteOpPtr> pendingWriteOps();
    // Every operation, whatever its status, in the same order.
    QList<WriteOpPtr> allWriteOps();
    // The operation with this id, if the store holds it.
    WriteOpPtr writeOp(const QUuid& id);
    // Whether any operation satisfies test, looking at them in no particular order (no sort).
    bool anyWriteOp(const std::function<bool(const WriteOp&)>& test);
    // The operations that name a record (WriteOp::namedRecords()), whatever their status, in no
    // particular order: kept up to date beside the operations, so it costs what changed since the
    // last ask rather than a look at every operation.
    QList<WriteOpPtr> writeOpsNaming(bool collection, qint64 id);
    // A mark of the outbox as it stands, and whether an operation naming a record was queued,
    // changed or ended since that mark (in this run): a copy of the record read from the service
    // after the mark may be older than what such an operation's answer wrote.
    quint64 outboxMark();
    bool outboxTouchedSince(bool collection, qint64 id, quint64 mark);
    void deleteOp(const WriteOpPtr& op);
    // Saves changes made to operations' attributes.
    void saveOpUpdate();

    std::optional<QString> metadata(const QString& key);
    // No value removes the key.
    void setMetadata(const std::optional<QString>& value, const QString& key);

    // Finishes once everything this store committed so far is on the disk. Commits do not wait for
    // it: each asks for a sync on a worker thread, which this joins.
    QFuture<void> committedToDisk();
    // Finishes once the fold of the store's log running now (if any) is over. The log is folded
    // back into the file on a worker thread, and can start over from its beginning only in a gap
    // between two commits: a writer of many large commits in a row waits for this between them.
    QFuture<void> logFolded();

    // Deletes every object of every entity in one transaction; on failure nothing is deleted.
    void clear();
    // Leaves nothing of deleted rows readable in the file or its log: the file is rebuilt without
    // its free pages and the log is folded back and cut to nothing. Called once the store was
    // emptied for another person (a sign-out, another account); throws StoreError, and a log that a
    // reader holds on to stays as it was (the error says so). Waits for the erase, made on a thread
    // of its own (startErase()).
    void eraseDeletedContent();
    // Empties the store for another person (a sign-out, another account) and erases what the
    // deletions leave. The deletions leave the pages they free as they are: the rebuild drops them
    // all at once, where overwriting each would first write the whole library to the log again.
    // Throws StoreError when the deletions fail (nothing deleted); returns why the erase could not
    // be done (nothing when it was), the store being empty either way. Waits for the emptying,
    // made on a thread of its own (startClearAndErase()).
    std::optional<QString> clearAndErase();

    // The same without waiting: the emptying is owed beside the file (OwedWipe) and every object
    // leaves the store at once, so nothing of the library is read from here on (changed() tells,
    // as a clear does); the rows are deleted and the file rebuilt on a thread of its own, and
    // emptyingEnded() follows, with lastEmptying() telling what was done. The store refuses to
    // write meanwhile. A store in memory is cleared at once. A call while one runs joins it.
    void startClearAndErase();
    // The erase on its own, the same way.
    void startErase();
    bool emptyingRuns() const;
    // Whether the file holds anything of anybody's library: any row but the record of an erase
    // still owed (all an emptying leaves). Throws StoreError; true in memory.
    bool holdsLibraryRows();
    // What the last emptying or erase that ended did.
    StoreEmptyingOutcome lastEmptying() const;

    // Main context: stage inserts and deletions; save() writes them.
    void insert(const CachedPromptPtr& prompt);
    void insert(const CachedCollectionPtr& collection);
    void insert(const LocalDraftPtr& draft);
    void insert(const WriteOpPtr& op);
    void insert(const KVMetadataPtr& record);
    void remove(const CachedPromptPtr& prompt);
    void remove(const CachedCollectionPtr& collection);
    void remove(const LocalDraftPtr& draft);
    void remove(const WriteOpPtr& op);
    void remove(const KVMetadataPtr& record);

    bool hasChanges() const;
    // Writes every staged change in one transaction. On failure the changes stay staged. Inside
    // transaction() it waits for the unit of work's own commit.
    void save();
    // Drops every staged change: objects get their saved values back.
    void rollback();
    // Runs work as one unit: the saves of the operations it calls are deferred, and everything it
    // staged is committed in one transaction at the end (so a local edit and its WriteOp are saved
    // together or not at all). If work throws or the commit fails, every unsaved change is rolled
    // back and the error passed on. Nested calls join the outermost one.
    void transaction(const std::function<void()>& work);

signals:
    // After each committed save or clear, with what it changed.
    void changed(const cadrel::core::StoreChanges& changes);
    // After an emptying or erase made on a thread of its own ended, done or not.
    void emptyingEnded();

private:
    friend class StoreCheckAhead;
    LibraryStore(const LibraryStoreConfig& config,
                 const std::optional<StoreCheckAhead::Verdict>& checkedAhead, QObject* parent = nullptr);
    // Reads the rows of the file's prompts on worker threads, in parts by row id; `visit` sees each
    // part read on its thread before the part is done.
    static QList<QFuture<std::optional<PromptRows>>>
    startReadingPromptRows(const LibraryStoreConfig& config, qint64 lastRowId, PromptRowsVisitor visit = {});
    void commitStaged();
    void startEmptying(StoreEmptying::Steps steps);
    // Runs one on the caller's behalf: the one running ends first, this one is waited for.
    const StoreEmptyingOutcome& emptyNow(StoreEmptying::Steps steps);
    // Takes the outcome of the emptying that runs (waiting for it), telling the store's users
    // when `tell`.
    void finishEmptying(bool tell);

    struct Private;
    LibraryStoreConfig m_config;
    std::unique_ptr<OutboxLock> m_outboxLock;
    QStringList m_openFailures;
    std::unique_ptr<Private> d;
};

} // namespace cadrel::core
