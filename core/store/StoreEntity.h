#pragma once

#include <QtGlobal>

#include <utility>

namespace cadrel::core {

class StoreEntity;

// Told by an entity, before one of its attributes changes, so the store can stage the change.
class EntityTracker {
public:
    virtual void entityWillChange(StoreEntity& entity, bool keyChanges) = 0;

protected:
    ~EntityTracker() = default;
};

// Bookkeeping shared by the store's entities: the store that holds the object, its row in the
// file (its persistent identity) and the order in which it entered the store. Entities are plain
// objects (no QObject) so a library of tens of thousands of prompts stays cheap; views learn of
// changes from LibraryStore::changed after each save.
class StoreEntity {
public:
    StoreEntity(const StoreEntity&) = delete;
    StoreEntity& operator=(const StoreEntity&) = delete;

    // True while the object belongs to a store (inserted or fetched, and not deleted).
    bool isInStore() const { return m_state == State::pendingInsert || m_state == State::persisted; }
    // The object's row in the store file; 0 until its first save.
    qint64 persistentId() const { return m_rowId; }

protected:
    StoreEntity() = default;
    ~StoreEntity() = default;

    // Writes an attribute; a store that holds the object stages the change first.
    template <typename Field, typename Value> void assign(Field& field, Value&& value, bool isKey = false) {
        if (field == value)
            return;
        if (m_tracker)
            m_tracker->entityWillChange(*this, isKey);
        field = std::forward<Value>(value);
    }

private:
    template <typename E> friend class EntityTable;

    enum class State : quint8 { detached, pendingInsert, persisted, pendingDelete };

    EntityTracker* m_tracker = nullptr;
    State m_state = State::detached;
    qint64 m_rowId = 0;
    // Position in insertion order: the row id once saved, a running number before.
    qint64 m_order = 0;
    // A snapshot of the saved attributes is held for this object (it has unsaved changes).
    bool m_staged = false;
};

} // namespace cadrel::core
