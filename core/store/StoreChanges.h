#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

namespace cadrel::core {

// The keys of one entity's objects that a committed save inserted, changed or deleted.
template <typename Key> struct EntityChanges {
    QList<Key> inserted;
    QList<Key> updated;
    QList<Key> deleted;

    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
};

// What one committed save changed, handed to views with LibraryStore::changed.
struct StoreChanges {
    EntityChanges<qint64> prompts;
    EntityChanges<qint64> collections;
    EntityChanges<QUuid> drafts;
    EntityChanges<QUuid> writeOps;
    EntityChanges<QString> metadata;
    // Set by LibraryStore::clear(): every object of every entity is gone.
    bool cleared = false;

    // Whether views of the collections must read them again.
    bool touchesCollections() const { return cleared || !collections.isEmpty(); }

    bool isEmpty() const {
        return !cleared && prompts.isEmpty() && collections.isEmpty() && drafts.isEmpty() &&
               writeOps.isEmpty() && metadata.isEmpty();
    }
};

} // namespace cadrel::core

Q_DECLARE_METATYPE(cadrel::core::StoreChanges)
