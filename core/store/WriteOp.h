#pragma once

#include "core/store/EntitySchema.h"
#include "core/store/LazyText.h"
#include "core/store/StoreEntity.h"
#include "core/store/WriteOpKind.h"
#include "core/store/WriteOpStatus.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class QSqlQuery;

namespace cadrel::core {

template <typename E> class EntityTable;

// One queued write to the service (the outbox). The payload is kept as compact JSON object text;
// once saved with many others (an import's slice) it leaves memory and is read back from its row
// when the operation is sent.
class WriteOp final : public StoreEntity {
public:
    using Key = QUuid;

    struct Attributes {
        QUuid id;
        QString kindRaw;
        std::optional<qint64> targetId;
        LazyText payloadJSON;
        std::optional<QString> lastSeenContentUpdatedAt;
        QDateTime createdAt;
        qint64 attempts = 0;
        std::optional<QString> lastError;
        QString statusRaw;
    };

    // A new pending operation created now, with no attempts yet; not in any store.
    WriteOp(const QUuid& id, WriteOpKind kind, std::optional<qint64> targetId, const QJsonObject& payload,
            std::optional<QString> lastSeenContentUpdatedAt);
    explicit WriteOp(Attributes attributes) : m_attributes(std::move(attributes)) {}

    const QUuid& id() const { return m_attributes.id; }
    void setId(const QUuid& id) { assign(m_attributes.id, id, true); }
    const QString& kindRaw() const { return m_attributes.kindRaw; }
    void setKindRaw(QString raw) { assign(m_attributes.kindRaw, std::move(raw)); }
    std::optional<qint64> targetId() const { return m_attributes.targetId; }
    void setTargetId(std::optional<qint64> id) { assign(m_attributes.targetId, id); }
    const QString& payloadJSON() const { return m_attributes.payloadJSON.text(); }
    // False while the payload is only in the store (read back when asked for).
    bool payloadInMemory() const { return m_attributes.payloadJSON.inMemory(); }
    void setPayloadJSON(QString json) { assign(m_attributes.payloadJSON, LazyText(std::move(json))); }
    const std::optional<QString>& lastSeenContentUpdatedAt() const {
        return m_attributes.lastSeenContentUpdatedAt;
    }
    void setLastSeenContentUpdatedAt(std::optional<QString> stamp) {
        assign(m_attributes.lastSeenContentUpdatedAt, std::move(stamp));
    }
    const QDateTime& createdAt() const { return m_attributes.createdAt; }
    void setCreatedAt(const QDateTime& at) { assign(m_attributes.createdAt, at); }
    qint64 attempts() const { return m_attributes.attempts; }
    void setAttempts(qint64 attempts) { assign(m_attributes.attempts, attempts); }
    const std::optional<QString>& lastError() const { return m_attributes.lastError; }
    void setLastError(std::optional<QString> error) { assign(m_attributes.lastError, std::move(error)); }
    const QString& statusRaw() const { return m_attributes.statusRaw; }
    void setStatusRaw(QString raw) { assign(m_attributes.statusRaw, std::move(raw)); }

    WriteOpKind kind() const { return WriteOpKinds::fromStored(m_attributes.kindRaw); }
    void setKind(WriteOpKind kind) { setKindRaw(WriteOpKinds::rawValue(kind)); }
    WriteOpStatus status() const { return WriteOpStatuses::fromStored(m_attributes.statusRaw); }
    void setStatus(WriteOpStatus status) { setStatusRaw(WriteOpStatuses::rawValue(status)); }
    // The payload text read back as an object; anything else reads as empty. A payload read back
    // from the row for this is not kept in memory.
    QJsonObject payload() const;
    // A record the operation names: its target (a prompt, or a collection for a collection's
    // kind) or, for a reorder, each collection among its items.
    struct NamedRecord {
        bool collection = false;
        qint64 id = 0;
        bool operator==(const NamedRecord&) const = default;
    };
    QList<NamedRecord> namedRecords() const;
    // Reads the payload in from the store now and holds it until the operation leaves: its send
    // reads it then without waiting on the disk.
    void keepPayload() const { m_attributes.payloadJSON.keep(); }

    Key key() const { return m_attributes.id; }
    const Attributes& attributes() const { return m_attributes; }

    static const EntitySchema& schema();
    // withStoredTexts false: the payload is bound as null, for a statement that leaves it alone.
    void bindValues(QSqlQuery& query, bool withStoredTexts = true) const;
    // The payload is the one in the row (an update need not write it again).
    bool storedTextsAsStored() const { return m_attributes.payloadJSON.asStored(); }
    static Attributes attributesFromRow(const QSqlQuery& query);

private:
    template <typename E> friend class EntityTable;

    void setStoredTextSource(std::shared_ptr<const LazyTextSource> source, qint64 rowId) {
        m_attributes.payloadJSON.setSource(std::move(source), rowId);
    }
    void releaseStoredText() { m_attributes.payloadJSON = LazyText::stored(); }
    void keepStoredTexts() { m_attributes.payloadJSON.text(); }
    static constexpr bool keepsStoredTextsPastTheStore = true;

    Attributes m_attributes;
};

using WriteOpPtr = std::shared_ptr<WriteOp>;

inline size_t qHash(const WriteOp::NamedRecord& record, size_t seed = 0) {
    return ::qHash(record.id, seed) ^ size_t(record.collection);
}

} // namespace cadrel::core
