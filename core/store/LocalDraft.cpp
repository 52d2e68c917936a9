/*
 * Turns a draft into a database row and back, and builds new drafts from typed values. The output
 * type and the tags are held as text, so their typed getters parse on each call and the
 * constructor and setters write text. The schema, the binding and the row reader agree by column
 * position alone, 0 to 14, so a column added, removed or moved in one has to change in all three.
 */
#include "core/store/LocalDraft.h"

#include "core/store/JsonText.h"
#include "core/store/SqlValues.h"

#include <QSqlQuery>

namespace cadrel::core {

// Fills the attributes directly instead of through the setters, so building a draft makes no
// assign() calls.
LocalDraft::LocalDraft(const QUuid& id, std::optional<qint64> targetPromptId, QString title,
                       QString promptDescription, QString promptText, OutputType outputType,
                       std::optional<QString> outputJSON, const QStringList& tags, QString model,
                       QString sourceUrl, bool favorite, bool nsfw, bool isDraft) {
    Attributes& a = m_attributes;
    a.id = id;
    a.targetPromptId = targetPromptId;
    a.title = std::move(title);
    a.promptDescription = std::move(promptDescription);
    a.promptText = std::move(promptText);
    a.outputTypeRaw = OutputTypes::rawValue(outputType);
    a.outputJSON = std::move(outputJSON);
    a.tagsJSON = JsonText::writeStringArray(tags);
    a.model = std::move(model);
    a.sourceUrl = std::move(sourceUrl);
    a.favorite = favorite;
    a.nsfw = nsfw;
    a.isDraft = isDraft;
    // The clock is read once for each stamp, so the two can differ slightly even on a new draft;
    // comparing them for equality does not tell whether a draft was edited.
    a.createdAt = QDateTime::currentDateTimeUtc();
    a.updatedAt = QDateTime::currentDateTimeUtc();
}

// Only the returned value falls back to text. The raw string stays as it was and is what
// bindValues() writes, so an unknown type is kept when the draft is saved again.
OutputType LocalDraft::outputType() const {
    return OutputTypes::fromRawValue(m_attributes.outputTypeRaw).value_or(OutputType::text);
}

QStringList LocalDraft::tags() const {
    return JsonText::readStringArray(m_attributes.tagsJSON);
}

void LocalDraft::setTags(const QStringList& tags) {
    setTagsJSON(JsonText::writeStringArray(tags));
}

// Built on the first call and shared from then on, so the returned reference stays valid. The
// order of this list gives each column its number: id is 0, targetPromptId is 1, updatedAt is 14.
const EntitySchema& LocalDraft::schema() {
    static const EntitySchema schema{QStringLiteral("LocalDraft"),
                                     {{QStringLiteral("id"), QStringLiteral("TEXT")},
                                      {QStringLiteral("targetPromptId"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("title"), QStringLiteral("TEXT")},
                                      {QStringLiteral("promptDescription"), QStringLiteral("TEXT")},
                                      {QStringLiteral("promptText"), QStringLiteral("TEXT")},
                                      {QStringLiteral("outputTypeRaw"), QStringLiteral("TEXT")},
                                      {QStringLiteral("outputJSON"), QStringLiteral("TEXT")},
                                      {QStringLiteral("tagsJSON"), QStringLiteral("TEXT")},
                                      {QStringLiteral("model"), QStringLiteral("TEXT")},
                                      {QStringLiteral("sourceUrl"), QStringLiteral("TEXT")},
                                      {QStringLiteral("favorite"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("nsfw"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("isDraft"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("createdAt"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("updatedAt"), QStringLiteral("INTEGER")}}};
    return schema;
}

// Binds by position, so the statement's first 15 placeholders must stand in schema order.
void LocalDraft::bindValues(QSqlQuery& query) const {
    const Attributes& a = m_attributes;
    query.bindValue(0, SqlValues::of(a.id));
    query.bindValue(1, SqlValues::of(a.targetPromptId));
    query.bindValue(2, SqlValues::of(a.title));
    query.bindValue(3, SqlValues::of(a.promptDescription));
    query.bindValue(4, SqlValues::of(a.promptText));
    query.bindValue(5, SqlValues::of(a.outputTypeRaw));
    query.bindValue(6, SqlValues::of(a.outputJSON));
    query.bindValue(7, SqlValues::of(a.tagsJSON));
    query.bindValue(8, SqlValues::of(a.model));
    query.bindValue(9, SqlValues::of(a.sourceUrl));
    query.bindValue(10, SqlValues::of(a.favorite));
    query.bindValue(11, SqlValues::of(a.nsfw));
    query.bindValue(12, SqlValues::of(a.isDraft));
    query.bindValue(13, SqlValues::of(a.createdAt));
    query.bindValue(14, SqlValues::of(a.updatedAt));
}

// The query must already stand on a row, with its columns selected in schema order. targetPromptId
// and outputJSON use the optional readers because they are the two fields that can be absent,
// which differs from zero or empty text.
LocalDraft::Attributes LocalDraft::attributesFromRow(const QSqlQuery& q) {
    using namespace SqlValues;
    Attributes a;
    a.id = uuid(q.value(0));
    a.targetPromptId = optionalInteger(q.value(1));
    a.title = text(q.value(2));
    a.promptDescription = text(q.value(3));
    a.promptText = text(q.value(4));
    a.outputTypeRaw = text(q.value(5));
    a.outputJSON = optionalText(q.value(6));
    a.tagsJSON = text(q.value(7));
    a.model = text(q.value(8));
    a.sourceUrl = text(q.value(9));
    a.favorite = boolean(q.value(10));
    a.nsfw = boolean(q.value(11));
    a.isDraft = boolean(q.value(12));
    a.createdAt = dateTime(q.value(13));
    a.updatedAt = dateTime(q.value(14));
    return a;
}
} // namespace cadrel::core
