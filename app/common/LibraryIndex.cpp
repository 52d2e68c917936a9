#include "app/common/LibraryIndex.h"

#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"

#include <QHash>
#include <QSet>
#include <QTimer>

#include <utility>

#include <algorithm>

namespace cadrel::app {

LibraryIndex::LibraryIndex(core::LibraryStore* store, QObject* parent)
    : QObject(parent), m_store(store), m_notifyTimer(new QTimer(this)) {
    m_notifyTimer->setSingleShot(true);
    connect(m_notifyTimer, &QTimer::timeout, this, [this] {
        if (m_notifyPending)
            notifyNow();
    });
    if (m_store) {
        connect(m_store, &core::LibraryStore::changed, this, &LibraryIndex::storeChanged);
        connect(m_store, &QObject::destroyed, this, [this] { m_store = nullptr; });
    }
    refresh();
}

const QList<core::CachedPromptPtr>& LibraryIndex::allPrompts() {
    ensureFresh();
    return m_all;
}

const QList<core::CachedPromptPtr>& LibraryIndex::trashedPrompts() {
    ensureFresh();
    return m_trashed;
}

const QList<IndexedPrompt>& LibraryIndex::allRows() {
    ensureFresh();
    return m_allRows;
}

const QList<IndexedPrompt>& LibraryIndex::trashedRows() {
    ensureFresh();
    return m_trashedRows;
}

void LibraryIndex::refresh() {
    m_pending = {};
    m_pendingClear = false;
    m_every.clear();
    if (m_store) {
        QList<core::CachedPromptPtr> every;
        try {
            every = m_store->allPrompts(true);
            indexStoredBodies(every);
        } catch (const core::StoreError& error) {
            qWarning("Library: reading the cached prompts failed: %s", qPrintable(error.message()));
        }
        m_every.reserve(every.size());
        for (core::CachedPromptPtr& prompt : every) {
            PromptSearchIndex::Entry* entry = &m_index.entry(*prompt);
            m_every.append({std::move(prompt), entry});
        }
    }
    split();
}

// The bodies the store did not read with the prompts are folded in one pass over the file, one
// at a time, rather than read (and kept) prompt by prompt.
void LibraryIndex::indexStoredBodies(const QList<core::CachedPromptPtr>& prompts) {
    QHash<qint64, const core::CachedPrompt*> stored;
    for (const core::CachedPromptPtr& prompt : prompts) {
        if (!prompt->promptTextInMemory())
            stored.insert(prompt->id(), prompt.get());
    }
    if (stored.isEmpty())
        return;
    m_store->readStoredPromptTexts([&](qint64 id, QByteArrayView body) {
        if (const core::CachedPrompt* prompt = stored.value(id))
            m_index.addStored(*prompt, body);
    });
}

void LibraryIndex::split() {
    m_counts.reset();
    m_all.clear();
    m_trashed.clear();
    m_allRows.clear();
    m_trashedRows.clear();
    m_all.reserve(m_every.size());
    m_allRows.reserve(m_every.size());
    for (const IndexedPrompt& row : std::as_const(m_every)) {
        if (row.prompt->isSoftDeleted()) {
            m_trashed.append(row.prompt);
            m_trashedRows.append(row);
        } else {
            m_all.append(row.prompt);
            m_allRows.append(row);
        }
    }
}

// Follows one save without reading every prompt again: deleted rows leave, inserted ones join,
// changed ones get fresh index entries, and the list is put back in the store's order (most
// recently modified first, then the order in which prompts entered the store).
void LibraryIndex::applyChanges(const core::EntityChanges<qint64>& c) {
    if (!c.deleted.isEmpty()) {
        const QSet<qint64> deleted(c.deleted.cbegin(), c.deleted.cend());
        m_every.removeIf([&](const IndexedPrompt& row) { return deleted.contains(row.prompt->id()); });
    }
    QSet<qint64> changed(c.updated.cbegin(), c.updated.cend());
    for (qint64 id : c.inserted) {
        if (core::CachedPromptPtr prompt = m_store->prompt(id)) {
            changed.remove(id);
            PromptSearchIndex::Entry* entry = &m_index.entry(*prompt);
            m_every.append({std::move(prompt), entry});
        }
    }
    if (!changed.isEmpty()) {
        for (IndexedPrompt& row : m_every) {
            if (changed.contains(row.prompt->id()))
                row.entry = &m_index.entry(*row.prompt);
        }
    }
    std::stable_sort(m_every.begin(), m_every.end(), [](const IndexedPrompt& a, const IndexedPrompt& b) {
        if (a.entry->modifiedMs != b.entry->modifiedMs)
            return a.entry->modifiedMs > b.entry->modifiedMs;
        return a.prompt->persistentId() < b.prompt->persistentId();
    });
    split();
}

const LibraryIndex::SmartListCounts& LibraryIndex::smartListCounts() {
    ensureFresh();
    if (m_counts)
        return *m_counts;
    SmartListCounts counts;
    counts.all = m_all.size();
    counts.trash = m_trashed.size();
    for (const core::CachedPromptPtr& p : std::as_const(m_all)) {
        counts.recent += p->lastUsedAt().has_value();
        counts.favorites += p->favorite();
        counts.pinned += p->pinned();
        counts.shared += p->shareToken().has_value();
        counts.withVariables += p->hasVariables();
        counts.drafts += p->isDraft();
        counts.archived += p->archived();
    }
    m_counts = counts;
    return *m_counts;
}

QList<core::CachedPromptPtr> LibraryIndex::recents(qsizetype limit) {
    const QList<IndexedPrompt>& rows = allRows();
    QList<const IndexedPrompt*> ordered;
    ordered.reserve(rows.size());
    for (const IndexedPrompt& row : rows)
        ordered.append(&row);
    const auto key = [](const IndexedPrompt* row) {
        return row->entry->lastUsedMs.value_or(row->entry->modifiedMs);
    };
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&key](const IndexedPrompt* a, const IndexedPrompt* b) { return key(a) > key(b); });
    QList<core::CachedPromptPtr> result;
    const qsizetype count = limit < 0 ? ordered.size() : std::min(limit, ordered.size());
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        result.append(ordered.at(i)->prompt);
    return result;
}

