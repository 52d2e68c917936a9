#pragma once

#include "core/store/CachedCollection.h"
#include "core/store/CachedPrompt.h"
#include "core/store/StoreError.h"
#include "core/store/WriteOp.h"
#include "core/store/WriteOpKind.h"
#include "core/sync/BackgroundWriter.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace cadrel::core {

class LibraryStore;
class StoreError;
class SyncEngine;
struct Prompt;
struct PromptCollection;

// The fields of a prompt an edit may change; absent fields keep their value. Nullable fields take
// an inner nullopt to clear them.
struct PromptEdit {
    std::optional<QString> title;
    std::optional<std::optional<QString>> promptDescription;
    std::optional<QString> promptText;
    std::optional<QStringList> tags;
    std::optional<QString> outputTypeRaw;
    std::optional<std::optional<QString>> outputJSON;
    std::optional<std::optional<QString>> model;
    std::optional<bool> isDraft;
    std::optional<bool> nsfw;
    std::optional<std::optional<QString>> sourceUrl;
    std::optional<bool> favorite;

    // Sets the given fields on the prompt (and hasVariables when the text changes).
    void applyTo(CachedPrompt& prompt) const;
};

// Where one collection goes in a move: its parent and its place among its siblings.
struct CollectionPlacement {
    qint64 id = 0;
    std::optional<qint64> parentId;
    qint64 sortOrder = 0;
    friend bool operator==(const CollectionPlacement&, const CollectionPlacement&) = default;
};

// The one path for local-first changes of prompts and collections. Each change is one store
// transaction holding the record change, its sync bookkeeping and the outbox operation that tells
// the service (its payload built from the cached record, so an update always carries the whole
// record); then the sync engine is asked to drain. A failed commit changes nothing, is logged and
// still asks for the drain; the methods return whether it committed. Never suspends, so the
// outcome never depends on the view that asked. Owned by the composition root; main thread only.
//
// Work that writes after a suspension takes a BackgroundWriter first: when the sync engine reports
// the account ended (SyncEngine::accountEnded: sign-out, an expired session, another account, an
// emptied store), every such writer taken before is refused here, in the one write path.
class LocalWrites {
public:
    LocalWrites(LibraryStore& store, SyncEngine& sync);
    ~LocalWrites();
    Q_DISABLE_COPY_MOVE(LocalWrites)

    LibraryStore& store() const { return m_store; }
    SyncEngine& sync() const { return m_sync; }

    // Prompts. The toggles negate the value read now; the table of what each writes is the
    // library's contract with the sync engine: updates and the favourite carry the full record
    // and the content stamp, pin and archive are bodiless toggles, trash and restore leave
    // localModifiedAt alone.
    bool updatePrompt(const CachedPromptPtr& prompt, const PromptEdit& edit);
    // The same with keys laid over the update's payload (the editor's "output" and
    // "versionMessage"); an update is always the whole record.
    bool updatePrompt(const CachedPromptPtr& prompt, const PromptEdit& edit, const QJsonObject& overrides);
    // The same sent on the content stamp the edit was made on, where that is not the record's
    // stamp now (a form held open while a pull brought in another device's change).
    bool updatePrompt(const CachedPromptPtr& prompt, const PromptEdit& edit, const QJsonObject& overrides,
                      std::optional<QString> madeOnStamp);
    bool toggleFavorite(const CachedPromptPtr& prompt);
    bool togglePin(const CachedPromptPtr& prompt);
    bool toggleArchive(const CachedPromptPtr& prompt);
    // Nothing happens when the flag already has the value.
    bool setArchived(const CachedPromptPtr& prompt, bool archived);
    // tag: trimmed, not empty. Appended unless a tag equals it ignoring case; the update is queued
    // either way.
    bool addTag(const CachedPromptPtr& prompt, const QString& tag);
    // Stamped now; at: the trash stamp of a bulk move (trashTime()).
    bool moveToTrash(const CachedPromptPtr& prompt);
    bool moveToTrash(const CachedPromptPtr& prompt, const QString& at);
    bool restore(const CachedPromptPtr& prompt);
    bool deletePermanently(const CachedPromptPtr& prompt);

    // Collections. Provisional collections (negative ids) exist only here until the service has
    // created them: their pending create carries their values, and once it may have left, their
    // changes follow it (the service's record takes their place when the create is answered).
    // Like the collection editor's contract, edits leave localModifiedAt and the sync state alone.
    // Inserts the provisional collection and queues its create (name, icon and parentId when set).
    // The row stays, marked pendingCreate, until the service's record replaces it (or the service
    // refuses the create).
    bool createCollection(const CachedCollectionPtr& provisional);
    // Sets name, icon and parent; the update carries all three.
    bool updateCollection(const CachedCollectionPtr& collection, const QString& name,
                          const std::optional<QString>& icon, std::optional<qint64> parentId);
    // Applies every placement (unknown ids skipped); each gets an update with sortOrder and parentId.
    bool placeCollections(const QList<CollectionPlacement>& placements);
    bool deleteCollection(const CachedCollectionPtr& collection);
    // Queues the service's "add to collection" for a prompt the service already has; the cached
    // records are not touched (membership is the service's).
    bool addPromptToCollection(qint64 collectionId, qint64 promptId);

