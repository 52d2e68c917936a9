#pragma once

#include "core/store/StoreChanges.h"
#include "core/store/StoreEntity.h"
#include "core/store/StoreError.h"
#include "core/store/StoredTextSource.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace cadrel::core {

// The store's unit of work for one entity: an identity map of every stored object (read in full
// on first use, so queries and lookups run in memory), plus the inserts, changes and deletions
// staged since the last save. write() puts the staged work into the open SQL transaction;
// commitDone() or discard() then settle the objects' state.
//
// E provides: Key, key(), Attributes, attributes(), schema(), bindValues(QSqlQuery&),
// attributesFromRow(const QSqlQuery&) and a constructor from Attributes.
template <typename E> class EntityTable final : public EntityTracker {
public:
    using Ptr = std::shared_ptr<E>;
    using Key = typename E::Key;
    using State = StoreEntity::State;

    explicit EntityTable(const QSqlDatabase& db) : m_db(db) {}
    ~EntityTable() {
        // Objects still held elsewhere keep what they could no longer read back, where the entity
        // asks for it (a queued operation may still be read once its store has closed).
        if constexpr (requires { E::keepsStoredTextsPastTheStore; }) {
            for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it) {
                if (it.value().use_count() > 1 && it.value()->m_state == State::persisted)
                    it.value()->keepStoredTexts();
            }
        }
        detachEverything();
        if (m_textSource)
            m_textSource->close();
    }

    EntityTable(const EntityTable&) = delete;
    EntityTable& operator=(const EntityTable&) = delete;

    // The rows of the table with row ids in [firstRowId, lastRowId], as objects not yet in any
    // store, each with its row id, read through db: the table's first read, for other connections
    // (on other threads) to make ahead of it. None when the read failed.
    using ReadRows = std::vector<std::pair<Ptr, qint64>>;
    static std::optional<ReadRows> readRows(const QSqlDatabase& db, qint64 firstRowId, qint64 lastRowId) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(E::schema().selectAllSql() + QStringLiteral(" WHERE rowid BETWEEN ? AND ?")))
            return std::nullopt;
        q.addBindValue(firstRowId);
        q.addBindValue(lastRowId);
        if (!q.exec())
            return std::nullopt;
        const int rowIdColumn = int(E::schema().columns.size());
        ReadRows rows;
        while (q.next())
            rows.emplace_back(std::make_shared<E>(E::attributesFromRow(q)),
                              q.value(rowIdColumn).toLongLong());
        if (q.lastError().isValid())
            return std::nullopt;
        return rows;
    }

    // The table's first use takes its objects from these parts (read by readRows() elsewhere)
    // once they are all ready, instead of reading the table itself; it reads it after all if any
    // part failed. Nothing may write the table through another path meanwhile.
    void loadFrom(QList<QFuture<std::optional<ReadRows>>> parts) {
        if (!m_loaded)
            m_readAhead = std::move(parts);
    }
    bool isLoaded() const { return m_loaded; }
    bool isReadingAhead() const { return !m_readAhead.isEmpty(); }
    // Waits for the parts still being read and drops them: their connections must be closed
    // before the store's own (the last connection to close is the one that folds the write-ahead
    // log back into the file).
    void dropRowsReadAhead() {
        for (QFuture<std::optional<ReadRows>> part : std::exchange(m_readAhead, {}))
            part.waitForFinished();
    }

    // Every object in the store, saved or not, in insertion order.
    QList<Ptr> all() {
        ensureLoaded();
        QList<Ptr> list;
        list.reserve(m_objects.size());
        for (const Ptr& object : std::as_const(m_objects))
            list.append(object);
        std::sort(list.begin(), list.end(),
                  [](const Ptr& a, const Ptr& b) { return a->m_order < b->m_order; });
        return list;
    }

    // Calls visit for every object in the store, saved or not, in no particular order: for a caller
    // that looks at each object on its own and may stop early (visit returns false to stop).
    template <typename Visit> void forEach(Visit visit) {
        ensureLoaded();
        for (const Ptr& object : std::as_const(m_objects)) {
            if (!visit(object))
                return;
        }
    }

    // How many objects all() returns.
    qsizetype size() {
        ensureLoaded();
        return m_objects.size();
    }

    Ptr find(const Key& key) {
        ensureLoaded();
        if (m_keyIndexStale)
            rebuildKeyIndex();
        return m_objects.value(m_byKey.value(key));
    }

    void insert(const Ptr& object) {
        if (!object)
            return;
        if (object->m_tracker && object->m_tracker != this)
            throw StoreError(QStringLiteral("The object belongs to another store."));
        ensureLoaded();
        if (object->m_tracker == this) {
            if (object->m_state == State::pendingDelete)
                undelete(object);
            return;
        }
        object->m_tracker = this;
        object->m_state = State::pendingInsert;
        object->m_order = ++m_nextOrder;
        touched(object);
        m_objects.insert(object.get(), object);
        if (!m_byKey.contains(object->key()))
            m_byKey.insert(object->key(), object.get());
        m_inserted.push_back(object);
    }

    void remove(const Ptr& object) {
        if (!object || object->m_tracker != this)
            return;
        touched(object);
        if (object->m_state == State::pendingInsert) {
            std::erase(m_inserted, object);
            forgetInMemory(object.get());
            detach(*object);
        } else if (object->m_state == State::persisted) {
            // Texts read back from the row must be in memory before the row goes.
            if constexpr (requires(E & e) { e.keepStoredTexts(); })
                object->keepStoredTexts();
            forgetInMemory(object.get());
            object->m_state = State::pendingDelete;
            m_deleted.push_back(object);
        }
    }

    bool hasChanges() const { return !m_inserted.empty() || !m_deleted.empty() || !m_snapshots.isEmpty(); }

    // Writes the staged work into the open transaction. Objects keep their state until
    // commitDone(), so a failed commit leaves everything staged.
    void write() {
        m_newRowIds.clear();
        if (!m_deleted.empty()) {
            QSqlQuery& q = prepared(m_delete, [] { return E::schema().deleteSql(); });
            for (const Ptr& object : m_deleted) {
                q.bindValue(0, object->m_rowId);
                exec(q);
            }
        }
        if (!m_inserted.empty()) {
            QSqlQuery& q = prepared(m_insertQuery, [] { return E::schema().insertSql(); });
            for (const Ptr& object : m_inserted) {
                object->bindValues(q);
                exec(q);
                m_newRowIds.push_back(q.lastInsertId().toLongLong());
            }
        }
        if (!m_snapshots.isEmpty()) {
            const int rowIdPosition = int(E::schema().columns.size());
            for (auto it = m_snapshots.cbegin(); it != m_snapshots.cend(); ++it) {
                const E* object = it.key();
                if (object->m_state != State::persisted)
                    continue;
                // A text still as the row holds it is neither read back nor written again.
                bool keepTexts = false;
                if constexpr (requires(const E& e) { e.storedTextsAsStored(); })
                    keepTexts = object->storedTextsAsStored();
                const bool setsKey = m_rekeyed.contains(object);
                QSqlQuery& q = prepared(m_update[keepTexts][setsKey], [keepTexts, setsKey] {
                    return keepTexts ? E::schema().updateKeepingStoredTextsSql(setsKey)
                                     : E::schema().updateSql(setsKey);
                });
                if constexpr (requires(const E& e, QSqlQuery& query) { e.bindValues(query, false); })
                    object->bindValues(q, !keepTexts);
                else
                    object->bindValues(q);
                q.bindValue(rowIdPosition, object->m_rowId);
                exec(q);
            }
        }
    }

    // The transaction holding write()'s work has committed: the staged work is now saved.
    EntityChanges<Key> commitDone() {
        EntityChanges<Key> changes;
        for (const Ptr& object : m_deleted) {
            changes.deleted.append(object->key());
            m_snapshots.remove(object.get());
            detach(*object);
        }
        for (size_t i = 0; i < m_inserted.size(); ++i) {
            E& object = *m_inserted[i];
            object.m_state = State::persisted;
            object.m_rowId = m_newRowIds.at(i);
            object.m_order = object.m_rowId;
            m_nextOrder = std::max(m_nextOrder, object.m_rowId);
            if constexpr (requires(E & e, std::shared_ptr<const LazyTextSource> s) {
                              e.setStoredTextSource(s, qint64(0));
                          })
                object.setStoredTextSource(textSource(), object.m_rowId);
            changes.inserted.append(object.key());
        }
        for (auto it = m_snapshots.cbegin(); it != m_snapshots.cend(); ++it) {
            it.key()->m_staged = false;
            changes.updated.append(it.key()->key());
        }
        m_deleted.clear();
        m_inserted.clear();
        m_snapshots.clear();
        m_rekeyed.clear();
        m_newRowIds.clear();
        return changes;
    }

    // Drops every staged change: inserted objects leave the store, changed ones get their saved
    // attributes back, deleted ones return.
    void discard() {
        for (const Ptr& object : m_inserted) {
            m_objects.remove(object.get());
            detach(*object);
        }
        for (auto it = m_snapshots.cbegin(); it != m_snapshots.cend(); ++it) {
            it.key()->m_attributes = it.value();
            it.key()->m_staged = false;
        }
        for (const Ptr& object : m_deleted) {
            object->m_state = State::persisted;
            m_objects.insert(object.get(), object);
        }
        m_inserted.clear();
        m_deleted.clear();
        m_snapshots.clear();
        m_rekeyed.clear();
        m_keyIndexStale = true;
        m_touchReset = true;
    }

    // Lets the saved texts of these objects leave memory where the row can give them back; they
    // are read from it when next asked for. Objects with unsaved changes keep theirs.
    void releaseStoredTexts(const QList<Key>& keys) {
        if constexpr (requires(E & e, std::shared_ptr<const LazyTextSource> s) {
                          e.setStoredTextSource(s, qint64(0));
                      }) {
            for (const Key& key : keys) {
                const Ptr object = find(key);
                if (!object || object->m_state != State::persisted || object->m_staged)
                    continue;
                object->releaseStoredText();
                object->setStoredTextSource(textSource(), object->m_rowId);
            }
        }
    }

    // After the table's rows were all deleted and committed: every object leaves the store. Rows
    // the same commit wrote again through another path are read at the next use.
    void forgetAll(bool readAgain = false) {
        detachEverything();
        dropRowsReadAhead();
        m_loaded = !readAgain;
    }

    void entityWillChange(StoreEntity& base, bool keyChanges) override {
        E& object = static_cast<E&>(base);
        if (m_touchLog && !m_touchReset) {
            if (const Ptr held = m_objects.value(&object))
                touched(held);
        }
        if (keyChanges) {
            m_keyIndexStale = true;
            if (object.m_state == State::persisted)
                m_rekeyed.insert(&object);
        }
        if (object.m_state != State::persisted || object.m_staged)
            return;
        m_snapshots.insert(&object, object.attributes());
        object.m_staged = true;
    }

    // For an index kept beside the table: from now on the objects inserted, changed (told before
    // the change) or removed are noted, for takeTouched() to hand over.
    void keepTouchLog() { m_touchLog = true; }
    // The objects touched since the last call (some more than once; one no longer isInStore() was
    // removed), or nothing when the index must be made again from every object: at the first
    // call, and after the table was emptied, its staged work dropped or the log grew past it.
    std::optional<std::vector<Ptr>> takeTouched() {
        ensureLoaded();
        if (std::exchange(m_touchReset, false)) {
            m_touched.clear();
            return std::nullopt;
        }
        return std::exchange(m_touched, {});
    }

