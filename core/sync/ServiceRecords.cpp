/*
 * Puts records from the service into the store, asking first whether owed operations hold them.
 * The constructor chosen decides how that is answered: by looking in the outbox for each record,
 * from a set read beforehand, or by the outbox lookup plus a mark of what was touched since. The
 * storing and trashing methods turn a held record away with false, while storeMissing and
 * storeChosen write without asking.
 */
#include "core/sync/ServiceRecords.h"

#include "core/models/Prompt.h"
#include "core/models/PromptCollection.h"
#include "core/store/LibraryStore.h"

namespace cadrel::core {

ServiceRecords::ServiceRecords(LibraryStore& store, std::optional<QUuid> except)
    : m_store(store), m_except(std::move(except)) {}

ServiceRecords::ServiceRecords(LibraryStore& store, HeldRecords held)
    : m_store(store), m_held(std::move(held)) {}

ServiceRecords::ServiceRecords(LibraryStore& store, const BackgroundWriter& readBy)
    : m_store(store), m_readSince(readBy.outboxMark()) {}

bool ServiceRecords::holdsPrompt(qint64 id) const {
    // Asked before the lookup below, which alone could miss an operation that was answered and
    // left the outbox after the copy was read. The first argument picks the kind: false for
    // prompts, true for collections.
    if (m_readSince && m_store.outboxTouchedSince(false, id, *m_readSince))
        return true;
    return m_held ? m_held->prompts.contains(id) : HeldRecords::holdsPrompt(m_store, id, m_except);
}

bool ServiceRecords::holdsCollection(qint64 id) const {
    if (m_readSince && m_store.outboxTouchedSince(true, id, *m_readSince))
        return true;
    return m_held ? m_held->collections.contains(id) : HeldRecords::holdsCollection(m_store, id, m_except);
}

bool ServiceRecords::storePrompt(const Prompt& record, WhileHeld whileHeld) const {
    if (!holdsPrompt(record.id)) {
        m_store.upsertFromServer(record);
        return true;
    }
    const CachedPromptPtr cached = m_store.prompt(record.id);
    // Held with no row here: there is nothing to put the service's fields on.
    if (!cached || whileHeld == WhileHeld::nothing)
        return false;
    cached->setShareToken(record.shareToken);
    // A record without this flag clears it rather than keeping the cached value.
    cached->setSharePasswordProtected(record.sharePasswordProtected.value_or(false));
    cached->setCopyCount(record.copyCount);
    cached->setVersionCount(record.versionCount);
    if (whileHeld == WhileHeld::serviceFieldsAndStamp)
        cached->setContentUpdatedAt(record.contentUpdatedAt);
    m_store.save();
    return false;
}

bool ServiceRecords::storeCollection(const PromptCollection& record) const {
    if (holdsCollection(record.id))
        return false;
    m_store.upsertFromServer(record);
    return true;
}

bool ServiceRecords::storeCreated(const Prompt& record) const {
    // An existing row wins even when nothing holds it.
    if (m_store.prompt(record.id))
        return false;
    return storePrompt(record);
}

void ServiceRecords::storeMissing(const Prompt& record) const {
    if (!m_store.prompt(record.id))
        m_store.upsertFromServer(record);
}

bool ServiceRecords::trashPrompt(qint64 id, const QString& at, const std::optional<QString>& stamp) const {
    if (holdsPrompt(id))
        return false;
    // Without a stamp the prompt is not looked up and no stamp is set here.
    if (const CachedPromptPtr prompt = stamp ? m_store.prompt(id) : nullptr)
        prompt->setContentUpdatedAt(stamp);
    m_store.markPromptDeleted(id, at);
    return true;
}

bool ServiceRecords::trashCollection(qint64 id, const QString& at) const {
    if (holdsCollection(id))
        return false;
    m_store.markCollectionDeleted(id, at);
    return true;
}

void ServiceRecords::storeChosen(const Prompt& record) const {
    m_store.upsertFromServer(record);
}

void ServiceRecords::storeChosen(const PromptCollection& record) const {
    m_store.upsertFromServer(record);
}

} // namespace cadrel::core
