#include "core/sync/WriteOpExecutor.h"

#include "core/api/APIClient.h"
#include "core/api/APIError.h"
#include "core/api/CollectionList.h"
#include "core/api/DecodingError.h"
#include "core/api/PromptsParams.h"
#include "core/models/Prompt.h"
#include "core/models/PromptCollection.h"
#include "core/store/JsonText.h"
#include "core/store/KVMetadataKey.h"
#include "core/store/LibraryStore.h"
#include "core/store/OwnStamps.h"
#include "core/store/PromptPayload.h"
#include "core/store/WriteOp.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/OutcomeClassifier.h"
#include "core/sync/RecordBefore.h"
#include "core/sync/ServiceRecords.h"
#include "core/sync/SyncLog.h"
#include "core/sync/SyncSession.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace cadrel::core {

namespace {

std::optional<QString> textValue(const QJsonObject& payload, const QString& key) {
    const QJsonValue value = payload.value(key);
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

std::optional<qint64> integerValue(const QJsonObject& payload, const QString& key) {
    const QJsonValue value = payload.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::floor(number) != number || std::abs(number) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// The reorder list: present only when "items" is a list made of objects alone.
std::optional<QList<QJsonObject>> reorderItems(const QJsonObject& payload) {
    const QJsonValue value = payload.value(QStringLiteral("items"));
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> items;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isObject())
            return std::nullopt;
        items.append(item.toObject());
    }
    return items;
}

// Sends a request whose answer is only a receipt. A 2xx answer whose body cannot be read is a
// receipt all the same: the service did what was asked, so the operation is never sent again for
// it (what the operation needs of the record is read back after it).
template <class T> QCoro::Task<> receipt(QCoro::Task<T> request) {
    try {
        co_await std::move(request);
    } catch (const DecodingError&) {
    }
}

// A permanent delete answered "not found" finds the record gone already (its first send arrived
// before the answer was lost, or it was deleted for good elsewhere): what was asked is done.
template <class T> QCoro::Task<> goneAlready(QCoro::Task<T> request) {
    try {
        co_await std::move(request);
    } catch (const APIError& error) {
        if (error.kind() != APIError::Kind::serverError || error.statusCode() != 404)
            throw;
    }
}

// A name or icon as the service keeps it: trimmed, and up to canonical equivalence.
QString canonical(const QString& text) {
    return text.trimmed().normalized(QString::NormalizationForm_C);
}

const QString missingPromptId = QStringLiteral("Missing prompt id");
const QString missingCollectionId = QStringLiteral("Missing collection id");
const QString missingIds = QStringLiteral("Missing ids");

QString missingTargetMessage(WriteOpKind kind) {
    if (kind == WriteOpKind::collectionAddPrompt || kind == WriteOpKind::collectionRemovePrompt)
        return missingIds;
    return WriteOpKinds::isCollectionKind(kind) ? missingCollectionId : missingPromptId;
}

} // namespace

std::optional<WriteOpExecutor::Shown> WriteOpExecutor::shown(const CachedPrompt& prompt) {
    const std::optional<QJsonObject> content = PromptPayload::full(prompt);
    if (!content)
        return std::nullopt;
    return Shown{*content, prompt.pinned(), prompt.archived(), prompt.deletedAt().has_value()};
}

std::optional<WriteOpExecutor::Shown> WriteOpExecutor::shown(const Prompt& record) {
    CachedPrompt asFetched{CachedPrompt::Attributes{}};
    asFetched.apply(record);
    return shown(asFetched);
}

QString WriteOpExecutor::nowText() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

QCoro::Task<OpOutcome> WriteOpExecutor::execute(const WriteOp& op, bool mayHaveBeenSent) {
    m_mayHaveBeenSent = mayHaveBeenSent;
    m_readFirst = false;
    m_answerWrites.clear();
    try {
        co_return co_await dispatch(op);
    } catch (const SyncSessionEnded&) {
        throw;
    } catch (...) {
        co_return OutcomeClassifier::classify(std::current_exception());
    }
}

void WriteOpExecutor::sending() {
    if (!std::exchange(m_readFirst, false) || !m_sendingAfterRead)
        return;
    m_session.check();
    m_sendingAfterRead();
}

QCoro::Task<OpOutcome> WriteOpExecutor::dispatch(const WriteOp& op) {
    const WriteOpKind kind = op.kind();
    const std::optional<qint64> target = op.targetId();

    switch (kind) {
    case WriteOpKind::promptCreate:
        co_return co_await createPrompt(op);
    case WriteOpKind::collectionCreate:
        co_return co_await createCollection(op);
    case WriteOpKind::collectionReorder: {
        const auto items = reorderItems(op.payload());
        if (items) {
            co_await m_api.reorderCollections(*items);
            m_session.check();
        }
        co_return OpOutcome::success();
    }
    default:
        break;
    }

    if (!target)
        co_return OpOutcome::failed(missingTargetMessage(kind));
    const qint64 id = *target;
    // A change of a collection whose create the service refused: it names nothing there.
    if (WriteOpKinds::isCollectionKind(kind) && LocalWrites::isProvisional(id))
        co_return OpOutcome::success();

    switch (kind) {
    case WriteOpKind::promptUpdate:
    case WriteOpKind::promptToggleFavorite:
        co_return co_await updatePrompt(op, id);
    case WriteOpKind::promptDelete: {
        if (m_mayHaveBeenSent && co_await trashAlreadyApplied(op, id, true))
            co_return OpOutcome::success();
        const std::optional<QString> before = cachedStamp(id);
        const Ahead ahead = co_await readAhead(op, id, before);
        sending();
        co_await m_api.deletePrompt(id);
        m_session.check();
        later([this, opId = op.id(), id, deletedAt = nowText()] {
            ServiceRecords(m_store, opId).trashPrompt(id, deletedAt);
        });
        if (!co_await adoptMovedStamp(op, before, ahead))
            co_return OpOutcome::unconfirmed(m_followUpError);
        co_return OpOutcome::success();
    }
    case WriteOpKind::promptRestore: {
        if (m_mayHaveBeenSent && co_await trashAlreadyApplied(op, id, false))
            co_return OpOutcome::success();
        const std::optional<QString> before = cachedStamp(id);
        const Ahead ahead = co_await readAhead(op, id, before);
        sending();
        co_await receipt(m_api.restorePrompt(id));
        m_session.check();
        if (!co_await adoptMovedStamp(op, before, ahead))
            co_return OpOutcome::unconfirmed(m_followUpError);
        co_return OpOutcome::success();
    }
    case WriteOpKind::promptPermanentDelete:
        co_await goneAlready(m_api.permanentlyDeletePrompt(id));
        m_session.check();
        later([this, id] { m_store.hardDeletePrompt(id); });
        co_return OpOutcome::success();
    case WriteOpKind::promptTogglePin:
    case WriteOpKind::promptToggleArchive:
        co_return co_await togglePrompt(op, id);
    case WriteOpKind::promptShare:
        co_return co_await sharePrompt(op, id);
    case WriteOpKind::promptUnshare:
        co_await receipt(m_api.unsharePrompt(id));
        m_session.check();
        co_await refreshPrompt(op, id);
        co_return OpOutcome::success();
    case WriteOpKind::collectionUpdate: {
        std::optional<PromptCollection> answer;
        try {
            answer = co_await m_api.updateCollection(id, op.payload());
        } catch (const DecodingError& error) {
            // Taken all the same: the record is read back instead.
            qCInfo(lcSync) << "collection" << id << "answer was not read:" << error.detail();
        }
        m_session.check();
        if (answer)
            storeAnswer(op, *answer);
        else
            co_await refreshCollection(op, id);
        co_return OpOutcome::success();
    }
    case WriteOpKind::collectionDelete:
        co_await m_api.deleteCollection(id);
        m_session.check();
        later([this, opId = op.id(), id, deletedAt = nowText()] {
            ServiceRecords(m_store, opId).trashCollection(id, deletedAt);
        });
        co_return OpOutcome::success();
    case WriteOpKind::collectionRestore:
        co_await receipt(m_api.restoreCollection(id));
        m_session.check();
        co_await refreshCollection(op, id);
        co_return OpOutcome::success();
    case WriteOpKind::collectionPermanentDelete:
        co_await goneAlready(m_api.permanentlyDeleteCollection(id));
        m_session.check();
        later([this, id] { m_store.hardDeleteCollection(id); });
        co_return OpOutcome::success();
    case WriteOpKind::collectionAddPrompt:
    case WriteOpKind::collectionRemovePrompt: {
        const auto promptId = integerValue(op.payload(), QStringLiteral("promptId"));
        if (!promptId)
            co_return OpOutcome::failed(missingIds);
        if (kind == WriteOpKind::collectionAddPrompt)
            co_await m_api.addToCollection(id, *promptId);
        else
            co_await m_api.removeFromCollection(id, *promptId);
        m_session.check();
        co_return OpOutcome::success();
    }
    case WriteOpKind::collectionShare:
        co_return co_await shareCollection(op, id);
    case WriteOpKind::collectionUnshare:
        co_await receipt(m_api.unshareCollection(id));
        m_session.check();
        co_await refreshCollection(op, id);
        co_return OpOutcome::success();
    default:
        // Unknown kinds read as promptUpdate already; nothing else is left.
        co_return co_await updatePrompt(op, id);
    }
}

