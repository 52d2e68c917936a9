#pragma once

#include "core/models/OutputType.h"
#include "core/store/EntitySchema.h"
#include "core/store/LazyText.h"
#include "core/store/StoreEntity.h"
#include "core/store/SyncState.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSqlQuery;

namespace cadrel::core {

template <typename E> class EntityTable;
struct Prompt;

// The store's copy of a prompt, with four local fields: when it last changed here, when it was
// last used, whether its text has {{variable}} placeholders, and its sync state.
class CachedPrompt final : public StoreEntity {
public:
    using Key = qint64;

    struct Attributes {
        qint64 id = 0;
        std::optional<QString> uuid;
        QString title;
        std::optional<QString> promptDescription;
        LazyText promptText;
        QString outputTypeRaw = QStringLiteral("text");
        std::optional<QString> outputJSON;
        QString tagsJSON = QStringLiteral("[]");
        std::optional<QString> model;
        bool favorite = false;
        bool nsfw = false;
        bool isDraft = false;
        bool pinned = false;
        bool archived = false;
        std::optional<QString> shareToken;
        bool sharePasswordProtected = false;
        qint64 copyCount = 0;
        std::optional<qint64> versionCount;
        std::optional<QString> sourceUrl;
        QString createdAt;
        std::optional<QString> updatedAt;
        std::optional<QString> deletedAt;
        std::optional<QString> contentUpdatedAt;
        QDateTime localModifiedAt;
        std::optional<QDateTime> lastUsedAt;
        bool hasVariables = false;
        QString syncStateRaw = QStringLiteral("synced");
    };

    explicit CachedPrompt(Attributes attributes) : m_attributes(std::move(attributes)) {}

    qint64 id() const { return m_attributes.id; }
    void setId(qint64 value) { assign(m_attributes.id, value, true); }
    const std::optional<QString>& uuid() const { return m_attributes.uuid; }
    void setUuid(std::optional<QString> value) { assign(m_attributes.uuid, std::move(value)); }
    const QString& title() const { return m_attributes.title; }
    void setTitle(QString value) { assign(m_attributes.title, std::move(value)); }
    const std::optional<QString>& promptDescription() const { return m_attributes.promptDescription; }
    void setPromptDescription(std::optional<QString> value) {
        assign(m_attributes.promptDescription, std::move(value));
    }
    const QString& promptText() const { return m_attributes.promptText.text(); }
    // The body as UTF-8 without decoding it; a body not read yet is not kept in memory by this
    // (it is read from the store again when next asked for).
    QByteArray promptTextUtf8() const { return m_attributes.promptText.utf8(); }
    // False while the body is only in the store (read on first use).
    bool promptTextInMemory() const { return m_attributes.promptText.inMemory(); }
    void setPromptText(QString value) { assign(m_attributes.promptText, std::move(value)); }
    // False when the body is only in the store and cannot be read from it (it then reads as empty,
    // and must be neither sent nor written back).
    bool promptTextReadable() const { return m_attributes.promptText.readable(); }
    const QString& outputTypeRaw() const { return m_attributes.outputTypeRaw; }
    void setOutputTypeRaw(QString value) { assign(m_attributes.outputTypeRaw, std::move(value)); }
    const std::optional<QString>& outputJSON() const { return m_attributes.outputJSON; }
    void setOutputJSON(std::optional<QString> value) { assign(m_attributes.outputJSON, std::move(value)); }
    const QString& tagsJSON() const { return m_attributes.tagsJSON; }
    void setTagsJSON(QString value) { assign(m_attributes.tagsJSON, std::move(value)); }
    const std::optional<QString>& model() const { return m_attributes.model; }
    void setModel(std::optional<QString> value) { assign(m_attributes.model, std::move(value)); }
    bool favorite() const { return m_attributes.favorite; }
    void setFavorite(bool value) { assign(m_attributes.favorite, value); }
    bool nsfw() const { return m_attributes.nsfw; }
    void setNsfw(bool value) { assign(m_attributes.nsfw, value); }
    bool isDraft() const { return m_attributes.isDraft; }
    void setIsDraft(bool value) { assign(m_attributes.isDraft, value); }
    bool pinned() const { return m_attributes.pinned; }
    void setPinned(bool value) { assign(m_attributes.pinned, value); }
    bool archived() const { return m_attributes.archived; }
    void setArchived(bool value) { assign(m_attributes.archived, value); }
    const std::optional<QString>& shareToken() const { return m_attributes.shareToken; }
    void setShareToken(std::optional<QString> value) { assign(m_attributes.shareToken, std::move(value)); }
    bool sharePasswordProtected() const { return m_attributes.sharePasswordProtected; }
    void setSharePasswordProtected(bool value) { assign(m_attributes.sharePasswordProtected, value); }
    qint64 copyCount() const { return m_attributes.copyCount; }
    void setCopyCount(qint64 value) { assign(m_attributes.copyCount, value); }
    std::optional<qint64> versionCount() const { return m_attributes.versionCount; }
    void setVersionCount(std::optional<qint64> value) { assign(m_attributes.versionCount, value); }
    const std::optional<QString>& sourceUrl() const { return m_attributes.sourceUrl; }
    void setSourceUrl(std::optional<QString> value) { assign(m_attributes.sourceUrl, std::move(value)); }
    const QString& createdAt() const { return m_attributes.createdAt; }
    void setCreatedAt(QString value) { assign(m_attributes.createdAt, std::move(value)); }
    const std::optional<QString>& updatedAt() const { return m_attributes.updatedAt; }
    void setUpdatedAt(std::optional<QString> value) { assign(m_attributes.updatedAt, std::move(value)); }
    const std::optional<QString>& deletedAt() const { return m_attributes.deletedAt; }
    void setDeletedAt(std::optional<QString> value) { assign(m_attributes.deletedAt, std::move(value)); }
    const std::optional<QString>& contentUpdatedAt() const { return m_attributes.contentUpdatedAt; }
    void setContentUpdatedAt(std::optional<QString> value) {
        assign(m_attributes.contentUpdatedAt, std::move(value));
    }
    const QDateTime& localModifiedAt() const { return m_attributes.localModifiedAt; }
    void setLocalModifiedAt(QDateTime value) { assign(m_attributes.localModifiedAt, std::move(value)); }
    const std::optional<QDateTime>& lastUsedAt() const { return m_attributes.lastUsedAt; }
    void setLastUsedAt(std::optional<QDateTime> value) { assign(m_attributes.lastUsedAt, std::move(value)); }
    bool hasVariables() const { return m_attributes.hasVariables; }
    void setHasVariables(bool value) { assign(m_attributes.hasVariables, value); }
    const QString& syncStateRaw() const { return m_attributes.syncStateRaw; }
    void setSyncStateRaw(QString value) { assign(m_attributes.syncStateRaw, std::move(value)); }

