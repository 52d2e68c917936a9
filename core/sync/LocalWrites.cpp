#include "core/sync/LocalWrites.h"

#include "core/models/Prompt.h"
#include "core/models/PromptCollection.h"
#include "core/store/JsonText.h"
#include "core/store/LibraryStore.h"
#include "core/store/PromptPayload.h"
#include "core/store/StoreError.h"
#include "core/store/WriteOp.h"
#include "core/sync/EngineClock.h"
#include "core/sync/RecordBefore.h"
#include "core/sync/SendRecord.h"
#include "core/sync/ServiceRecords.h"
#include "core/sync/SyncCoordinator.h"
#include "core/sync/SyncEngine.h"
#include "core/sync/WriteOpExecutor.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QUuid>

#include <utility>

namespace cadrel::core {
namespace {

QDateTime now() {
    return QDateTime::currentDateTimeUtc();
}

// When an operation is queued, by the engine's wall clock (tests step it forward and back): shown,
// never compared; the queue's order is the store's own.
QDateTime queuedAt(const SyncEngine& sync) {
    const auto* engine = qobject_cast<const SyncCoordinator*>(&sync);
    return engine ? engine->clock().wallTime() : now();
}

QJsonValue orNull(const std::optional<QString>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue orNull(const std::optional<qint64>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

bool hasTagIgnoringCase(const QStringList& tags, const QString& tag) {
    for (const QString& t : tags) {
        if (t.compare(tag, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void markUpdated(CachedPrompt& prompt) {
    prompt.setSyncState(SyncState::pendingUpdate);
    prompt.setLocalModifiedAt(now());
}

} // namespace

void PromptEdit::applyTo(CachedPrompt& prompt) const {
    if (title)
        prompt.setTitle(*title);
    if (promptDescription)
        prompt.setPromptDescription(*promptDescription);
    if (promptText) {
        prompt.setPromptText(*promptText);
        prompt.recomputeHasVariables();
    }
    if (tags)
        prompt.setTags(*tags);
    if (outputTypeRaw)
        prompt.setOutputTypeRaw(*outputTypeRaw);
    if (outputJSON)
        prompt.setOutputJSON(*outputJSON);
    if (model)
        prompt.setModel(*model);
    if (isDraft)
        prompt.setIsDraft(*isDraft);
    if (nsfw)
        prompt.setNsfw(*nsfw);
    if (sourceUrl)
        prompt.setSourceUrl(*sourceUrl);
    if (favorite)
        prompt.setFavorite(*favorite);
}

LocalWrites::LocalWrites(LibraryStore& store, SyncEngine& sync) : m_store(store), m_sync(sync) {
    // Every writer taken so far belongs to the account that ended.
    m_accountEnded = QObject::connect(&m_sync, &SyncEngine::accountEnded, &m_sync, [this] { ++m_account; });
}

LocalWrites::~LocalWrites() {
    QObject::disconnect(m_accountEnded);
}

BackgroundWriter LocalWrites::backgroundWriter() {
    return BackgroundWriter(*this, m_account, m_store.outboxMark());
}

QString LocalWrites::accountEndedText() {
    // Read by whoever is at the screen now, often another account: it says what happened meanwhile.
    return QStringLiteral("Not saved: the account it was started from was signed out before the save could "
                          "finish, so nothing of it was added here.");
}

bool LocalWrites::transact(const char* what, const std::function<void()>& work) {
    m_lastError.clear();
    m_lastStoreFailure.reset();
    if (m_writingFor && *m_writingFor != m_account) {
        qInfo("Library: %s was not saved: its account is no longer signed in", what);
        m_lastError = accountEndedText();
        return false;
    }
    try {
        m_store.transaction(work);
    } catch (const StoreError& error) {
        qWarning("Library: saving %s failed: %s", what, qPrintable(error.message()));
        m_lastError = saveFailureText(error);
        m_lastStoreFailure = error;
        return false;
    }
    return true;
}

bool LocalWrites::writeFor(quint64 account, const std::function<void()>& changes, bool requestDrain) {
    const std::optional<quint64> outer = std::exchange(m_writingFor, account);
    const auto restore = qScopeGuard([&] { m_writingFor = outer; });
    // A refused write asks for no drain either: the outbox is the next account's.
    if (requestDrain && account == m_account)
        return batch(changes);
    return commit("a background change", changes, false);
}

bool LocalWrites::commit(const char* what, const std::function<void()>& work, bool requestDrain) {
    const bool committed = transact(what, work);
    if (requestDrain)
        drained();
    return committed;
}

void LocalWrites::drained() {
    if (m_batchDepth == 0)
        m_sync.requestDrain();
}

void LocalWrites::enqueue(WriteOpKind kind, std::optional<qint64> targetId, const QJsonObject& payload,
                          std::optional<QString> stamp) {
    const auto op = std::make_shared<WriteOp>(QUuid::createUuid(), kind, targetId, payload, std::move(stamp));
    op->setCreatedAt(queuedAt(m_sync));
    m_store.insert(op);
}

bool LocalWrites::write(const char* what, const std::function<void()>& change, WriteOpKind kind,
                        std::optional<qint64> targetId,
                        const std::function<std::optional<QJsonObject>()>& payload,
                        std::optional<QString> stamp) {
    QString unbuilt;
    const bool committed = commit(what, [&] {
        change();
        if (const std::optional<QJsonObject> body = payload())
            enqueue(kind, targetId, *body, stamp);
        else
            unbuilt = QStringLiteral("Couldn't send this change: ") +
                      (m_lastError.isEmpty() ? QStringLiteral("it could not be built.") : m_lastError);
    });
    if (!committed || unbuilt.isEmpty())
        return committed;
    // Never an empty update: the change stays pending here and nothing is queued.
    qWarning("Library: %s was stored but not queued: %s", what, qPrintable(unbuilt));
    m_lastError = unbuilt;
    return false;
}

bool LocalWrites::overwritePrompt(qint64 promptId, const QJsonObject& payload) {
    return overwrite(false, promptId, payload);
}

bool LocalWrites::overwriteCollection(qint64 collectionId, const QJsonObject& payload) {
    return overwrite(true, collectionId, payload);
}

bool LocalWrites::overwrite(bool collection, qint64 id, const QJsonObject& payload) {
    if (payload.isEmpty()) {
        m_lastError = QStringLiteral("There is no version of %1 %2 to send.")
                          .arg(collection ? QStringLiteral("collection") : QStringLiteral("prompt"))
                          .arg(id);
        qWarning("Library: %s", qPrintable(m_lastError));
        return false;
    }
    // The service takes no edit of a prompt in its trash. One the user moved there goes out of it
    // for the kept version and back: whether the trash was sent already, is under way or still
    // queued, the service ends with the user's version in its trash. Each step is an operation of
    // its own, so a stop between them resumes where it was.
    const CachedPromptPtr row = collection ? nullptr : m_store.prompt(id);
    const bool inTrash = row && row->deletedAt().has_value();
    // The kept version replaces the service's record the conflict met, and nothing newer: a change
    // made elsewhere since then meets a conflict of its own. The row takes that stamp too, as an
    // edit's row has the stamp it was made on, so the user's own operations around the kept version
    // (the restore in front of it, an edit after it) hand their new stamps on to it.
    const std::optional<QString> stamp = collection ? std::nullopt : metStamp(id);
    return commit("a kept version", [&] {
        retireConflicts(collection, id);
        if (row && stamp) {
            // Edits still owed that the user made on their version while the conflict waited
            // carry the stamp the row had: they are the user's own on top of the kept version and
            // take its stamp too, or each would meet the change just settled as a conflict again.
            // One marked in flight was either never sent or refused for that stamp.
            for (const WriteOpPtr& op : m_store.writeOpsNaming(false, id)) {
                if (op->targetId() == id && op->status() != WriteOpStatus::failed &&
                    WriteOpKinds::sendsAsPromptUpdate(op->kind()) &&
                    op->lastSeenContentUpdatedAt() == row->contentUpdatedAt())
                    op->setLastSeenContentUpdatedAt(stamp);
            }
            row->setContentUpdatedAt(stamp);
        }
        if (inTrash)
            enqueue(WriteOpKind::promptRestore, id, QJsonObject(), std::nullopt);
        enqueue(collection ? WriteOpKind::collectionUpdate : WriteOpKind::promptUpdate, id, payload, stamp);
        if (inTrash)
            enqueue(WriteOpKind::promptDelete, id, QJsonObject(), std::nullopt);
    });
}

bool LocalWrites::takeServerVersion(const Prompt& record) {
    return commit(
        "the service's version",
        [&] {
            retireConflicts(false, record.id);
            ServiceRecords(m_store).storeChosen(record);
        },
        false);
}

bool LocalWrites::takeServerVersion(const PromptCollection& record) {
    return commit(
        "the service's version",
        [&] {
            retireConflicts(true, record.id);
            ServiceRecords(m_store).storeChosen(record);
        },
        false);
}

namespace {

bool isRejected(const WriteOp& op, bool collection, qint64 id) {
    return op.status() == WriteOpStatus::conflict && op.targetId() == id &&
           WriteOpKinds::isCollectionKind(op.kind()) == collection;
}

} // namespace

void LocalWrites::retireConflicts(bool collection, qint64 id) {
    for (const WriteOpPtr& op : m_store.allWriteOps()) {
        if (isRejected(*op, collection, id))
            m_store.remove(op);
    }
    m_store.save();
}

// The record's rejected updates (a prompt's favourites among them), oldest first.
QList<WriteOpPtr> LocalWrites::rejectedUpdates(bool collection, qint64 id) const {
    const WriteOpKind update = collection ? WriteOpKind::collectionUpdate : WriteOpKind::promptUpdate;
    QList<WriteOpPtr> rejected;
    for (const WriteOpPtr& op : m_store.allWriteOps()) {
        const bool sendsUpdate =
            op->kind() == update || (!collection && op->kind() == WriteOpKind::promptToggleFavorite);
        if (sendsUpdate && isRejected(*op, collection, id))
            rejected.append(op);
    }
    return rejected;
}

// The stamp of the service's record the last rejected edit of the prompt met (its own stamp when
// that record could not be read: the kept version then meets the conflict again).
std::optional<QString> LocalWrites::metStamp(qint64 promptId) const {
    const QList<WriteOpPtr> rejected = rejectedUpdates(false, promptId);
    return rejected.isEmpty() ? std::nullopt : rejected.last()->lastSeenContentUpdatedAt();
}

std::optional<QJsonObject> LocalWrites::rejectedPayload(bool collection, qint64 id) const {
    QJsonObject merged;
    for (const WriteOpPtr& op : rejectedUpdates(collection, id)) {
        const QJsonObject payload = op->payload();
        for (auto it = payload.begin(); it != payload.end(); ++it)
            merged.insert(it.key(), it.value());
    }
    if (merged.isEmpty())
        return std::nullopt;
    return merged;
}

std::optional<QJsonObject> LocalWrites::rejectedUpdatePayload(qint64 promptId) const {
    return rejectedPayload(false, promptId);
}

std::optional<QJsonObject> LocalWrites::rejectedCollectionPayload(qint64 collectionId) const {
    return rejectedPayload(true, collectionId);
}

bool LocalWrites::addPromptToCollection(qint64 collectionId, qint64 promptId) {
    return commit("a prompt filed in a collection", [&] {
        enqueue(WriteOpKind::collectionAddPrompt, collectionId,
                QJsonObject{{QStringLiteral("promptId"), promptId}}, std::nullopt);
    });
}

bool LocalWrites::queuePromptCreate(const QJsonObject& payload) {
    return commit(
        "an imported prompt",
        [&] { enqueue(WriteOpKind::promptCreate, std::nullopt, payload, std::nullopt); }, false);
}

WriteOpPtr LocalWrites::queueSendingCreate(const BackgroundWriter& writer, const QJsonObject& payload,
                                           const std::function<void()>& alongside) {
    const auto op = std::make_shared<WriteOp>(QUuid::createUuid(), WriteOpKind::promptCreate, std::nullopt,
                                              payload, std::nullopt);
    op->setCreatedAt(queuedAt(m_sync));
    op->setStatus(WriteOpStatus::inFlight);
    const bool written = writer.record([&] {
        // No other prompt create is owed (OnlineCreate sends only then): every prompt the library
        // knows of was made before this one leaves, so none of them is its copy (a duplicate's
        // original among them).
        WriteOpExecutor::raisePromptCopyFloor(m_store);
        m_store.insert(op);
        // It is the outbox's newest operation: naming it leaves every other one counted as
        // possibly sent, which is never wrong (and needs no clock to order them).
        SendRecord::write(m_store, op->id());
        if (alongside)
            alongside();
    });
    return written ? op : nullptr;
}

bool LocalWrites::batch(const std::function<void()>& changes) {
    if (m_batchDepth == 0)
        m_batchRefusal.clear();
    ++m_batchDepth;
    const bool committed = transact("a bulk change", changes);
    --m_batchDepth;
    drained();
    // The others went through; the one refused is said.
    if (committed && m_batchDepth == 0 && !m_batchRefusal.isEmpty()) {
        m_lastError = m_batchRefusal;
        return false;
    }
    return committed;
}

QString LocalWrites::saveFailureText(const StoreError& error) {
    return error.saveFailureText();
}

// An update carries the whole record: one whose body cannot be read back would send (and store)
// the empty text in its place. Such a change is refused whole, before anything is written.
bool LocalWrites::refuseUnreadable(const CachedPrompt& prompt, const char* what) {
    if (prompt.promptTextReadable())
        return false;
    m_lastError = PromptPayload::unreadableText(prompt);
    qWarning("Library: %s was refused: %s", what, qPrintable(m_lastError));
    if (m_batchDepth > 0)
        m_batchRefusal = m_lastError;
    return true;
}

std::optional<QJsonObject> LocalWrites::promptPayload(const CachedPrompt& prompt) {
    return PromptPayload::full(prompt, {}, &m_lastError);
}

// ---------------------------------------------------------------------------------------------
// Prompts

bool LocalWrites::updatePrompt(const CachedPromptPtr& prompt, const PromptEdit& edit) {
    return updatePrompt(prompt, edit, {});
}

bool LocalWrites::updatePrompt(const CachedPromptPtr& prompt, const PromptEdit& edit,
                               const QJsonObject& overrides) {
    return updatePrompt(prompt, edit, overrides, prompt->contentUpdatedAt());
}

bool LocalWrites::updatePrompt(const CachedPromptPtr& prompt, const PromptEdit& edit,
                               const QJsonObject& overrides, std::optional<QString> madeOnStamp) {
    if (!edit.promptText && !overrides.contains(QStringLiteral("prompt")) &&
        refuseUnreadable(*prompt, "a prompt edit"))
        return false;
    const std::optional<QString> stamp = std::move(madeOnStamp);
    return write(
        "a prompt edit",
        [&] {
            RecordBefore::keepFor(m_store, *prompt);
            edit.applyTo(*prompt);
            markUpdated(*prompt);
        },
        WriteOpKind::promptUpdate, prompt->id(),
        [&] { return PromptPayload::full(*prompt, overrides, &m_lastError); }, stamp);
}

bool LocalWrites::toggleFavorite(const CachedPromptPtr& prompt) {
    if (refuseUnreadable(*prompt, "a favourite"))
        return false;
    const bool favorite = !prompt->favorite();
    return write(
        "a favourite",
        [&] {
            RecordBefore::keepFor(m_store, *prompt);
            prompt->setFavorite(favorite);
            markUpdated(*prompt);
        },
        WriteOpKind::promptToggleFavorite, prompt->id(), [&] { return promptPayload(*prompt); },
        prompt->contentUpdatedAt());
}

bool LocalWrites::togglePin(const CachedPromptPtr& prompt) {
    const bool pinned = !prompt->pinned();
    const QJsonObject payload = RecordBefore::keptIn({{QStringLiteral("pinned"), pinned}}, *prompt);
    return write(
        "a pin",
        [&] {
            prompt->setPinned(pinned);
            markUpdated(*prompt);
        },
        WriteOpKind::promptTogglePin, prompt->id(), [&] { return payload; }, std::nullopt);
}

bool LocalWrites::toggleArchive(const CachedPromptPtr& prompt) {
    return setArchivedNow(prompt, !prompt->archived(), std::nullopt);
}

bool LocalWrites::setArchived(const CachedPromptPtr& prompt, bool archived) {
    if (prompt->archived() == archived)
        return true;
    return setArchivedNow(prompt, archived, prompt->contentUpdatedAt());
}

bool LocalWrites::setArchivedNow(const CachedPromptPtr& prompt, bool archived, std::optional<QString> stamp) {
    const QJsonObject payload = RecordBefore::keptIn({{QStringLiteral("archived"), archived}}, *prompt);
    return write(
        "an archive change",
        [&] {
            prompt->setArchived(archived);
            markUpdated(*prompt);
        },
        WriteOpKind::promptToggleArchive, prompt->id(), [&] { return payload; }, std::move(stamp));
}

bool LocalWrites::addTag(const CachedPromptPtr& prompt, const QString& tag) {
    QStringList tags = prompt->tags();
    if (!hasTagIgnoringCase(tags, tag))
        tags.append(tag);
    PromptEdit edit;
    edit.tags = tags;
    return updatePrompt(prompt, edit);
}

bool LocalWrites::moveToTrash(const CachedPromptPtr& prompt) {
    return moveToTrash(prompt, trashTime());
}

bool LocalWrites::moveToTrash(const CachedPromptPtr& prompt, const QString& at) {
    const QJsonObject payload = RecordBefore::keptIn({}, *prompt);
    return write(
        "a move to the trash",
        [&] {
            prompt->setDeletedAt(at);
            prompt->setSyncState(SyncState::pendingDelete);
        },
        WriteOpKind::promptDelete, prompt->id(), [&] { return payload; }, std::nullopt);
}

bool LocalWrites::restore(const CachedPromptPtr& prompt) {
    const QJsonObject payload = RecordBefore::keptIn({}, *prompt);
    return write(
        "a restore",
        [&] {
            prompt->setDeletedAt(std::nullopt);
            prompt->setSyncState(SyncState::pendingUpdate);
        },
        WriteOpKind::promptRestore, prompt->id(), [&] { return payload; }, std::nullopt);
}

bool LocalWrites::deletePermanently(const CachedPromptPtr& prompt) {
    return write(
        "a permanent delete", [&] { m_store.remove(prompt); }, WriteOpKind::promptPermanentDelete,
        prompt->id(), [] { return QJsonObject(); }, std::nullopt);
}

QString LocalWrites::trashTime(const QDateTime& at) {
    return at.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// ---------------------------------------------------------------------------------------------
// Collections

QJsonObject LocalWrites::collectionPayload(const CachedCollection& collection) {
    return QJsonObject{
        {QStringLiteral("name"), collection.name()},
        {QStringLiteral("icon"), orNull(collection.icon())},
        {QStringLiteral("parentId"), orNull(collection.parentId())},
    };
}

QJsonObject LocalWrites::collectionCreatePayload(const CachedCollection& collection) {
    QJsonObject payload{{QStringLiteral("name"), collection.name()}};
    if (collection.icon())
        payload.insert(QStringLiteral("icon"), *collection.icon());
    if (collection.parentId())
        payload.insert(QStringLiteral("parentId"), *collection.parentId());
    return payload;
}

QJsonObject LocalWrites::placementPayload(const CachedCollection& collection) {
    return QJsonObject{
        {QStringLiteral("sortOrder"), collection.sortOrder()},
        {QStringLiteral("parentId"), orNull(collection.parentId())},
    };
}

// The create targets the provisional row: the drain puts the service's record in its place.
bool LocalWrites::createCollection(const CachedCollectionPtr& provisional) {
    return write(
        "a new collection", [&] { m_store.insert(provisional); }, WriteOpKind::collectionCreate,
        provisional->id(), [&] { return collectionCreatePayload(*provisional); }, std::nullopt);
}

bool LocalWrites::updateCollection(const CachedCollectionPtr& collection, const QString& name,
                                   const std::optional<QString>& icon, std::optional<qint64> parentId) {
    return commit("a collection edit", [&] {
        collection->setName(name);
        collection->setIcon(icon);
        collection->setParentId(parentId);
        if (!isProvisional(collection->id()))
            enqueue(WriteOpKind::collectionUpdate, collection->id(), collectionPayload(*collection),
                    std::nullopt);
        else
            followOwedCreate(*collection, WriteOpKind::collectionUpdate, collectionPayload(*collection));
    });
}

bool LocalWrites::placeCollections(const QList<CollectionPlacement>& placements) {
    return commit("a collection move", [&] {
        for (const CollectionPlacement& placement : placements) {
            const CachedCollectionPtr collection = m_store.collection(placement.id);
            if (!collection)
                continue;
            collection->setParentId(placement.parentId);
            collection->setSortOrder(placement.sortOrder);
            if (!isProvisional(placement.id))
                enqueue(WriteOpKind::collectionUpdate, placement.id, placementPayload(*collection),
                        std::nullopt);
            else
                followOwedCreate(*collection, WriteOpKind::collectionUpdate, placementPayload(*collection));
        }
    });
}

bool LocalWrites::deleteCollection(const CachedCollectionPtr& collection) {
    return commit("a collection delete", [&] {
        collection->setDeletedAt(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        if (!isProvisional(collection->id()))
            enqueue(WriteOpKind::collectionDelete, collection->id(), QJsonObject(), std::nullopt);
        else if (followOwedCreate(*collection, WriteOpKind::collectionDelete, QJsonObject()))
            m_store.remove(collection);
    });
}

// A provisional collection's changes reach the service with its create. While the create has not
// been taken up by a drain, it carries them (a delete cancels it, with the row); once it may have
// left, they follow it as operations of their own, which the create's answer (or the copy found of
// it) points at the record the service made. Anything already following keeps them in order.
bool LocalWrites::followOwedCreate(const CachedCollection& collection, WriteOpKind kind,
                                   const QJsonObject& payload) {
    WriteOpPtr create;
    bool followed = false;
    for (const WriteOpPtr& op : m_store.writeOpsNaming(true, collection.id())) {
        const bool owed = op->status() == WriteOpStatus::pending || op->status() == WriteOpStatus::inFlight;
        if (op->kind() == WriteOpKind::collectionCreate && owed)
            create = op;
        else if (op->kind() != WriteOpKind::collectionCreate)
            followed = true;
    }
    // Refused, or never queued: the row is all there is.
    if (!create)
        return false;
    const bool untaken = create->status() == WriteOpStatus::pending && !followed;
    if (untaken && kind == WriteOpKind::collectionDelete && !m_sync.isDraining()) {
        m_store.remove(create);
        return true;
    }
    // A pending create a running drain holds is the same object: it goes out with the new values.
    if (untaken && kind == WriteOpKind::collectionUpdate) {
        create->setPayloadJSON(JsonText::writeObject(collectionCreatePayload(collection)));
        return false;
    }
    enqueue(kind, collection.id(), payload, std::nullopt);
    return false;
}

} // namespace cadrel::core