QCoro::Task<OpOutcome> WriteOpExecutor::updatePrompt(const WriteOp& op, qint64 id) {
    if (m_mayHaveBeenSent) {
        const Applied looked = co_await fetchApplied(op, id);
        if (looked.applied)
            co_return OpOutcome::success();
    }
    co_return co_await sendUpdate(op, id, op.lastSeenContentUpdatedAt());
}

QCoro::Task<OpOutcome> WriteOpExecutor::sendUpdate(const WriteOp& op, qint64 id,
                                                   std::optional<QString> stamp) {
    std::optional<Prompt> answer;
    std::exception_ptr refused;
    sending();
    try {
        answer = co_await m_api.updatePrompt(id, op.payload(), stamp);
    } catch (const APIError& error) {
        if (error.kind() != APIError::Kind::conflict)
            throw;
        refused = std::current_exception();
    }
    m_session.check();
    if (refused)
        co_return co_await metConflict(op, id, refused, stamp);
    storeAnswer(op, *answer);
    restampFollowingUpdates(op, stamp, answer->contentUpdatedAt);
    co_return OpOutcome::success();
}

// An update refused for the stamp it went out on, while the user's "Keep mine" gave it the stamp
// of the version the user chose (it is the user's own edit on top of the kept version): the
// refusal met only the change the user just settled, so it goes again on that stamp, never a
// conflict. Read from the store, which the choice wrote: after a restart the operation carries it
// from the start.
std::optional<QString> WriteOpExecutor::stampReplacedWhileOut(const WriteOp& op,
                                                              const std::optional<QString>& sentOn) {
    const WriteOpPtr stored = m_store.writeOp(op.id());
    if (!stored || stored->status() == WriteOpStatus::conflict)
        return std::nullopt;
    const std::optional<QString> carried = stored->lastSeenContentUpdatedAt();
    if (!carried || carried == sentOn)
        return std::nullopt;
    return carried;
}

// A refused update is looked at on the service, unless the user's "Keep mine" gave it another
// stamp while it was out (below). A copy of this edit sent earlier (a stop while a
// slow service held it) may have landed after the check above and moved the stamp: this send is
// then refused for a change that is the user's own, and the service holds the edit: done, nobody
// asked. Otherwise the conflict is kept with the stamp of the record it met, so that the user's
// "Keep mine" replaces that version and no other: a change made elsewhere after it meets a
// conflict of its own instead of being overwritten unseen. Without that record (the service could
// not be read) the edit keeps the stamp it was sent on: the kept version then meets the conflict
// again, and the user is asked once more, rather than sending it over a version never read.
QCoro::Task<OpOutcome> WriteOpExecutor::metConflict(const WriteOp& op, qint64 id, std::exception_ptr refused,
                                                    std::optional<QString> sentOn) {
    if (const std::optional<QString> carried = stampReplacedWhileOut(op, sentOn))
        co_return co_await sendUpdate(op, id, carried);
    OpOutcome outcome = OutcomeClassifier::classify(refused);
    std::optional<Applied> looked;
    std::exception_ptr unread;
    try {
        looked = co_await fetchApplied(op, id);
    } catch (const SyncSessionEnded&) {
        throw;
    } catch (...) {
        unread = std::current_exception();
    }
    m_session.check();
    if (unread) {
        // A copy sent earlier may have landed: only the check can tell, so the edit waits for it.
        if (m_mayHaveBeenSent)
            std::rethrow_exception(unread);
        co_return outcome;
    }
    if (looked->applied && m_mayHaveBeenSent)
        co_return OpOutcome::success();
    outcome.metStamp = looked->current.contentUpdatedAt;
    co_return outcome;
}

// An update that went through moved the service's stamp: sent again with the stamp it carries, it
// would conflict with itself. When the service's record already holds every field it sends, the
// earlier send arrived.
QCoro::Task<WriteOpExecutor::Applied> WriteOpExecutor::fetchApplied(const WriteOp& op, qint64 id) {
    m_readFirst = true;
    // Awaited on a line of its own: GCC miscompiles a co_await inside a braced initialiser.
    Prompt current = co_await m_api.getPrompt(id);
    m_session.check();
    Applied looked{std::move(current), false};
    CachedPrompt asFetched{CachedPrompt::Attributes{}};
    asFetched.apply(looked.current);
    const std::optional<QJsonObject> fetched = PromptPayload::full(asFetched);
    const QJsonObject sent = op.payload();
    if (!fetched || sent.isEmpty())
        co_return looked;
    for (auto it = sent.begin(); it != sent.end(); ++it) {
        if (fetched->contains(it.key()) && fetched->value(it.key()) != it.value())
            co_return looked;
    }
    looked.applied = true;
    if (m_mayHaveBeenSent) {
        storeAnswer(op, looked.current);
        restampFollowingUpdates(op, op.lastSeenContentUpdatedAt(), looked.current.contentUpdatedAt);
    }
    co_return looked;
}