    // Unknown raw text reads as text.
    OutputType outputType() const;
    void setOutputType(OutputType type) { setOutputTypeRaw(OutputTypes::rawValue(type)); }
    // Unreadable tag text reads as the empty list.
    QStringList tags() const;
    void setTags(const QStringList& tags);
    // Unknown raw text reads as synced.
    SyncState syncState() const { return SyncStates::fromStored(m_attributes.syncStateRaw); }
    void setSyncState(SyncState state) { setSyncStateRaw(SyncStates::rawValue(state)); }
    // An empty deletion stamp counts as deleted.
    bool isSoftDeleted() const { return m_attributes.deletedAt.has_value(); }

    // Sets hasVariables from the current promptText.
    void recomputeHasVariables();
    // Takes a service record over; id, uuid, createdAt and the local attributes stay as they are.
    void apply(const Prompt& record);
    // The service record rebuilt from the attributes; absent when it does not decode.
    std::optional<Prompt> toAPIPrompt() const;

    Key key() const { return m_attributes.id; }
    const Attributes& attributes() const { return m_attributes; }

    // The store reads the body back from the row when it was let go of (promptTextUtf8), and
    // brings it into memory before the row is deleted.
    void setStoredTextSource(std::shared_ptr<const LazyTextSource> source, qint64 rowId) {
        m_attributes.promptText.setSource(std::move(source), rowId);
    }
    void releaseStoredText() { m_attributes.promptText = LazyText::stored(); }
    void keepStoredTexts() { m_attributes.promptText.text(); }

    static const EntitySchema& schema();
    // withStoredTexts false: the body is bound as null, for a statement that leaves it alone.
    void bindValues(QSqlQuery& query, bool withStoredTexts = true) const;
    // The body is the one in the row (an update need not write it again).
    bool storedTextsAsStored() const { return m_attributes.promptText.asStored(); }
    static Attributes attributesFromRow(const QSqlQuery& query);

private:
    template <typename E> friend class EntityTable;

    Attributes m_attributes;
};

using CachedPromptPtr = std::shared_ptr<CachedPrompt>;

} // namespace cadrel::core