QStringList LibraryIndex::recentTags(qsizetype limit) {
    QStringList tags;
    QSet<QString> seen;
    for (const IndexedPrompt& row : allRows()) {
        const PromptSearchIndex::Entry& entry = *row.entry;
        for (qsizetype i = 0; i < entry.tags.size(); ++i) {
            if (tags.size() >= limit)
                return tags;
            if (seen.contains(entry.foldedTags.at(i)))
                continue;
            seen.insert(entry.foldedTags.at(i));
            tags.append(entry.tags.at(i));
        }
    }
    return tags;
}

void LibraryIndex::storeChanged(const core::StoreChanges& changes) {
    if (!changes.cleared && changes.prompts.isEmpty())
        return;
    // The entries go at once, so nothing paints or filters with a changed prompt's old texts.
    m_index.apply(changes);
    if (changes.cleared) {
        m_pendingClear = true;
        m_pending = {};
    } else {
        m_pending.inserted += changes.prompts.inserted;
        m_pending.updated += changes.prompts.updated;
        m_pending.deleted += changes.prompts.deleted;
    }
    emit promptsStale();
    // After a quiet moment: once control is back in the event loop, so the saves of one action
    // (a bulk edit) make one rebuild. During a burst: at the end of the current interval.
    m_notifyPending = true;
    if (!m_notifyTimer->isActive())
        m_notifyTimer->start(0);
}

void LibraryIndex::notifyNow() {
    m_notifyPending = false;
    ensureFresh();
    // A quiet interval follows; saves within it are told at its end.
    m_notifyTimer->start(notifyIntervalMs);
    emit promptsChanged();
}

void LibraryIndex::ensureFresh() {
    if (m_pendingClear || !m_store) {
        if (m_pendingClear)
            refresh();
        return;
    }
    if (m_pending.isEmpty())
        return;
    // Deletions first: a prompt deleted and then saved again within one burst comes back.
    const core::EntityChanges<qint64> pending = std::exchange(m_pending, {});
    try {
        applyChanges(pending);
    } catch (const core::StoreError&) {
        refresh();
    }
}

} // namespace cadrel::app