// The service's answer to the operation. While later operations still hold the record, only its
// stamp is taken: the record stays as the user left it (the last of those answers brings it up to
// date), and edits made from now on carry the service's latest stamp.
void WriteOpExecutor::storeAnswer(const WriteOp& op, const Prompt& answer) {
    later([this, opId = op.id(), answer] {
        ServiceRecords(m_store, opId).storePrompt(answer, ServiceRecords::WhileHeld::serviceFieldsAndStamp);
    });
}

void WriteOpExecutor::storeAnswer(const WriteOp& op, const PromptCollection& answer) {
    later([this, opId = op.id(), answer] { ServiceRecords(m_store, opId).storeCollection(answer); });
}

void WriteOpExecutor::later(std::function<void()> write) {
    m_answerWrites.push_back(std::move(write));
}

void WriteOpExecutor::writeAnswer() {
    for (const std::function<void()>& write : takeAnswer())
        write();
}

// Edits made offline one after another all carry the stamp the prompt had before the first of
// them. Once the first is through, the service's stamp is the user's own edit: the later ones
// were made on top of it, so they take the new stamp instead of conflicting with it.
// The same holds for the user's own trash, restore, pin and archive: the service moves the stamp
// for them too.
void WriteOpExecutor::restampFollowingUpdates(const WriteOp& op, const std::optional<QString>& oldStamp,
                                              const std::optional<QString>& newStamp) {
    if (!oldStamp || !newStamp || *oldStamp == *newStamp || !op.targetId())
        return;
    // A fact of the service's, whatever becomes of this run's writes: editors open on the prompt
    // take it as the user's own.
    OwnStamps::of(m_store).moved(*op.targetId(), *oldStamp, *newStamp);
    later([this, self = &op, target = op.targetId(), oldStamp, newStamp] {
        // Edits waiting on the user's choice hold the stamp of the record they met: the user's
        // own operation moved it, so their kept version replaces what it left.
        for (const WriteOpPtr& other : m_store.writeOpsNaming(false, *target)) {
            const WriteOpStatus status = other->status();
            if (other.get() == self || !WriteOpKinds::sendsAsPromptUpdate(other->kind()) ||
                other->lastSeenContentUpdatedAt() != oldStamp ||
                (status != WriteOpStatus::pending && status != WriteOpStatus::inFlight &&
                 status != WriteOpStatus::conflict))
                continue;
            other->setLastSeenContentUpdatedAt(newStamp);
        }
    });
}

std::optional<WriteOpExecutor::Shown> WriteOpExecutor::libraryShows(qint64 id) {
    if (const CachedPromptPtr prompt = m_store.prompt(id))
        return shown(*prompt);
    return std::nullopt;
}

// What the record showed before an operation found already applied: the record it kept while the
// library still has the stamp it was kept at (an edit the user made while the operation was out is
// not in it), otherwise the library's row.
std::optional<WriteOpExecutor::Shown> WriteOpExecutor::shownBefore(const WriteOp& op, qint64 id,
                                                                   const std::optional<QString>& before) {
    if (const std::optional<RecordBefore::Record> kept = RecordBefore::read(op, before))
        return Shown{kept->content, kept->pinned, kept->archived, kept->trashed};
    return libraryShows(id);
}

// With no row (the library lost it with a damaged file, and the service has not brought it back
// yet), the stamp the user's queued edits were made on stands for the one the library showed them.
std::optional<QString> WriteOpExecutor::cachedStamp(qint64 id) {
    if (const CachedPromptPtr prompt = m_store.prompt(id))
        return prompt->contentUpdatedAt();
    for (const WriteOpPtr& other : m_store.writeOpsNaming(false, id)) {
        if (WriteOpKinds::sendsAsPromptUpdate(other->kind()) && other->lastSeenContentUpdatedAt() &&
            (other->status() == WriteOpStatus::pending || other->status() == WriteOpStatus::inFlight))
            return other->lastSeenContentUpdatedAt();
    }
    return std::nullopt;
}

// Trash and restore answer without the prompt's new stamp: it is fetched, so that edits queued
// after them, now or later (once restored), carry it. False when that fetch failed: the operation
// stays in flight until it has the stamp (sending either again changes nothing on the service).
QCoro::Task<bool> WriteOpExecutor::adoptMovedStamp(const WriteOp& op, std::optional<QString> before,
                                                   Ahead ahead) {
    if (!before || !op.targetId())
        co_return true;
    std::optional<Prompt> fetched;
    try {
        fetched = co_await refreshPrompt(op, *op.targetId(), false);
    } catch (const SyncSessionEnded&) {
        throw;
    } catch (...) {
        m_followUpError = OutcomeClassifier::errorText(std::current_exception());
        m_session.check();
        co_return false;
    }
    if (fetched)
        storeReadBack(op, *fetched, restampAfter(op, before, ahead, *fetched));
    co_return true;
}

// An edit queued behind the operation on the stamp it will move: the record is read right before
// the operation leaves, and the edits take the stamp it leaves only if the service changed nothing
// since the library last saw the record. A record that cannot be read, or whose stamp moved
// meanwhile, leaves the edits their stamp. With no such edit yet, the library's row is taken as it
// stands now, with nothing of the user's in it that the service lacks: an edit made while the
// operation is out changes the row, not this.
// An edit waiting on the user's choice holds the stamp of the service's record it met instead: when
// the record still stands at that stamp, the user's kept version is to replace what this operation
// leaves, no more.
QCoro::Task<WriteOpExecutor::Ahead> WriteOpExecutor::readAhead(const WriteOp& op, qint64 id,
                                                               std::optional<QString> before) {
    if (!before)
        co_return Ahead{};
    const QList<WriteOpPtr> naming = m_store.writeOpsNaming(false, id);
    const auto editOn = [&](const WriteOpPtr& other, bool owed) {
        const WriteOpStatus status = other->status();
        return other->id() != op.id() && WriteOpKinds::sendsAsPromptUpdate(other->kind()) &&
               other->lastSeenContentUpdatedAt() &&
               (owed ? status == WriteOpStatus::pending || status == WriteOpStatus::inFlight
                     : status == WriteOpStatus::conflict);
    };
    const bool editsFollow = std::any_of(naming.cbegin(), naming.cend(), [&](const WriteOpPtr& other) {
        return editOn(other, true) && other->lastSeenContentUpdatedAt() == before;
    });
    const bool editsWait = std::any_of(naming.cbegin(), naming.cend(),
                                       [&](const WriteOpPtr& other) { return editOn(other, false); });
    if (!editsFollow && !editsWait)
        co_return Ahead{libraryShows(id), true, before};
    std::optional<Prompt> current;
    m_readFirst = true;
    try {
        current = co_await m_api.getPrompt(id);
    } catch (const DecodingError&) {
    }
    m_session.check();
    if (!current || !current->contentUpdatedAt)
        co_return Ahead{};
    const QString at = *current->contentUpdatedAt;
    const bool metThere = std::any_of(naming.cbegin(), naming.cend(), [&](const WriteOpPtr& other) {
        return editOn(other, false) && other->lastSeenContentUpdatedAt() == at;
    });
    if (at == before || metThere) {
        RecordBefore::keepRead(m_store, op, *current);
        co_return Ahead{shown(*current), false, at};
    }
    // Changed since the library, or the edit waiting on the user, last saw it: not by this operation.
    if (!editsFollow)
        co_return Ahead{libraryShows(id), true, before};
    co_return Ahead{};
}

