#include "app/common/LibraryIndex.h"

#include "app/common/PromptEntriesAhead.h"

#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QHash>
#include <QPromise>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace cadrel::app {

namespace {

// What one live prompt adds to the smart-list counts.
enum CountFlag : quint8 {
    recentFlag = 1 << 0,
    favoriteFlag = 1 << 1,
    pinnedFlag = 1 << 2,
    sharedFlag = 1 << 3,
    variablesFlag = 1 << 4,
    draftFlag = 1 << 5,
    archivedFlag = 1 << 6,
};

// Past this share of the library, one burst is cheaper read again as a whole.
constexpr qsizetype kRebuildDivisor = 16;
// The quiet interval after telling the views lasts at least this many times what telling took.
constexpr qint64 kQuietPerBusy = 4;

} // namespace

LibraryIndex::LibraryIndex(core::LibraryStore* store, QObject* parent)
    : QObject(parent), m_store(store), m_notifyTimer(new QTimer(this)),
      m_folding(new QFutureWatcher<PromptSearchIndex::FoldedBatch>(this)),
      m_keying(new QFutureWatcher<PromptSearchIndex::TitleKeyBatch>(this)) {
    // Taken in as soon as they are ready, so a later search or sort does not wait.
    connect(m_folding, &QFutureWatcherBase::finished, this,
            [this] { m_index.takeReadyTexts([this](qint64 id) { return m_placedById.value(id); }); });
    connect(m_keying, &QFutureWatcherBase::finished, this, [this] { m_index.takeReadyTitleKeys(); });
    m_notifyTimer->setSingleShot(true);
    connect(m_notifyTimer, &QTimer::timeout, this, [this] {
        if (m_notifyPending)
            notifyNow();
    });
    if (m_store) {
        connect(m_store, &core::LibraryStore::changed, this, &LibraryIndex::storeChanged);
        connect(m_store, &QObject::destroyed, this, [this] { m_store = nullptr; });
    }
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

std::optional<std::pair<IndexedPrompt, bool>> LibraryIndex::rowById(qint64 id) {
    ensureFresh();
    const core::CachedPrompt* object = m_placedById.value(id);
    if (!object)
        return std::nullopt;
    const bool trashed = m_placements.value(object).trashed;
    const QList<core::CachedPromptPtr>& prompts = trashed ? m_trashed : m_all;
    auto at = prompts.cbegin() + position(prompts, object);
    if (at == prompts.cend() || at->get() != object)
        return std::nullopt;
    return std::pair{(trashed ? m_trashedRows : m_allRows).at(at - prompts.cbegin()), trashed};
}

void LibraryIndex::refresh() {
    m_pending = {};
    m_pendingClear = false;
    QList<core::CachedPromptPtr> every;
    if (m_store) {
        try {
            // Parts still being read are not described there any more: they would only keep the
            // lists waiting, where the rest is described on several threads.
            if (m_entriesAhead)
                m_entriesAhead->enough();
            every = m_store->allPrompts(true);
            // Every part is in, so is what was described of it.
            PromptSearchIndex::DescribedAhead ahead = m_entriesAhead
                                                          ? std::exchange(m_entriesAhead, nullptr)->take()
                                                          : PromptSearchIndex::DescribedAhead();
            // The titles are read: their keys need wait neither for the entries nor for the
            // bodies' folding.
            m_keying->setFuture(
                m_index.keyTitlesLater(every, [this](qint64 id) { return m_placedById.value(id); }));
            indexStoredBodies(every, std::move(ahead));
        } catch (const core::StoreError& error) {
            qWarning("Library: reading the cached prompts failed: %s", qPrintable(error.message()));
        }
    }
    rebuild(std::move(every));
    m_unannounced.all = true;
}

void LibraryIndex::awaitFoldedTexts() {
    ensureFresh();
    m_index.awaitPendingTexts([this](qint64 id) { return m_placedById.value(id); });
}

// The bodies the store did not read with the prompts are folded in one pass over the file, one
// at a time, rather than read (and kept) prompt by prompt. From a file that pass runs on a worker
// thread while the window appears: the list needs no body, only a search does.
void LibraryIndex::indexStoredBodies(const QList<core::CachedPromptPtr>& prompts,
                                     PromptSearchIndex::DescribedAhead ahead) {
    std::vector<const core::CachedPrompt*> stored;
    stored.reserve(size_t(prompts.size()));
    for (const core::CachedPromptPtr& prompt : prompts) {
        if (!prompt->promptTextInMemory())
            stored.push_back(prompt.get());
    }
    if (stored.empty())
        return;
    if (!m_store->isInMemory()) {
        m_index.addPending(stored, std::move(ahead));
        auto promise = std::make_shared<QPromise<PromptSearchIndex::FoldedBatch>>();
        QFuture<PromptSearchIndex::FoldedBatch> batch = promise->future();
        promise->start();
        QThreadPool::globalInstance()->start([promise, path = m_store->config().storage.filePath] {
            promise->addResult(PromptSearchIndex::foldStoredTexts(path));
            promise->finish();
        });
        m_index.foldLater(batch);
        m_folding->setFuture(batch);
        return;
    }
    QHash<qint64, const core::CachedPrompt*> byId;
    byId.reserve(qsizetype(stored.size()));
    for (const core::CachedPrompt* prompt : stored)
        byId.insert(prompt->id(), prompt);
    m_store->readStoredPromptTexts([&](qint64 id, QByteArrayView body) {
        if (const core::CachedPrompt* prompt = byId.value(id))
            m_index.addStored(*prompt, body);
    });
}

// `every` is in the store's order, which is the lists' order.
void LibraryIndex::rebuild(QList<core::CachedPromptPtr> every) {
    m_all.clear();
    m_trashed.clear();
    m_allRows.clear();
    m_trashedRows.clear();
    m_placements.clear();
    m_placedById.clear();
    m_counts = {};
    m_all.reserve(every.size());
    m_allRows.reserve(every.size());
    m_placements.reserve(every.size());
    m_placedById.reserve(every.size());
    for (core::CachedPromptPtr& prompt : every) {
        const Placement placement = placementOf(*prompt);
        m_placements.insert(prompt.get(), placement);
        m_placedById.insert(prompt->id(), prompt.get());
        count(placement, 1);
        IndexedPrompt row{prompt, &m_index.entry(*prompt)};
        if (placement.trashed) {
            m_trashedRows.append(std::move(row));
            m_trashed.append(std::move(prompt));
        } else {
            m_allRows.append(std::move(row));
            m_all.append(std::move(prompt));
        }
    }
}

LibraryIndex::Placement LibraryIndex::placementOf(const core::CachedPrompt& p) {
    Placement placement;
    placement.id = p.id();
    placement.modifiedMs = p.localModifiedAt().toMSecsSinceEpoch();
    placement.rowId = p.persistentId();
    placement.trashed = p.isSoftDeleted();
    placement.flags = (p.lastUsedAt() ? recentFlag : 0) | (p.favorite() ? favoriteFlag : 0) |
                      (p.pinned() ? pinnedFlag : 0) | (p.shareToken() ? sharedFlag : 0) |
                      (p.hasVariables() ? variablesFlag : 0) | (p.isDraft() ? draftFlag : 0) |
                      (p.archived() ? archivedFlag : 0);
    return placement;
}

// The lists' order, read from the placements: a row keeps its place until it is moved, even
// when its object already holds newer values.
// Where prompt stands, or would stand, in a list kept in the index's order.
qsizetype LibraryIndex::position(const QList<core::CachedPromptPtr>& prompts,
                                 const core::CachedPrompt* prompt) const {
    const auto at = std::lower_bound(prompts.cbegin(), prompts.cend(), prompt,
                                     [this](const core::CachedPromptPtr& row, const core::CachedPrompt* key) {
                                         return before(row.get(), key);
                                     });
    return at - prompts.cbegin();
}

bool LibraryIndex::before(const core::CachedPrompt* a, const core::CachedPrompt* b) const {
    const Placement& pa = *m_placements.constFind(a);
    const Placement& pb = *m_placements.constFind(b);
    if (pa.modifiedMs != pb.modifiedMs)
        return pa.modifiedMs > pb.modifiedMs;
    return pa.rowId < pb.rowId;
}

void LibraryIndex::count(const Placement& placement, int sign) {
    if (placement.trashed) {
        m_counts.trash += sign;
        return;
    }
    const quint8 f = placement.flags;
    m_counts.all += sign;
    m_counts.recent += (f & recentFlag) ? sign : 0;
    m_counts.favorites += (f & favoriteFlag) ? sign : 0;
    m_counts.pinned += (f & pinnedFlag) ? sign : 0;
    m_counts.shared += (f & sharedFlag) ? sign : 0;
    m_counts.withVariables += (f & variablesFlag) ? sign : 0;
    m_counts.drafts += (f & draftFlag) ? sign : 0;
    m_counts.archived += (f & archivedFlag) ? sign : 0;
}

// Takes a placed row out of its list and the counts.
void LibraryIndex::unplace(const core::CachedPrompt* object) {
    const auto found = m_placements.constFind(object);
    if (found == m_placements.cend())
        return;
    const Placement placement = *found;
    QList<core::CachedPromptPtr>& prompts = placement.trashed ? m_trashed : m_all;
    QList<IndexedPrompt>& rows = placement.trashed ? m_trashedRows : m_allRows;
    auto at = prompts.cbegin() + position(prompts, object);
    const qsizetype index = at - prompts.cbegin();
    if (index < prompts.size() && prompts.at(index).get() == object) {
        prompts.removeAt(index);
        rows.removeAt(index);
    }
    count(placement, -1);
    m_placements.erase(found);
    auto byId = m_placedById.find(placement.id);
    if (byId != m_placedById.end() && byId.value() == object)
        m_placedById.erase(byId);
}

void LibraryIndex::place(const core::CachedPromptPtr& prompt) {
    const Placement placement = placementOf(*prompt);
    m_placements.insert(prompt.get(), placement);
    m_placedById.insert(prompt->id(), prompt.get());
    count(placement, 1);
    QList<core::CachedPromptPtr>& prompts = placement.trashed ? m_trashed : m_all;
    QList<IndexedPrompt>& rows = placement.trashed ? m_trashedRows : m_allRows;
    auto at = prompts.cbegin() + position(prompts, prompt.get());
    const qsizetype index = at - prompts.cbegin();
    rows.insert(index, {prompt, &m_index.entry(*prompt)});
    prompts.insert(index, prompt);
}

// Follows a burst of saves without reading every prompt again: each changed row leaves its list
// from where it was placed and comes back where it belongs now (or not at all once deleted).
void LibraryIndex::applyChanges(const core::EntityChanges<qint64>& c) {
    QSet<qint64> ids(c.deleted.cbegin(), c.deleted.cend());
    ids.unite(QSet<qint64>(c.updated.cbegin(), c.updated.cend()));
    ids.unite(QSet<qint64>(c.inserted.cbegin(), c.inserted.cend()));
    if (ids.size() * kRebuildDivisor > m_placements.size()) {
        rebuild(m_store->allPrompts(true));
        return;
    }
    QList<core::CachedPromptPtr> current;
    current.reserve(ids.size());
    for (qint64 id : std::as_const(ids)) {
        if (const core::CachedPrompt* placed = m_placedById.value(id))
            unplace(placed);
        if (core::CachedPromptPtr prompt = m_store->prompt(id)) {
            // An object placed under another id (its id changed since) leaves too.
            unplace(prompt.get());
            current.append(std::move(prompt));
        }
    }
    for (const core::CachedPromptPtr& prompt : std::as_const(current))
        place(prompt);
    // Objects sharing an id cannot be told apart by a save's ids.
    if (m_placements.size() != m_all.size() + m_trashed.size())
        rebuild(m_store->allPrompts(true));
}

const LibraryIndex::SmartListCounts& LibraryIndex::smartListCounts() {
    ensureFresh();
    return m_counts;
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
        announce(true);
    } else {
        m_pending.inserted += changes.prompts.inserted;
        m_pending.updated += changes.prompts.updated;
        m_pending.deleted += changes.prompts.deleted;
        announce(false, changes.prompts.inserted);
        announce(false, changes.prompts.updated);
        announce(false, changes.prompts.deleted);
    }
    emit promptsStale();
    // After a quiet moment: once control is back in the event loop, so the saves of one action
    // (a bulk edit) make one rebuild. During a burst: at the end of the current interval.
    m_notifyPending = true;
    if (!m_notifyTimer->isActive())
        m_notifyTimer->start(0);
}