private:
    void touched(const Ptr& object) {
        if (!m_touchLog || m_touchReset)
            return;
        // Nobody asked for a long time: making the index again costs less than the log.
        if (m_touched.size() > size_t(m_objects.size()) + 1024) {
            m_touched.clear();
            m_touchReset = true;
            return;
        }
        m_touched.push_back(object);
    }

    void ensureLoaded() {
        if (m_loaded)
            return;
        if (takeRowsReadAhead())
            return;
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.exec(E::schema().selectAllSql()))
            throw StoreError(q.lastError());
        const int rowIdColumn = int(E::schema().columns.size());
        while (q.next())
            adopt(std::make_shared<E>(E::attributesFromRow(q)), q.value(rowIdColumn).toLongLong());
        if (q.lastError().isValid())
            throw StoreError(q.lastError());
        m_loaded = true;
    }

    bool takeRowsReadAhead() {
        if (m_readAhead.isEmpty())
            return false;
        const QList<QFuture<std::optional<ReadRows>>> parts = std::exchange(m_readAhead, {});
        std::vector<ReadRows> read;
        size_t count = 0;
        for (QFuture<std::optional<ReadRows>> part : parts) {
            part.waitForFinished();
            if (part.resultCount() == 0 || !part.result())
                return false;
            read.push_back(part.takeResult().value());
            count += read.back().size();
        }
        m_objects.reserve(qsizetype(count));
        m_byKey.reserve(qsizetype(count));
        for (ReadRows& rows : read) {
            for (auto& [object, rowId] : rows)
                adopt(std::move(object), rowId);
        }
        m_loaded = true;
        return true;
    }

    void adopt(Ptr object, qint64 rowId) {
        object->m_tracker = this;
        object->m_state = State::persisted;
        object->m_rowId = rowId;
        object->m_order = rowId;
        if constexpr (requires(E & e, std::shared_ptr<const LazyTextSource> s) {
                          e.setStoredTextSource(s, qint64(0));
                      })
            object->setStoredTextSource(textSource(), rowId);
        m_nextOrder = std::max(m_nextOrder, rowId);
        m_byKey.insert(object->key(), object.get());
        m_objects.insert(object.get(), std::move(object));
    }

    // Reads the schema's text column kept as UTF-8 back by row.
    const std::shared_ptr<StoredTextSource>& textSource() {
        if (!m_textSource) {
            for (const EntitySchema::Column& column : E::schema().columns) {
                if (column.readOnDemand) {
                    m_textSource = std::make_shared<StoredTextSource>(m_db, E::schema().table, column.name);
                    break;
                }
            }
        }
        return m_textSource;
    }

    void undelete(const Ptr& object) {
        touched(object);
        std::erase(m_deleted, object);
        object->m_state = State::persisted;
        m_objects.insert(object.get(), object);
        m_byKey.insert(object->key(), object.get());
    }

    void forgetInMemory(E* object) {
        m_objects.remove(object);
        auto it = m_byKey.find(object->key());
        if (it != m_byKey.end() && it.value() == object)
            m_byKey.erase(it);
    }

    void rebuildKeyIndex() {
        m_byKey.clear();
        // In insertion order, so the first of objects sharing a key is the one found.
        for (const Ptr& object : all()) {
            if (!m_byKey.contains(object->key()))
                m_byKey.insert(object->key(), object.get());
        }
        m_keyIndexStale = false;
    }

    static void detach(E& object) {
        object.m_tracker = nullptr;
        object.m_state = State::detached;
        object.m_rowId = 0;
        object.m_staged = false;
    }

    void detachEverything() {
        for (const Ptr& object : std::as_const(m_objects))
            detach(*object);
        for (const Ptr& object : m_deleted)
            detach(*object);
        m_objects.clear();
        m_byKey.clear();
        m_inserted.clear();
        m_deleted.clear();
        m_snapshots.clear();
        m_rekeyed.clear();
        m_keyIndexStale = false;
        m_touchReset = true;
    }

    // The statement's text is built only the first time: building it costs more than a row's write.
    template <class Sql> QSqlQuery& prepared(std::unique_ptr<QSqlQuery>& slot, Sql sql) {
        if (!slot) {
            auto q = std::make_unique<QSqlQuery>(m_db);
            if (!q->prepare(sql()))
                throw StoreError(q->lastError());
            slot = std::move(q);
        }
        return *slot;
    }

    static void exec(QSqlQuery& q) {
        if (!q.exec())
            throw StoreError(q.lastError());
    }

    QSqlDatabase m_db;
    bool m_loaded = false;
    bool m_touchLog = false;
    bool m_touchReset = true;
    std::vector<Ptr> m_touched;
    QList<QFuture<std::optional<ReadRows>>> m_readAhead;
    bool m_keyIndexStale = false;
    qint64 m_nextOrder = 0;
    QHash<E*, Ptr> m_objects;
    QHash<Key, E*> m_byKey;
    std::vector<Ptr> m_inserted;
    std::vector<Ptr> m_deleted;
    QHash<E*, typename E::Attributes> m_snapshots;
    // Staged objects whose key changed: only their updates set the key column.
    QSet<const E*> m_rekeyed;
    std::vector<qint64> m_newRowIds;
    std::unique_ptr<QSqlQuery> m_insertQuery;
    // By whether the stored texts are kept, then whether the key is set.
    std::unique_ptr<QSqlQuery> m_update[2][2];
    std::unique_ptr<QSqlQuery> m_delete;
    std::shared_ptr<StoredTextSource> m_textSource;
};

} // namespace cadrel::core