// The library's row takes the new stamp only when the record read stood at the row's own stamp.
bool WriteOpExecutor::restampAfter(const WriteOp& op, const std::optional<QString>& before,
                                   const Ahead& ahead, const Prompt& after) {
    const std::optional<QString> from = ahead.stamp ? ahead.stamp : before;
    return restampAfterOwnEffect(op, from, ahead.shown, after, ahead.fromLibrary) && from == before;
}

// The stamp the operation left covers only its own effect when the record read back shows the
// user nothing else that differs from `ahead` (the record as it was right before), but values the
// user's own queued edits carry. Anything else may be another device's change: the edits keep their
// stamp and meet it as a conflict, as without the operation. Without a read right before it (no
// edit was queued then, or the operation was found already applied) the library's row, or the one
// the operation kept, stands for the record (aheadIsLibrary): the flags the user's queued
// operations set are then left out.
bool WriteOpExecutor::restampAfterOwnEffect(const WriteOp& op, const std::optional<QString>& before,
                                            const std::optional<Shown>& ahead, const Prompt& after,
                                            bool aheadIsLibrary) {
    const std::optional<Shown> now = shown(after);
    if (!ahead || !now || !op.targetId())
        return false;
    // The flags the operation sets, and those the library shows as the user's queued operations
    // set them (not yet sent).
    bool setsPin = false;
    bool setsArchive = false;
    bool setsTrash = false;
    const auto setsFlag = [&](WriteOpKind kind) {
        setsPin |= kind == WriteOpKind::promptTogglePin;
        setsArchive |= kind == WriteOpKind::promptToggleArchive;
        setsTrash |= kind == WriteOpKind::promptDelete || kind == WriteOpKind::promptRestore;
    };
    setsFlag(op.kind());
    QList<QJsonObject> queued;
    for (const WriteOpPtr& other : m_store.writeOpsNaming(false, *op.targetId())) {
        if (other->id() == op.id() ||
            (other->status() != WriteOpStatus::pending && other->status() != WriteOpStatus::inFlight))
            continue;
        if (WriteOpKinds::sendsAsPromptUpdate(other->kind()))
            queued.append(other->payload());
        else if (aheadIsLibrary)
            setsFlag(other->kind());
    }
    if ((!setsPin && ahead->pinned != now->pinned) || (!setsArchive && ahead->archived != now->archived) ||
        (!setsTrash && ahead->trashed != now->trashed))
        return false;
    const auto userQueued = [&](const QString& key, const QJsonValue& value) {
        return std::any_of(queued.cbegin(), queued.cend(), [&](const QJsonObject& payload) {
            return payload.contains(key) && payload.value(key) == value;
        });
    };
    // An edit carries every field, changed or not: where the library shows the user's own value,
    // what the service had there before cannot be told from another device's change, so that too
    // is left to meet its conflict.
    for (auto it = now->content.begin(); it != now->content.end(); ++it) {
        if (ahead->content.value(it.key()) != it.value() && !userQueued(it.key(), it.value()))
            return false;
    }
    restampFollowingUpdates(op, before, after.contentUpdatedAt);
    return true;
}

// Otherwise the row keeps its stamp as well as the user's values: an edit made from now on is
// built on what the library shows, so it must meet the other device's change as a conflict too,
// not go out on a stamp that covers it.
void WriteOpExecutor::storeReadBack(const WriteOp& op, const Prompt& record, bool ownChangesOnly) {
    later([this, opId = op.id(), record, ownChangesOnly] {
        ServiceRecords(m_store, opId)
            .storePrompt(record, ownChangesOnly ? ServiceRecords::WhileHeld::serviceFieldsAndStamp
                                                : ServiceRecords::WhileHeld::serviceFields);
    });
}

// A create the service answered 2xx with a body that cannot be read (an HTML page from a proxy,
// a cut answer) may or may not have made its record: the operation stays in flight, so the next
// drain reads the service back (the record is adopted) before anything is sent again, and it
// stays queued until the service shows the record or refuses the create. An answer that cannot
// be stored leaves it in flight the same way.
QCoro::Task<OpOutcome> WriteOpExecutor::createPrompt(const WriteOp& op) {
    if (m_mayHaveBeenSent && co_await adoptCreatedPrompt(op))
        co_return OpOutcome::success();
    std::optional<Prompt> answer;
    sending();
    try {
        QJsonObject body = op.payload();
        body.remove(QString::fromLatin1(floorKey));
        body.remove(QString::fromLatin1(othersCopiesKey));
        answer = co_await m_api.createPrompt(std::move(body));
    } catch (const DecodingError&) {
        m_session.check();
        co_return OpOutcome::unconfirmed(OutcomeClassifier::errorText(std::current_exception()));
    }
    m_session.check();
    qCDebug(lcSync).noquote() << "create" << op.id().toString() << "made prompt" << answer->id;
    // The answer is the record's first version: a copy a pull brought in meanwhile is as new or newer.
    storeCreatedPrompt(*answer, false);
    co_return OpOutcome::success();
}

// A copy made now, while creates sent before it may have made theirs (below it), only leaves
// itself out: raising the floor over theirs would send each of them again.
void WriteOpExecutor::storeCreatedPrompt(const Prompt& created, bool replacesCopy) {
    const bool raises = replacesCopy || !unconfirmedAfter(WriteOpKind::promptCreate);
    if (raises)
        m_claimedUpTo = std::max(m_claimedUpTo.value_or(created.id), created.id);
    else
        leaveOutOfLaterChecks(WriteOpKind::promptCreate, created.id);
    later([this, created, replacesCopy, raises] {
        if (replacesCopy)
            ServiceRecords(m_store).storePrompt(created);
        else
            ServiceRecords(m_store).storeCreated(created);
        if (raises)
            raiseFloor(m_store, KVMetadataKey::createdAbove, created.id);
    });
}

bool WriteOpExecutor::unconfirmedAfter(WriteOpKind kind) const {
    return std::any_of(m_unconfirmedAfter.cbegin(), m_unconfirmedAfter.cend(),
                       [&](const std::shared_ptr<WriteOp>& later) { return later->kind() == kind; });
}

