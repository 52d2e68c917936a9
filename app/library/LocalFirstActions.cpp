/*
 * Public actions work out the new value first, then hand commit a change to apply and a function
 * that builds the payload, and request a drain after their last commit. commit runs the change
 * before it builds the payload, so the payload is read from the prompt as already edited. Bulk
 * actions use one transaction per prompt: if only the third of five fails, the other four stay
 * saved and queued.
 */
#include "app/library/LocalFirstActions.h"

#include "core/models/Prompt.h"
#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"
#include "core/sync/WriteOp.h"

#include <QJsonArray>
#include <QUuid>

namespace cadrel::app {
namespace {

using core::CachedPromptPtr;
using core::SyncState;
using core::WriteOpKind;

// UTC, so the local modification times do not depend on the machine's time zone.
QDateTime now() {
    return QDateTime::currentDateTimeUtc();
}

// Passed as the payload builder for operations that are described by their kind and target id
// alone.
QJsonObject emptyPayload() {
    return {};
}

// The cached prompt's full service payload with one key replaced, or that key alone.
QJsonObject fullPayloadWith(const core::CachedPrompt& prompt, const QString& key, const QJsonValue& value) {
    // A prompt that does not convert to a record still yields a usable override: marking it as
    // favourite then gives an object with just the favorite key.
    const QJsonObject override{{key, value}};
    if (const std::optional<core::Prompt> record = prompt.toAPIPrompt())
        return record->fullPayload(override);
    return override;
}

// "Work" and "work" count as the same tag.
bool hasTagIgnoringCase(const QStringList& tags, const QString& tag) {
    for (const QString& t : tags) {
        if (t.compare(tag, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// requestDrain must be callable: the actions invoke it without a check, and calling an empty
// std::function throws.
LocalFirstActions::LocalFirstActions(core::LibraryStore& store, std::function<void()> requestDrain)
    : m_store(store), m_requestDrain(std::move(requestDrain)) {}

void LocalFirstActions::commit(const std::function<void()>& change, WriteOpKind kind, qint64 targetId,
                               const std::function<QJsonObject()>& payload, std::optional<QString> stamp) {
    try {
        m_store.transaction([&] {
            // The change has to come first, because payload() on the next line may read the
            // prompt's new values.
            change();
            m_store.insert(std::make_shared<core::WriteOp>(QUuid::createUuid(), kind, targetId, payload(),
                                                           std::move(stamp)));
        });
    } catch (const core::StoreError& error) {
        // The error stops here, so callers go on to their drain request and a bulk loop goes on to
        // its next prompt. Exceptions of other types still reach the caller.
        qWarning("Library: saving a %s change failed: %s", qPrintable(core::WriteOpKinds::rawValue(kind)),
                 qPrintable(error.message()));
    }
}

void LocalFirstActions::toggleFavorite(const CachedPromptPtr& prompt) {
    // Worked out before commit, so the cache and the payload use the same target value; reading
    // the flag again after the change would give the opposite one.
    const bool favorite = !prompt->favorite();
    // The stamp argument is evaluated before commit starts, so it is the content time from before
    // this edit.
    commit(
        [&] {
            prompt->setFavorite(favorite);
            prompt->setSyncState(SyncState::pendingUpdate);
            prompt->setLocalModifiedAt(now());
        },
        WriteOpKind::promptToggleFavorite, prompt->id(),
        [&] { return fullPayloadWith(*prompt, QStringLiteral("favorite"), favorite); },
        prompt->contentUpdatedAt());
    m_requestDrain();
}

void LocalFirstActions::togglePin(const CachedPromptPtr& prompt) {
    const bool pinned = !prompt->pinned();
    commit(
        [&] {
            prompt->setPinned(pinned);
            prompt->setSyncState(SyncState::pendingUpdate);
            prompt->setLocalModifiedAt(now());
        },
        WriteOpKind::promptTogglePin, prompt->id(), emptyPayload, std::nullopt);
    m_requestDrain();
}

void LocalFirstActions::toggleArchive(const CachedPromptPtr& prompt) {
    const bool archived = !prompt->archived();
    commit(
        [&] {
            prompt->setArchived(archived);
            prompt->setSyncState(SyncState::pendingUpdate);
            prompt->setLocalModifiedAt(now());
        },
        WriteOpKind::promptToggleArchive, prompt->id(), emptyPayload, std::nullopt);
    m_requestDrain();
}

// Leaves the drain to its callers, so a bulk move asks for it once. The prompt stays in the cache,
// marked by its deletion time.
void LocalFirstActions::trashOne(const CachedPromptPtr& prompt, const QString& at) {
    commit(
        [&] {
            prompt->setDeletedAt(at);
            prompt->setSyncState(SyncState::pendingDelete);
        },
        WriteOpKind::promptDelete, prompt->id(), emptyPayload, std::nullopt);
}

void LocalFirstActions::moveToTrash(const CachedPromptPtr& prompt) {
    trashOne(prompt, trashTime());
    m_requestDrain();
}

void LocalFirstActions::restore(const CachedPromptPtr& prompt) {
    commit(
        [&] {
            prompt->setDeletedAt(std::nullopt);
            prompt->setSyncState(SyncState::pendingUpdate);
        },
        WriteOpKind::promptRestore, prompt->id(), emptyPayload, std::nullopt);
    m_requestDrain();
}

void LocalFirstActions::deletePermanently(const CachedPromptPtr& prompt) {
    // The id is read before the transaction removes the prompt, so the queued operation can still
    // name its target.
    commit([&] { m_store.remove(prompt); }, WriteOpKind::promptPermanentDelete, prompt->id(), emptyPayload,
           std::nullopt);
    m_requestDrain();
}

void LocalFirstActions::bulkSetArchived(const QList<CachedPromptPtr>& prompts, bool archived) {
    for (const CachedPromptPtr& prompt : prompts) {
        // The queued operation is a toggle, so a prompt already at the target must not get one.
        // Archiving A, already archived, and B, not archived, queues an operation for B alone.
        if (prompt->archived() == archived)
            continue;
        commit(
            [&] {
                prompt->setArchived(archived);
                prompt->setLocalModifiedAt(now());
                prompt->setSyncState(SyncState::pendingUpdate);
            },
            WriteOpKind::promptToggleArchive, prompt->id(), emptyPayload, prompt->contentUpdatedAt());
    }
    m_requestDrain();
}

void LocalFirstActions::bulkAddTag(const QList<CachedPromptPtr>& prompts, const QString& tag) {
    for (const CachedPromptPtr& prompt : prompts) {
        QStringList tags = prompt->tags();
        // The spelling already on the prompt wins: adding "work" to a prompt tagged "Work" leaves
        // its tags as they are.
        if (!hasTagIgnoringCase(tags, tag))
            tags.append(tag);
        commit(
            [&] {
                prompt->setTags(tags);
                prompt->setLocalModifiedAt(now());
                prompt->setSyncState(SyncState::pendingUpdate);
            },
            WriteOpKind::promptUpdate, prompt->id(),
            [&] {
                return fullPayloadWith(*prompt, QStringLiteral("tags"), QJsonArray::fromStringList(tags));
            },
            prompt->contentUpdatedAt());
    }
    m_requestDrain();
}

void LocalFirstActions::bulkMoveToTrash(const QList<CachedPromptPtr>& prompts) {
    // Taken once before the loop, so a slow batch cannot spread over several seconds' worth of
    // stamps.
    const QString at = trashTime();
    for (const CachedPromptPtr& prompt : prompts)
        trashOne(prompt, at);
    m_requestDrain();
}

std::optional<QJsonObject> LocalFirstActions::duplicatePayload(const core::CachedPrompt& prompt) {
    const std::optional<core::Prompt> record = prompt.toAPIPrompt();
    if (!record)
        return std::nullopt;
    QJsonObject payload = record->fullPayload(
        {{"title", prompt.title() + QStringLiteral(" (copy)")}, {"isDraft", prompt.isDraft()}});
    // The body describes a new prompt, so it must not carry the original's id.
    payload.remove(QStringLiteral("id"));
    return payload;
}

QString LocalFirstActions::trashTime(const QDateTime& at) {
    // The quoted Z is literal text and converts nothing, so toUTC has to come first: 14:30:05.900
    // at two hours ahead of UTC becomes 12:30:05Z, with the fraction cut off.
    return at.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

} // namespace cadrel::app
