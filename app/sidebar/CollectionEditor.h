#pragma once

#include "core/store/CachedCollection.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace cadrel::core {
class LibraryStore;
class LocalWrites;
class SyncEngine;
} // namespace cadrel::core

namespace cadrel::app {

// The state and rules of the collection editor sheet, without widgets. New mode when there is no
// existing collection, edit mode otherwise. Derived values take the live collections (every
// collection not in the trash, by ascending sortOrder) and are computed on each call.
class CollectionEditor {
public:
    // Draws r with 0 <= r < bound uniformly.
    using RandomBelow = std::function<quint32(quint32 bound)>;

    CollectionEditor(core::CachedCollectionPtr existing, std::optional<qint64> defaultParent);

    bool isNew() const { return !m_existing; }
    const core::CachedCollectionPtr& existing() const { return m_existing; }
    std::optional<qint64> defaultParent() const { return m_defaultParent; }

    // Fills the fields as the sheet does each time it appears.
    void load();

    QString name;
    std::optional<QString> icon;
    std::optional<qint64> parentId;
    bool isSaving = false;
    // Why the last save stored nothing ("Couldn't save: the disk is full"); the sheet stays open.
    std::optional<QString> error;

    // A name with something besides spaces and tabs, and no provisional parent.
    bool canSave() const;
    QString trimmedName() const;
    // The icon to store: absent for an absent or empty text.
    std::optional<QString> iconValue() const;

    // The edited collection and its live descendants (empty in new mode).
    QSet<qint64> excludedParentIDs(const QList<core::CachedCollectionPtr>& live) const;
    // The live collections that may be chosen as parent, in the tree's order: each parent followed
    // by its children, by sortOrder within a level, so the indented labels read as the tree. Those
    // whose parent is not live follow the tree. Provisional collections are left out: their ids are
    // not known to the service.
    QList<core::CachedCollectionPtr> parentChoices(const QList<core::CachedCollectionPtr>& live) const;
    // Four spaces per level (at most four levels), the icon and a space when there is one, the name.
    static QString parentLabel(const core::CachedCollectionPtr& collection,
                               const QList<core::CachedCollectionPtr>& live);
    // One more than the largest sortOrder among the parent's live children, or 1.
    static qint64 nextSortOrder(std::optional<qint64> parent, const QList<core::CachedCollectionPtr>& live);

    // A negative id in -1,000,000 ... -1 that no stored collection has, drawn again while taken.
    static qint64 drawProvisionalId(core::LibraryStore& store, const RandomBelow& random);
    // The local collection shown while the service creates the real one.
    core::CachedCollectionPtr provisionalCollection(qint64 id,
                                                    const QList<core::CachedCollectionPtr>& live) const;

    // Writes the change (and its outbox operation, in one transaction) and, in new mode, waits for
    // the drain to settle and removes the provisional collection again. Does nothing unless
    // canSave(). A change the store refuses sets `error` and waits for nothing.
    QCoro::Task<void> save(core::LocalWrites& writes, core::SyncEngine& sync, RandomBelow random = {});

private:
    QCoro::Task<void> saveNew(core::LocalWrites& writes, core::SyncEngine& sync, RandomBelow random);

    core::CachedCollectionPtr m_existing;
    std::optional<qint64> m_defaultParent;
};

} // namespace cadrel::app