// Kept in each of those creates rather than in memory only: after a stop, a check that counted the
// copy again would doubt its own copy (and send once more), or, with its own never made, take this
// one, which is another create's.
void WriteOpExecutor::leaveOutOfLaterChecks(WriteOpKind kind, qint64 id) {
    (kind == WriteOpKind::promptCreate ? m_promptsMadeHere : m_collectionsMadeHere).insert(id);
    QList<QUuid> following;
    for (const std::shared_ptr<WriteOp>& other : std::as_const(m_unconfirmedAfter)) {
        if (other->kind() == kind)
            following.append(other->id());
    }
    later([this, following, id] {
        const QString key = QString::fromLatin1(othersCopiesKey);
        for (const QUuid& opId : following) {
            const WriteOpPtr stored = m_store.writeOp(opId);
            if (!stored)
                continue;
            QJsonObject payload = stored->payload();
            QJsonArray ids = payload.value(key).toArray();
            if (ids.contains(id))
                continue;
            ids.append(id);
            payload.insert(key, ids);
            stored->setPayloadJSON(JsonText::writeObject(payload));
            m_store.saveOpUpdate();
        }
    });
}

QSet<qint64> WriteOpExecutor::othersCopies(const WriteOp& op) const {
    QSet<qint64> ids = op.kind() == WriteOpKind::promptCreate ? m_promptsMadeHere : m_collectionsMadeHere;
    for (const QJsonValue& id : op.payload().value(QString::fromLatin1(othersCopiesKey)).toArray())
        ids.insert(id.toInteger());
    return ids;
}

std::optional<qint64> WriteOpExecutor::copyFloor(LibraryStore& store, const char* key) {
    bool ok = false;
    const qint64 floor = store.metadata(QString::fromLatin1(key)).value_or(QString()).toLongLong(&ok);
    return ok ? std::optional(floor) : std::nullopt;
}

// The floor a create carries with it (written where it was marked or from where it was moved),
// raised by the store's own.
std::optional<qint64> WriteOpExecutor::createFloor(const WriteOp& op, const char* key) {
    std::optional<qint64> floor = copyFloor(m_store, key);
    if (const std::optional<qint64> own = integerValue(op.payload(), QString::fromLatin1(floorKey)))
        floor = std::max(floor.value_or(*own), *own);
    return floor;
}

std::optional<qint64> WriteOpExecutor::carriedFloor(const WriteOp& op) {
    return integerValue(op.payload(), QString::fromLatin1(floorKey));
}

QJsonObject WriteOpExecutor::withFloor(QJsonObject payload, std::optional<qint64> floor) {
    const std::optional<qint64> own = integerValue(payload, QString::fromLatin1(floorKey));
    if (floor && (!own || *floor > *own))
        payload.insert(QString::fromLatin1(floorKey), *floor);
    return payload;
}

void WriteOpExecutor::raiseFloor(LibraryStore& store, const char* key, std::optional<qint64> to) {
    const std::optional<qint64> floor = copyFloor(store, key);
    if (to && (!floor || *to > *floor))
        store.setMetadata(QString::number(*to), QString::fromLatin1(key));
}

void WriteOpExecutor::raiseCopyFloor(LibraryStore& store, const QList<WriteOpPtr>& ops, qsizetype from) {
    bool promptInFlight = false;
    bool collectionInFlight = false;
    for (qsizetype i = from; i < ops.size() && !(promptInFlight && collectionInFlight); ++i) {
        if (ops.at(i)->status() == WriteOpStatus::pending)
            continue;
        promptInFlight = promptInFlight || ops.at(i)->kind() == WriteOpKind::promptCreate;
        collectionInFlight = collectionInFlight || ops.at(i)->kind() == WriteOpKind::collectionCreate;
    }
    if (!promptInFlight)
        raiseFloor(store, KVMetadataKey::createdAbove, store.highestPromptId());
    if (!collectionInFlight) {
        std::optional<qint64> highest;
        for (const CachedCollectionPtr& collection : store.allCollections(true)) {
            if (!LocalWrites::isProvisional(collection->id()))
                highest = std::max(highest.value_or(collection->id()), collection->id());
        }
        raiseFloor(store, KVMetadataKey::collectionsCreatedAbove, highest);
    }
}

void WriteOpExecutor::raisePromptCopyFloor(LibraryStore& store) {
    raiseFloor(store, KVMetadataKey::createdAbove, store.highestPromptId());
}

QCoro::Task<OpOutcome> WriteOpExecutor::createCollection(const WriteOp& op) {
    if (m_mayHaveBeenSent && co_await adoptCreatedCollection(op))
        co_return OpOutcome::success();
    co_await keepCollectionFloor(op);
    const QJsonObject payload = op.payload();
    std::optional<PromptCollection> answer;
    sending();
    try {
        answer = co_await m_api.createCollection(
            textValue(payload, QStringLiteral("name")).value_or(QString()),
            integerValue(payload, QStringLiteral("parentId")), textValue(payload, QStringLiteral("icon")));
    } catch (const DecodingError&) {
        m_session.check();
        co_return OpOutcome::unconfirmed(OutcomeClassifier::errorText(std::current_exception()));
    }
    m_session.check();
    storeCreated(op, *answer, true);
    co_return OpOutcome::success();
}

// The service's record takes the place of the provisional row the create was queued with (its
// target), in the same write, so the collection never leaves the sidebar in between. The user's
// changes queued behind the create since it may have left now name that record, which keeps the
// user's values until they are sent.
void WriteOpExecutor::storeCreated(const WriteOp& op, const PromptCollection& created, bool made) {
    const bool raises = !made || !unconfirmedAfter(WriteOpKind::collectionCreate);
    if (raises)
        m_collectionsClaimedUpTo = std::max(m_collectionsClaimedUpTo.value_or(created.id), created.id);
    else
        leaveOutOfLaterChecks(WriteOpKind::collectionCreate, created.id);
    later([this, createId = op.id(), provisional = op.targetId(), created, raises] {
        CachedCollectionPtr row;
        QList<WriteOpPtr> following;
        if (provisional && LocalWrites::isProvisional(*provisional)) {
            row = m_store.collection(*provisional);
            if (row)
                m_store.remove(row);
            following = m_store.writeOpsNaming(true, *provisional);
            following.removeIf([&](const WriteOpPtr& other) { return other->id() == createId; });
        }
        ServiceRecords(m_store).storeCollection(created);
        if (raises)
            raiseFloor(m_store, KVMetadataKey::collectionsCreatedAbove, created.id);
        if (following.isEmpty())
            return;
        for (const WriteOpPtr& other : std::as_const(following))
            other->setTargetId(created.id);
        const CachedCollectionPtr stored = m_store.collection(created.id);
        if (row && stored) {
            stored->setName(row->name());
            stored->setIcon(row->icon());
            stored->setParentId(row->parentId());
            stored->setSortOrder(row->sortOrder());
            stored->setDeletedAt(row->deletedAt());
        }
    });
}

