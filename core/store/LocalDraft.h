/*
 * Holds one draft as a plain bundle of attributes wrapped in an entity whose setters all report
 * through assign(). Values come in either from the long constructor, which stamps the times, or
 * ready-made as a bundle, and go out through bindValues(). The typed accessors for output type and
 * tags are views over the raw text fields, so there is one stored form of each and nothing to keep
 * in step.
 */
#pragma once

#include "core/models/OutputType.h"
#include "core/store/EntitySchema.h"
#include "core/store/StoreEntity.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

class QSqlQuery;

namespace cadrel::core {

// Declared ahead so that the friend declaration in the class can name the template without
// including its definition.
template <typename E> class EntityTable;

// A prompt draft kept only on this machine. Part of the store's schema; nothing edits it yet.
class LocalDraft final : public StoreEntity {
public:
    using Key = QUuid;

    // A copyable value with no link to the store, so a whole row can be read, kept or compared
    // apart from the entity. The defaults for output type and tags are valid raw forms, the text
    // type and an empty JSON array, rather than empty strings.
    struct Attributes {
        QUuid id;
        std::optional<qint64> targetPromptId;
        QString title;
        QString promptDescription;
        QString promptText;
        QString outputTypeRaw = QStringLiteral("text");
        std::optional<QString> outputJSON;
        QString tagsJSON = QStringLiteral("[]");
        QString model;
        QString sourceUrl;
        bool favorite = false;
        bool nsfw = false;
        bool isDraft = false;
        QDateTime createdAt;
        QDateTime updatedAt;
    };

    // A new draft stamped with the current time (created, then updated); not in any store.
    LocalDraft(const QUuid& id, std::optional<qint64> targetPromptId, QString title,
               QString promptDescription, QString promptText, OutputType outputType,
               std::optional<QString> outputJSON, const QStringList& tags, QString model, QString sourceUrl,
               bool favorite, bool nsfw, bool isDraft);
    // Takes the values exactly as given, timestamps included, so a row from attributesFromRow()
    // keeps its stored times.
    explicit LocalDraft(Attributes attributes) : m_attributes(std::move(attributes)) {}

    const QUuid& id() const { return m_attributes.id; }
    // The id is also what key() returns, and this is the one setter that passes true as the third
    // argument to assign().
    void setId(QUuid value) { assign(m_attributes.id, std::move(value), true); }
    std::optional<qint64> targetPromptId() const { return m_attributes.targetPromptId; }
    void setTargetPromptId(std::optional<qint64> value) { assign(m_attributes.targetPromptId, value); }
    const QString& title() const { return m_attributes.title; }
    void setTitle(QString value) { assign(m_attributes.title, std::move(value)); }
    const QString& promptDescription() const { return m_attributes.promptDescription; }
    void setPromptDescription(QString value) { assign(m_attributes.promptDescription, std::move(value)); }
    const QString& promptText() const { return m_attributes.promptText; }
    void setPromptText(QString value) { assign(m_attributes.promptText, std::move(value)); }
    const QString& outputTypeRaw() const { return m_attributes.outputTypeRaw; }
    void setOutputTypeRaw(QString value) { assign(m_attributes.outputTypeRaw, std::move(value)); }
    const std::optional<QString>& outputJSON() const { return m_attributes.outputJSON; }
    void setOutputJSON(std::optional<QString> value) { assign(m_attributes.outputJSON, std::move(value)); }
    const QString& tagsJSON() const { return m_attributes.tagsJSON; }
    void setTagsJSON(QString value) { assign(m_attributes.tagsJSON, std::move(value)); }
    const QString& model() const { return m_attributes.model; }
    void setModel(QString value) { assign(m_attributes.model, std::move(value)); }
    const QString& sourceUrl() const { return m_attributes.sourceUrl; }
    void setSourceUrl(QString value) { assign(m_attributes.sourceUrl, std::move(value)); }
    bool favorite() const { return m_attributes.favorite; }
    void setFavorite(bool value) { assign(m_attributes.favorite, value); }
    bool nsfw() const { return m_attributes.nsfw; }
    void setNsfw(bool value) { assign(m_attributes.nsfw, value); }
    bool isDraft() const { return m_attributes.isDraft; }
    void setIsDraft(bool value) { assign(m_attributes.isDraft, value); }
    const QDateTime& createdAt() const { return m_attributes.createdAt; }
    void setCreatedAt(QDateTime value) { assign(m_attributes.createdAt, std::move(value)); }
    const QDateTime& updatedAt() const { return m_attributes.updatedAt; }
    // The other setters hand assign() just their own field, so changing a title, for example, does
    // not set this time along with it; a caller that wants it moved sets it here.
    void setUpdatedAt(QDateTime value) { assign(m_attributes.updatedAt, std::move(value)); }

    // Unknown raw text reads as text.
    OutputType outputType() const;
    // Writes through the raw setter, so the change takes the same assign() path as a direct edit
    // of the raw text.
    void setOutputType(OutputType type) { setOutputTypeRaw(OutputTypes::rawValue(type)); }
    // Unreadable tag text reads as the empty list.
    QStringList tags() const;
    void setTags(const QStringList& tags);

    // Returned by value, so a key taken before setId() still holds the old id afterwards.
    Key key() const { return m_attributes.id; }
    const Attributes& attributes() const { return m_attributes; }

    static const EntitySchema& schema();
    void bindValues(QSqlQuery& query) const;
    static Attributes attributesFromRow(const QSqlQuery& query);

private:
    // Gives the table template access to the private attributes, which it can then reach without
    // the setters.
    template <typename E> friend class EntityTable;

    // Member code that changes a field should use the setters, since a direct write here bypasses
    // assign().
    Attributes m_attributes;
};

using LocalDraftPtr = std::shared_ptr<LocalDraft>;

} // namespace cadrel::core
