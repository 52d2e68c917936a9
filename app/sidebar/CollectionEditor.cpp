/*
 * Holds the fields of a collection being created or edited and turns them into local writes.
 * load() fills the fields, the sheet changes them, and save() checks them, stores the result and
 * waits for the sync drain to settle. An edit updates the existing collection; a new one is first
 * stored under a drawn negative id, which stands in until the service assigns a real one. The
 * parent helpers keep the choices free of loops and of parents the service does not know.
 */
#include "app/sidebar/CollectionEditor.h"

#include "app/sidebar/CollectionMove.h"
#include "app/sidebar/CollectionTree.h"
#include "core/models/TextRules.h"
#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SyncEngine.h"

#include <QDateTime>
#include <QJsonValue>
#include <QRandomGenerator>

namespace cadrel::app {

using core::CachedCollection;
using core::CachedCollectionPtr;

namespace {

// A linear search; null tells the caller that the id is not among the live collections.
CachedCollectionPtr findIn(const QList<CachedCollectionPtr>& collections, qint64 id) {
    for (const CachedCollectionPtr& collection : collections) {
        if (collection->id() == id)
            return collection;
    }
    return nullptr;
}

} // namespace

CollectionEditor::CollectionEditor(CachedCollectionPtr existing, std::optional<qint64> defaultParent)
    : m_existing(std::move(existing)), m_defaultParent(defaultParent) {}

void CollectionEditor::load() {
    if (m_existing) {
        name = m_existing->name();
        icon = m_existing->icon();
        parentId = m_existing->parentId();
    } else {
        // In new mode only the parent is set; name and icon keep what they hold.
        parentId = m_defaultParent;
    }
}

bool CollectionEditor::canSave() const {
    // No parent at all is allowed and means the top level.
    return !trimmedName().isEmpty() && !(parentId && CollectionMove::isProvisional(*parentId));
}

QString CollectionEditor::trimmedName() const {
    return core::TextRules::trimHorizontal(name);
}

std::optional<QString> CollectionEditor::iconValue() const {
    if (icon && !icon->isEmpty())
        return icon;
    return std::nullopt;
}

QSet<qint64> CollectionEditor::excludedParentIDs(const QList<CachedCollectionPtr>& live) const {
    QSet<qint64> excluded;
    if (!m_existing)
        return excluded;
    excluded.insert(m_existing->id());
    // The list is not ordered parent first, so passes repeat until one adds nothing. Editing 1
    // with live 3 (parent 2) before 2 (parent 1): the first pass adds 2, the second adds 3, the
    // third ends the loop.
    bool added = true;
    while (added) {
        added = false;
        for (const CachedCollectionPtr& collection : live) {
            const std::optional<qint64> parent = collection->parentId();
            // Skipping ids already in the set lets `added` turn true only when the set grows,
            // which ends the loop even if parent links form a circle.
            if (parent && excluded.contains(*parent) && !excluded.contains(collection->id())) {
                excluded.insert(collection->id());
                added = true;
            }
        }
    }
    return excluded;
}

QList<CachedCollectionPtr> CollectionEditor::parentChoices(const QList<CachedCollectionPtr>& live) const {
    const QSet<qint64> excluded = excludedParentIDs(live);
    QList<CachedCollectionPtr> choices;
    for (const CachedCollectionPtr& collection : CollectionTree(live).inTreeOrder()) {
        // Choosing the collection itself or one of its descendants would make it its own ancestor.
        if (!excluded.contains(collection->id()) && !CollectionMove::isProvisional(collection->id()))
            choices.append(collection);
    }
    return choices;
}

QString CollectionEditor::parentLabel(const CachedCollectionPtr& collection,
                                      const QList<CachedCollectionPtr>& live) {
    int depth = 0;
    std::optional<qint64> parent = collection->parentId();
    while (parent) {
        const CachedCollectionPtr found = findIn(live, *parent);
        // The level is counted before the parent is examined, so a parent that is not live still
        // indents by one. With five ancestors `before` runs 0, 1, 2, 3 and the walk stops at depth
        // 4, 16 spaces; the cap also ends a circular chain.
        const int before = depth++;
        if (!found || !found->parentId() || before >= 3)
            break;
        parent = found->parentId();
    }
    QString label = QString(depth * 4, u' ');
    if (collection->icon() && !collection->icon()->isEmpty())
        label += *collection->icon() + u' ';
    return label + collection->name();
}

qint64 CollectionEditor::nextSortOrder(std::optional<qint64> parent, const QList<CachedCollectionPtr>& live) {
    // Starts absent rather than at 0 so that negative orders count too: siblings at -3 and -5 give
    // -2, siblings at 1 and 4 give 5. An absent parent matches the other top-level collections.
    std::optional<qint64> largest;
    for (const CachedCollectionPtr& collection : live) {
        if (collection->parentId() == parent && (!largest || collection->sortOrder() > *largest))
            largest = collection->sortOrder();
    }
    return largest ? *largest + 1 : 1;
}

qint64 CollectionEditor::drawProvisionalId(core::LibraryStore& store, const RandomBelow& random) {
    constexpr quint32 range = 1'000'000;
    for (;;) {
        // Adding 1 before negating keeps 0 out: a draw of 0 gives -1, and 999,999 gives
        // -1,000,000.
        const qint64 id = -(qint64(random(range)) + 1);
        if (!store.collection(id))
            return id;
    }
}

CachedCollectionPtr CollectionEditor::provisionalCollection(qint64 id,
                                                            const QList<CachedCollectionPtr>& live) const {
    CachedCollection::Attributes attributes;
    attributes.id = id;
    attributes.name = trimmedName();
    attributes.icon = iconValue();
    attributes.parentId = parentId;
    // Places the new collection last among its siblings.
    attributes.sortOrder = nextSortOrder(parentId, live);
    attributes.promptCount = 0;
    attributes.localModifiedAt = QDateTime::currentDateTime();
    // Marks the row as one the service has yet to create.
    attributes.syncStateRaw = core::SyncStates::rawValue(core::SyncState::pendingCreate);
    return std::make_shared<CachedCollection>(std::move(attributes));
}

QCoro::Task<void> CollectionEditor::save(core::LocalWrites& writes, core::SyncEngine& sync,
                                         RandomBelow random) {
    if (!canSave())
        co_return;
    // The flag spans the awaits below, so the editor must outlive the returned task, which clears
    // it at the end. A refused new collection returns here from saveNew() and clears it as well.
    isSaving = true;
    error.reset();
    if (m_existing) {
        // The drain is awaited only when the change was stored; otherwise there is nothing new to
        // send.
        if (writes.updateCollection(m_existing, trimmedName(), iconValue(), parentId))
            co_await sync.drainSettled();
        else
            error = writes.lastError();
    } else {
        co_await saveNew(writes, sync, std::move(random));
    }
    isSaving = false;
}

QCoro::Task<void> CollectionEditor::saveNew(core::LocalWrites& writes, core::SyncEngine& sync,
                                            RandomBelow random) {
    // An empty function means the caller gave no source; Qt's global generator then draws within
    // the same half-open range.
    if (!random)
        random = [](quint32 bound) { return QRandomGenerator::global()->bounded(bound); };
    core::LibraryStore& store = writes.store();
    CachedCollectionPtr provisional;
    try {
        provisional = provisionalCollection(drawProvisionalId(store, random), store.allCollections());
    } catch (const core::StoreError&) {
    }
    // The provisional row shows until the service's record (with its real id) takes its place,
    // in the drain that sends its create or a later one: offline it stays, marked as not yet sent.
    const bool queued = provisional && writes.createCollection(provisional);
    if (provisional && !queued) {
        error = writes.lastError();
        co_return;
    }
    if (!provisional)
        sync.requestDrain();
    co_await sync.drainSettled();
}

} // namespace cadrel::app