// A toggle carries no target value: sending it again after the service flipped the flag would
// flip it back. Once answered 2xx the operation is never sent blindly again; the refresh brings
// the stamp that edits queued after it need, and until it has, the operation stays in flight.
QCoro::Task<OpOutcome> WriteOpExecutor::togglePrompt(const WriteOp& op, qint64 id) {
    if (m_mayHaveBeenSent && co_await toggleAlreadyApplied(op, id))
        co_return OpOutcome::success();
    const std::optional<QString> before = cachedStamp(id);
    const Ahead ahead = co_await readAhead(op, id, before);
    sending();
    try {
        if (op.kind() == WriteOpKind::promptTogglePin)
            co_await m_api.togglePin(id);
        else
            co_await m_api.toggleArchive(id);
    } catch (const DecodingError&) {
        // Answered 2xx with a body we could not read: the flag did flip.
    }
    m_session.check();
    try {
        if (const std::optional<Prompt> answer = co_await refreshPrompt(op, id, false))
            storeReadBack(op, *answer, restampAfter(op, before, ahead, *answer));
    } catch (const SyncSessionEnded&) {
        throw;
    } catch (...) {
        // The flip moved the service's stamp; edits queued after it, now or later, need the new
        // one. The next drain fetches it and finds the flag already flipped (a toggle that does
        // not record its value could not tell, so it ends here).
        if (intendedFlag(op))
            co_return OpOutcome::unconfirmed(OutcomeClassifier::errorText(std::current_exception()));
    }
    co_return OpOutcome::success();
}

// The toggle carries the value the user chose; when the service already has it, the earlier send
// went through and sending again would undo it.
std::optional<bool> WriteOpExecutor::intendedFlag(const WriteOp& op) {
    const bool pin = op.kind() == WriteOpKind::promptTogglePin;
    const QJsonValue intended =
        op.payload().value(pin ? QStringLiteral("pinned") : QStringLiteral("archived"));
    if (!intended.isBool())
        return std::nullopt;
    return intended.toBool();
}

QCoro::Task<bool> WriteOpExecutor::toggleAlreadyApplied(const WriteOp& op, qint64 id) {
    const bool pin = op.kind() == WriteOpKind::promptTogglePin;
    const std::optional<bool> intended = intendedFlag(op);
    if (!intended)
        co_return false;
    const std::optional<QString> before = cachedStamp(id);
    m_readFirst = true;
    const Prompt current = co_await m_api.getPrompt(id);
    m_session.check();
    if ((pin ? current.pinned : current.archived) != *intended)
        co_return false;
    // The flip moved the service's stamp; edits queued after it were made on top of it. The record
    // must show nothing but what it showed before, the user's queued values aside.
    storeFoundApplied(op, id, before, current);
    co_return true;
}

// A trash or restore the service already shows went through before: it is only read back (its
// stamp is the one edits queued after it need), not sent again.
QCoro::Task<bool> WriteOpExecutor::trashAlreadyApplied(const WriteOp& op, qint64 id, bool trashed) {
    const std::optional<QString> before = cachedStamp(id);
    m_readFirst = true;
    const Prompt current = co_await m_api.getPrompt(id);
    m_session.check();
    if (current.deletedAt.has_value() != trashed)
        co_return false;
    storeFoundApplied(op, id, before, current);
    co_return true;
}

// An operation found applied is told from another device's change by the service's own record as
// it was read right before the operation left, when it was; otherwise by what the library showed.
void WriteOpExecutor::storeFoundApplied(const WriteOp& op, qint64 id, const std::optional<QString>& before,
                                        const Prompt& current) {
    if (const std::optional<RecordBefore::Read> read = RecordBefore::readKept(op)) {
        const Shown was{read->record.content, read->record.pinned, read->record.archived,
                        read->record.trashed};
        storeReadBack(op, current, restampAfter(op, before, Ahead{was, false, read->stamp}, current));
        return;
    }
    storeReadBack(op, current, restampAfterOwnEffect(op, before, shownBefore(op, id, before), current, true));
}

// A create whose answer was never written may have made its record. The creates were sent one after
// another, each only once the one before it was answered, so their copies were made in that order:
// each takes the first copy made after the copies known before it (a higher service id than its
// floor and than the copy the create before it took), live, archived or in the trash, that the
// service's own record shows as the one it made: it carries what the create sent (title and text,
// and the description and tags when it sent them), as it stands or, for a copy changed on the web
// since, as the service first made it (its first version). Another device's prompt made meanwhile
// with the same title or the same text is never taken; when nothing tells, the create goes again:
// a duplicate the user sees, never a prompt lost. Only the service's own facts decide: no time of
// this machine's clock is compared with the service's, so a clock set wrong here neither doubles
// nor loses one. One copy never goes to two creates, and an earlier copy of the same content (an
// import of prompts the library holds already, or a file holding a prompt twice) is never taken.
// Where more copies above the floor carry what it sent than the user's creates that may have made
// them (this one and the same content sent after it), another device made one meanwhile and nothing
// tells which is the user's: none is taken and the create goes again.
QCoro::Task<bool> WriteOpExecutor::adoptCreatedPrompt(const WriteOp& op) {
    const QJsonObject payload = op.payload();
    const std::optional<QString> title = textValue(payload, QStringLiteral("title"));
    const std::optional<QString> text = textValue(payload, QStringLiteral("prompt"));
    if (!title && !text)
        co_return false;
    m_readFirst = true;
    if (!m_copies || !m_copiesListedAt || (m_settledBy && *m_copiesListedAt < *m_settledBy)) {
        const std::chrono::milliseconds listedAt = m_clock.sinceBoot();
        m_copies.reset();
        m_firstVersions.clear();
        try {
            QList<Prompt> copies = co_await m_api.getPrompts(PromptsParams{});
            m_session.check();
            PromptsParams archived;
            archived.archived = true;
            copies.append(co_await m_api.getPrompts(archived));
            m_session.check();
            copies.append(co_await m_api.getDeletedPrompts());
            m_session.check();
            m_copies = std::move(copies);
            m_copiesListedAt = listedAt;
        } catch (const DecodingError&) {
            // A record the client cannot read spoils the whole list: the narrower searches below
            // leave it out.
        }
        m_session.check();
    }
    QList<Prompt> candidates;
    if (m_copies)
        candidates = *m_copies;
    else if (title && text)
        candidates = co_await createdCandidates(payload, *title, *text);
    m_session.check();
    std::sort(candidates.begin(), candidates.end(),
              [](const Prompt& a, const Prompt& b) { return a.id < b.id; });
    std::optional<qint64> floor = createFloor(op, KVMetadataKey::createdAbove);
    if (m_claimedUpTo)
        floor = std::max(floor.value_or(*m_claimedUpTo), *m_claimedUpTo);
    const SentPrompt sent = SentPrompt::of(payload);
    // The user's own creates that may have made a copy carrying what this one sent: this one and
    // those sent after it. More such copies above the floor than that, and one of them is another
    // device's, with nothing to tell which.
    qsizetype own = 1;
    for (const std::shared_ptr<WriteOp>& later : std::as_const(m_unconfirmedAfter)) {
        const SentPrompt other = SentPrompt::of(later->payload());
        own += later->kind() == WriteOpKind::promptCreate &&
                       sent.carriedBy(other.title, other.text, other.description,
                                      other.tags.value_or(QStringList()))
                   ? 1
                   : 0;
    }
    const QSet<qint64> notOwn = othersCopies(op);
    std::optional<Prompt> first;
    qsizetype alike = 0;
    for (const Prompt& candidate : std::as_const(candidates)) {
        if ((floor && candidate.id <= *floor) || notOwn.contains(candidate.id))
            continue;
        if (!sent.carriedBy(candidate.title, candidate.promptText, candidate.description, candidate.tags) &&
            !co_await firstMadeAsSent(candidate, sent))
            continue;
        if (!first)
            first = candidate;
        if (++alike > own)
            break;
    }
    if (alike > own) {
        qCDebug(lcSync).noquote() << "create" << op.id().toString() << "found more copies above"
                                  << floor.value_or(-1) << "than the" << own
                                  << "it may have made: none taken";
        // Sent again, its copy is the only one above what was listed and what this run made since:
        // a check after a stop finds it, rather than meeting the same doubt and sending yet again.
        std::optional<qint64> highest = m_claimedUpTo;
        if (!candidates.isEmpty())
            highest = std::max(highest.value_or(candidates.constLast().id), candidates.constLast().id);
        for (const qint64 made : std::as_const(m_promptsMadeHere))
            highest = std::max(highest.value_or(made), made);
        keepFloor(op, highest);
        co_return false;
    }
    if (first) {
        qCDebug(lcSync).noquote() << "create" << op.id().toString() << "took prompt" << first->id << "above"
                                  << floor.value_or(-1);
        storeCreatedPrompt(*first, true);
        co_return true;
    }
    qCDebug(lcSync).noquote() << "create" << op.id().toString() << "found no copy above" << floor.value_or(-1)
                              << "among" << candidates.size();
    co_return false;
}