void LibraryIndex::announce(bool all, const QList<qint64>& ids) {
    if (all) {
        m_unannounced.all = true;
        m_unannounced.ids.clear();
    } else if (!m_unannounced.all) {
        for (qint64 id : ids)
            m_unannounced.ids.insert(id);
    }
}

void LibraryIndex::notifyNow() {
    m_notifyPending = false;
    QElapsedTimer clock;
    clock.start();
    ensureFresh();
    emit promptsChanged(std::exchange(m_unannounced, {}));
    // A quiet interval follows; saves within it are told at its end. Following a change costs the
    // views more as the library grows, so during a long burst (a pull) the interval grows with
    // that cost: the views never take more than a fixed share of the burst, whatever its size.
    m_notifyTimer->start(std::max<qint64>(notifyIntervalMs, clock.elapsed() * kQuietPerBusy));
}

void LibraryIndex::ensureFresh() {
    if (m_unread) {
        // Nobody has read the lists yet, so nobody needs telling what the first read holds.
        m_unread = false;
        refresh();
        m_unannounced = {};
        return;
    }
    if (m_pendingClear || !m_store) {
        if (m_pendingClear)
            refresh();
        return;
    }
    if (m_pending.isEmpty())
        return;
    const core::EntityChanges<qint64> pending = std::exchange(m_pending, {});
    try {
        applyChanges(pending);
    } catch (const core::StoreError&) {
        refresh();
    }
}

} // namespace cadrel::app