    // Queues an update of the prompt with this payload and no content stamp, so it replaces the
    // service's version ("keep mine" after a conflict); the cached record is not touched. An empty
    // payload is refused. The operations the service rejected for the prompt are retired in the
    // same transaction: the conflict is settled, and they no longer hold the record.
    bool overwritePrompt(qint64 promptId, const QJsonObject& payload);
    // The same for a collection: an update carrying the user's fields.
    bool overwriteCollection(qint64 collectionId, const QJsonObject& payload);
    // "Use server": the service's record is stored as synced and the rejected operations are
    // retired, in one transaction.
    bool takeServerVersion(const Prompt& record);
    bool takeServerVersion(const PromptCollection& record);
    // The user's own version of a record the service rejected as a conflict, whatever a later
    // pull put into the cache: the payloads of its rejected updates laid over each other, oldest
    // first (a collection's move carries only its place). None when no rejected update is left.
    std::optional<QJsonObject> rejectedUpdatePayload(qint64 promptId) const;
    std::optional<QJsonObject> rejectedCollectionPayload(qint64 collectionId) const;
    // Queues the creation of a new prompt with this body (an import); nothing is cached until the
    // service answers. Asks for no drain: the importer drains once at its end.
    bool queuePromptCreate(const QJsonObject& payload);
    // A prompt's create about to be sent outside the drain (OnlineCreate), entered in the outbox in
    // flight as the drain marks its own sends: queued as made now, with the send record naming it
    // (the record only moves forward), so should its answer be lost, or the program stop before it
    // is back, the drain checks the service for its copy before anything is sent again. `alongside`
    // joins the transaction. Through the writer taken when the create started; refused once its
    // account ended. The operation, or none when nothing was written.
    WriteOpPtr queueSendingCreate(const BackgroundWriter& writer, const QJsonObject& payload,
                                  const std::function<void()>& alongside = {});

    // Why the last write did not queue its operation (a failed commit, or an update whose payload
    // could not be built), in words for the user; empty after a write that went through. A failed
    // commit leaves the cached records as they were, so the view that asked still holds the edit.
    QString lastError() const { return m_lastError; }
    // The store's failure behind the last write that did not go through, if that is why: for a
    // caller that says it in its own words. None after a write that went through or was refused.
    const std::optional<StoreError>& lastStoreFailure() const { return m_lastStoreFailure; }
    // What the user is told when a change could not be stored ("Couldn't save: the disk is full").
    static QString saveFailureText(const StoreError& error);

    // Runs several changes as one transaction with one drain request at the end (bulk edits).
    // Changes made inside do not request drains of their own.
    bool batch(const std::function<void()>& changes);

    // A writer for a job that starts now and writes later (see BackgroundWriter).
    BackgroundWriter backgroundWriter();
    // What lastError() says after a writer's write was refused.
    static QString accountEndedText();

    // The trash stamp: UTC, whole seconds, "Z" (2026-12-11T12:30:05Z).
    static QString trashTime(const QDateTime& at = QDateTime::currentDateTimeUtc());
    // The update sent for a collection: name, icon and parentId (null when absent).
    static QJsonObject collectionPayload(const CachedCollection& collection);
    // The create sent for a collection: name, then icon and parentId only when present.
    static QJsonObject collectionCreatePayload(const CachedCollection& collection);
    // The move sent for a collection: sortOrder and parentId (null at the top level).
    static QJsonObject placementPayload(const CachedCollection& collection);
    static bool isProvisional(qint64 id) { return id < 0; }

private:
    friend class BackgroundWriter;
    quint64 account() const { return m_account; }
    // A writer's changes, as batch() (requestDrain) or as a commit without a drain request.
    bool writeFor(quint64 account, const std::function<void()>& changes, bool requestDrain);
    // The one place a transaction of this path runs: refused while a writer whose account ended
    // is writing; a store failure is logged and becomes lastError().
    bool transact(const char* what, const std::function<void()>& work);

    // The change and an operation whose payload is built after it, in one transaction.
    // A payload of none (it cannot be built) stores the change without an operation and fails.
    bool write(const char* what, const std::function<void()>& change, WriteOpKind kind,
               std::optional<qint64> targetId, const std::function<std::optional<QJsonObject>()>& payload,
               std::optional<QString> stamp);
    void enqueue(WriteOpKind kind, std::optional<qint64> targetId, const QJsonObject& payload,
                 std::optional<QString> stamp);
    bool commit(const char* what, const std::function<void()>& work, bool requestDrain = true);
    bool setArchivedNow(const CachedPromptPtr& prompt, bool archived, std::optional<QString> stamp);
    void drained();
    std::optional<QJsonObject> promptPayload(const CachedPrompt& prompt);
    // True (with the reason in lastError) when the prompt's stored body cannot be read back.
    bool refuseUnreadable(const CachedPrompt& prompt, const char* what);
    QList<WriteOpPtr> rejectedUpdates(bool collection, qint64 id) const;
    std::optional<QString> metStamp(qint64 promptId) const;
    std::optional<QJsonObject> rejectedPayload(bool collection, qint64 id) const;
    // Deletes the operations of the record that wait on a conflict.
    void retireConflicts(bool collection, qint64 id);
    bool overwrite(bool collection, qint64 id, const QJsonObject& payload);
    // Sends a provisional collection's change with its owed create; true when the create was
    // cancelled (a delete before any drain took it up).
    bool followOwedCreate(const CachedCollection& collection, WriteOpKind kind, const QJsonObject& payload);

    LibraryStore& m_store;
    SyncEngine& m_sync;
    int m_batchDepth = 0;
    QString m_lastError;
    std::optional<StoreError> m_lastStoreFailure;
    // Bumped when the account ends; a writer carries the value it was taken at.
    quint64 m_account = 0;
    // The account of the writer whose changes are being written, if any.
    std::optional<quint64> m_writingFor;
    QMetaObject::Connection m_accountEnded;
    // A change a batch refused, said once the batch ends.
    QString m_batchRefusal;
};

} // namespace cadrel::core