WriteOpExecutor::SentPrompt WriteOpExecutor::SentPrompt::of(const QJsonObject& payload) {
    SentPrompt sent;
    sent.title = textValue(payload, QStringLiteral("title")).value_or(QString());
    sent.text = textValue(payload, QStringLiteral("prompt")).value_or(QString());
    if (payload.contains(QStringLiteral("description")))
        sent.description = textValue(payload, QStringLiteral("description")).value_or(QString());
    if (payload.value(QStringLiteral("tags")).isArray()) {
        QStringList tags;
        for (const QJsonValue& tag : payload.value(QStringLiteral("tags")).toArray())
            tags.append(tag.toString());
        sent.tags = tagSet(tags);
    }
    return sent;
}

// Tags as a set: the service trims them and drops empty and repeated ones.
QStringList WriteOpExecutor::SentPrompt::tagSet(const QStringList& tags) {
    QStringList set;
    for (const QString& tag : tags) {
        const QString folded = tag.trimmed().toCaseFolded();
        if (!folded.isEmpty() && !set.contains(folded))
            set.append(folded);
    }
    set.sort();
    return set;
}

bool WriteOpExecutor::SentPrompt::carriedBy(const QString& recordTitle, const QString& recordText,
                                            const std::optional<QString>& recordDescription,
                                            const QStringList& recordTags) const {
    if (recordTitle != title || recordText != text)
        return false;
    if (description && recordDescription.value_or(QString()) != *description)
        return false;
    return !tags || tagSet(recordTags) == *tags;
}

// A copy changed since it was made: its first version holds what the service made it with. A list
// or version that cannot be read tells nothing; a failure to reach the service is passed on, so
// the create is checked again rather than sent.
QCoro::Task<bool> WriteOpExecutor::firstMadeAsSent(const Prompt& candidate, const SentPrompt& sent) {
    if (candidate.versionCount && *candidate.versionCount <= 1)
        co_return false;
    if (!m_firstVersions.contains(candidate.id)) {
        std::optional<PromptVersion::VersionSnapshot> first;
        try {
            const QList<PromptVersion> versions = co_await m_api.getVersions(candidate.id);
            m_session.check();
            const auto earliest = std::min_element(versions.cbegin(), versions.cend(),
                                                   [](const PromptVersion& a, const PromptVersion& b) {
                                                       return a.versionNumber < b.versionNumber;
                                                   });
            if (earliest != versions.cend()) {
                first = earliest->snapshot;
                if (!first) {
                    const PromptVersion fetched = co_await m_api.getVersion(candidate.id, earliest->id);
                    m_session.check();
                    first = fetched.snapshot;
                }
            }
        } catch (const DecodingError&) {
        } catch (const APIError& error) {
            if (error.kind() != APIError::Kind::serverError || error.statusCode() != 404)
                throw;
        }
        m_session.check();
        m_firstVersions.insert(candidate.id, first);
    }
    const std::optional<PromptVersion::VersionSnapshot> first = m_firstVersions.value(candidate.id);
    co_return first && first->title &&
        first->prompt&& sent.carriedBy(*first->title, *first->prompt, first->description,
                                       first->tags.value_or(QStringList()));
}

// The prompts the service finds for the created record's title. Many long prompts naming the title
// make an answer over the answer cap (or one of them may not decode): the question is then
// narrowed to what the created record must also carry (its tags, a favourite), then to a piece of
// its own text, so the check is answered instead of failing at every drain. None of these leaves
// the created record out. Throws the last question's error when even that cannot be read.
QCoro::Task<QList<Prompt>> WriteOpExecutor::createdCandidates(QJsonObject payload, QString title,
                                                              QString text) {
    QList<PromptsParams> questions;
    PromptsParams params;
    params.query = title;
    params.archived = payload.value(QStringLiteral("archived")).toBool(false);
    questions.append(params);
    for (const QJsonValue& tag : payload.value(QStringLiteral("tags")).toArray()) {
        if (tag.isString() && !tag.toString().isEmpty() && !tag.toString().contains(QLatin1Char(',')))
            params.tags.append(tag.toString());
    }
    params.favorites = payload.value(QStringLiteral("favorite")).toBool(false);
    if (!params.tags.isEmpty() || params.favorites)
        questions.append(params);
    // Whole words from the start of the text, so a search by words finds the record too.
    constexpr qsizetype excerptLength = 200;
    QString excerpt = text.left(excerptLength);
    if (text.size() > excerptLength && excerpt.lastIndexOf(QLatin1Char(' ')) > 0)
        excerpt.truncate(excerpt.lastIndexOf(QLatin1Char(' ')));
    if (!excerpt.trimmed().isEmpty() && excerpt != title) {
        params.query = excerpt;
        questions.append(params);
    }
    std::exception_ptr failure;
    for (const PromptsParams& question : std::as_const(questions)) {
        try {
            co_return co_await m_api.getPrompts(question);
        } catch (const DecodingError&) {
            failure = std::current_exception();
        }
        m_session.check();
    }
    std::rethrow_exception(failure);
}

// The same for collections, one to one in the order they were sent: each takes the first copy,
// live or in the trash, above its floor (the service's highest collection right before it left)
// and above the copy the create before it took, that carries what it sent: its name, its place
// and its icon. A collection another device made before the create left is below the floor; one
// renamed or moved on the web since tells nothing, so the create goes again (a duplicate the user
// sees, never another device's collection taken for the user's). So does one with more such copies
// above its floor than creates of the user's that may have made them: another device made one in
// the moment between the floor's listing and the create.
QCoro::Task<bool> WriteOpExecutor::adoptCreatedCollection(const WriteOp& op) {
    const QJsonObject payload = op.payload();
    const std::optional<QString> name = textValue(payload, QStringLiteral("name"));
    if (!name)
        co_return false;
    const std::optional<qint64> parentId = integerValue(payload, QStringLiteral("parentId"));
    const QString icon = textValue(payload, QStringLiteral("icon")).value_or(QString());
    m_readFirst = true;
    if (!m_collectionCopies || !m_collectionCopiesListedAt ||
        (m_settledBy && *m_collectionCopiesListedAt < *m_settledBy)) {
        const std::chrono::milliseconds listedAt = m_clock.sinceBoot();
        m_collectionCopies.reset();
        QList<PromptCollection> copies = co_await m_api.getCollections();
        m_session.check();
        copies.append(co_await m_api.getDeletedCollections());
        m_session.check();
        std::sort(copies.begin(), copies.end(),
                  [](const PromptCollection& a, const PromptCollection& b) { return a.id < b.id; });
        m_collectionCopies = std::move(copies);
        m_collectionCopiesListedAt = listedAt;
    }
    std::optional<qint64> floor = createFloor(op, KVMetadataKey::collectionsCreatedAbove);
    if (m_collectionsClaimedUpTo)
        floor = std::max(floor.value_or(*m_collectionsClaimedUpTo), *m_collectionsClaimedUpTo);
    const auto carries = [&](const QString& otherName, std::optional<qint64> otherParent,
                             const QString& otherIcon) {
        return canonical(otherName) == canonical(*name) && otherParent == parentId &&
               canonical(otherIcon) == canonical(icon);
    };
    // As for prompts: more copies above the floor than the user's own creates that may have made
    // them (this one and those sent after it), and nothing tells which one is this create's.
    qsizetype own = 1;
    for (const std::shared_ptr<WriteOp>& later : std::as_const(m_unconfirmedAfter)) {
        const QJsonObject other = later->payload();
        own += later->kind() == WriteOpKind::collectionCreate &&
                       carries(textValue(other, QStringLiteral("name")).value_or(QString()),
                               integerValue(other, QStringLiteral("parentId")),
                               textValue(other, QStringLiteral("icon")).value_or(QString()))
                   ? 1
                   : 0;
    }
    const QSet<qint64> notOwn = othersCopies(op);
    const PromptCollection* first = nullptr;
    qsizetype alike = 0;
    for (const PromptCollection& candidate : std::as_const(*m_collectionCopies)) {
        if ((floor && candidate.id <= *floor) || notOwn.contains(candidate.id) ||
            !carries(candidate.name, candidate.parentId, candidate.icon.value_or(QString())))
            continue;
        if (!first)
            first = &candidate;
        if (++alike > own)
            break;
    }
    if (alike > own) {
        qCDebug(lcSync).noquote() << "create" << op.id().toString() << "found more collections above"
                                  << floor.value_or(-1) << "than the" << own
                                  << "it may have made: none taken";
        co_return false;
    }
    if (!first)
        co_return false;
    qCDebug(lcSync).noquote() << "create" << op.id().toString() << "took collection" << first->id << "above"
                              << floor.value_or(-1);
    storeCreated(op, *first, false);
    co_return true;
}

// Right before a collection's create leaves, the service's highest collection becomes its floor,
// kept in the operation: a collection another device makes with the same name before then is
// never taken for it.
QCoro::Task<> WriteOpExecutor::keepCollectionFloor(const WriteOp& op) {
    QList<PromptCollection> listed;
    m_readFirst = true;
    try {
        listed = co_await m_api.getCollections();
    } catch (const DecodingError&) {
        co_return;
    }
    m_session.check();
    std::optional<qint64> highest;
    for (const PromptCollection& collection : std::as_const(listed))
        highest = std::max(highest.value_or(collection.id), collection.id);
    keepFloor(op, highest);
}

void WriteOpExecutor::keepFloor(const WriteOp& op, std::optional<qint64> highest) {
    const WriteOpPtr stored = m_store.writeOp(op.id());
    if (!highest || !stored || carriedFloor(*stored) >= highest)
        return;
    m_store.transaction([&] {
        stored->setPayloadJSON(JsonText::writeObject(withFloor(stored->payload(), highest)));
        m_store.saveOpUpdate();
    });
}

QCoro::Task<OpOutcome> WriteOpExecutor::sharePrompt(const WriteOp& op, qint64 id) {
    co_await receipt(
        m_api.sharePrompt(id, textValue(op.payload(), QStringLiteral("password")), false, std::nullopt));
    m_session.check();
    co_await refreshPrompt(op, id);
    co_return OpOutcome::success();
}

// Same payload keys as the client's share options; absent or mistyped keys are left out.
QCoro::Task<OpOutcome> WriteOpExecutor::shareCollection(const WriteOp& op, qint64 id) {
    const QJsonObject payload = op.payload();
    const bool clearPassword = payload.value(QStringLiteral("clearPassword")).toBool(false);
    const std::optional<qint64> expiresInDays = integerValue(payload, QStringLiteral("expiresInDays"));
    co_await receipt(m_api.shareCollection(id, textValue(payload, QStringLiteral("password")), clearPassword,
                                           expiresInDays));
    m_session.check();
    co_await refreshCollection(op, id);
    co_return OpOutcome::success();
}

// A record that cannot be read back (it does not decode, or it is over the answer cap) leaves the
// operation settled all the same: it was answered 2xx, and reading the record again would only
// hold every operation queued behind it. The change the operation made to the record reaches the
// change feed, whose pull passes over an unreadable record and asks for it again on its own.
QCoro::Task<std::optional<Prompt>> WriteOpExecutor::refreshPrompt(const WriteOp& op, qint64 id, bool store) {
    std::optional<Prompt> prompt;
    try {
        prompt = co_await m_api.getPrompt(id);
    } catch (const DecodingError& error) {
        qCInfo(lcSync) << "prompt" << id << "was not read back:" << error.detail();
    }
    m_session.check();
    if (prompt && store)
        storeAnswer(op, *prompt);
    co_return prompt;
}

// As for prompts; one record of the list that cannot be read costs only itself.
QCoro::Task<> WriteOpExecutor::refreshCollection(const WriteOp& op, qint64 id) {
    std::optional<CollectionList> list;
    try {
        list = co_await m_api.getCollectionList();
    } catch (const DecodingError& error) {
        qCInfo(lcSync) << "collection" << id << "was not read back:" << error.detail();
    }
    m_session.check();
    if (const PromptCollection* collection = list ? list->find(id) : nullptr)
        storeAnswer(op, *collection);
}

} // namespace cadrel::core
