/*
 * Converts a prompt between the service record, the in-memory attributes and a table row, while
 * keeping memory use low across many rows. The body is the special case: a loaded row marks it as
 * stored and leaves it to be read on demand, so code here that touches promptText.text() may cause
 * a read. Repeated short texts and equal stamps are replaced by copies that share one buffer
 * through QString's implicit sharing. schema(), bindValues and attributesFromRow depend on the
 * same column positions and must change together.
 */
#include "core/store/CachedPrompt.h"

#include "core/models/Prompt.h"
#include "core/models/PromptParsing.h"
#include "core/store/JsonText.h"
#include "core/store/SqlValues.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>

namespace cadrel::core {
namespace {

// Texts nearly every row repeats (a type, a sync state, no tags) share one copy instead of taking
// one each: at tens of thousands of prompts the copies add up to megabytes.
QString sharedOutputType(QString raw) {
    // A known type is swapped for the enum's own text. An unknown one is kept exactly as it came,
    // so it survives being loaded and written back.
    const std::optional<OutputType> type = OutputTypes::fromRawValue(raw);
    return type ? OutputTypes::rawValue(*type) : raw;
}

QString sharedSyncState(QString raw) {
    // Looks up with fromRawValue and not fromStored, because fromStored turns unknown text into
    // synced and the original would be lost on the next write.
    const std::optional<SyncState> state = SyncStates::fromRawValue(raw);
    return state ? SyncStates::rawValue(*state) : raw;
}

QString sharedTags(QString json) {
    // Returning this static hands out references to one buffer, so the incoming copy can be freed.
    static const QString none = QStringLiteral("[]");
    return json == none ? none : json;
}

// A stamp equal to one already held shares its text.
std::optional<QString> sharedStamp(std::optional<QString> stamp, const QString& same) {
    // The text is equal either way; returning same just drops the second buffer. An absent stamp
    // stays absent and is never filled in from the other one.
    if (stamp && *stamp == same)
        return same;
    return stamp;
}

} // namespace

// The fallback affects the returned value alone; outputTypeRaw keeps the unknown text.
OutputType CachedPrompt::outputType() const {
    return OutputTypes::fromRawValue(m_attributes.outputTypeRaw).value_or(OutputType::text);
}

// Parses the JSON on each call, so a caller that loops over the tags should hold on to the result.
QStringList CachedPrompt::tags() const {
    return JsonText::readStringArray(m_attributes.tagsJSON);
}

void CachedPrompt::setTags(const QStringList& tags) {
    setTagsJSON(sharedTags(JsonText::writeStringArray(tags)));
}

// Works from the entity's own body, which is read from the store if it is not in memory yet.
void CachedPrompt::recomputeHasVariables() {
    setHasVariables(!PromptParsing::variableNames(m_attributes.promptText.text()).isEmpty());
}

void CachedPrompt::apply(const Prompt& record) {
    setTitle(record.title);
    setPromptDescription(record.description);
    setPromptText(record.promptText);
    // Scans the record's text instead of calling recomputeHasVariables, as the new body is already
    // at hand.
    setHasVariables(!PromptParsing::variableNames(record.promptText).isEmpty());
    setOutputType(record.outputType);
    // The output is kept as JSON text. A record without one clears the column rather than leaving
    // the previous output in place.
    setOutputJSON(record.output ? std::optional(JsonText::writeValue(record.output->toJson()))
                                : std::nullopt);
    setTags(record.tags);
    setModel(record.model);
    setFavorite(record.favorite);
    setNsfw(record.nsfw);
    setIsDraft(record.isDraft);
    setPinned(record.pinned);
    setArchived(record.archived);
    setShareToken(record.shareToken);
    // The record can leave this flag out, and the attribute cannot: absent is stored as false.
    setSharePasswordProtected(record.sharePasswordProtected.value_or(false));
    setCopyCount(record.copyCount);
    setVersionCount(record.versionCount);
    setSourceUrl(record.sourceUrl);
    // Has to run before setContentUpdatedAt, which compares with the updatedAt set here. For
    // createdAt T1 and a record with both stamps T2, updatedAt keeps its own text and
    // contentUpdatedAt then shares it. With all three at T1, one buffer serves them all. In the
    // other order the comparison would use the previous updatedAt and miss the match.
    setUpdatedAt(sharedStamp(record.updatedAt, m_attributes.createdAt));
    setDeletedAt(record.deletedAt);
    setContentUpdatedAt(
        sharedStamp(record.contentUpdatedAt, m_attributes.updatedAt.value_or(m_attributes.createdAt)));
}

std::optional<Prompt> CachedPrompt::toAPIPrompt() const {
    const Attributes& a = m_attributes;
    // An unreadable body reads as empty, so going on would produce a record that claims the prompt
    // has no text. Callers get no record instead.
    if (!a.promptText.readable())
        return std::nullopt;
    // Flags travel as 0/1 numbers; the record's decoding reads them back tolerantly.
    const auto flag = [](bool value) { return value ? 1 : 0; };
    // The raw output type goes in unchanged, so accepting or refusing an unknown one is up to the
    // record's decoding. The tags are parsed first, to travel as an array and not as a string
    // holding JSON.
    QJsonObject o{{"id", a.id},
                  {"title", a.title},
                  {"prompt", a.promptText.text()},
                  {"outputType", a.outputTypeRaw},
                  {"tags", QJsonArray::fromStringList(tags())},
                  {"favorite", flag(a.favorite)},
                  {"nsfw", flag(a.nsfw)},
                  {"isDraft", flag(a.isDraft)},
                  {"pinned", flag(a.pinned)},
                  {"archived", flag(a.archived)},
                  {"copyCount", a.copyCount},
                  {"createdAt", a.createdAt}};
    const auto put = [&o](const char* key, const auto& value) {
        if (value)
            o.insert(QLatin1String(key), *value);
    };
    put("uuid", a.uuid);
    put("description", a.promptDescription);
    // Stored as text but sent as a JSON value, so it is parsed here; passing outputJSON to put
    // directly would send a quoted string.
    if (a.outputJSON)
        put("output", JsonText::readValue(*a.outputJSON));
    put("model", a.model);
    put("shareToken", a.shareToken);
    // Written when true and left out otherwise, which apply reads back as false.
    if (a.sharePasswordProtected)
        o.insert("sharePasswordProtected", true);
    put("versionCount", a.versionCount);
    put("sourceUrl", a.sourceUrl);
    put("updatedAt", a.updatedAt);
    put("deletedAt", a.deletedAt);
    put("content_updated_at", a.contentUpdatedAt);
    return Prompt::fromJson(o);
}

// Positions run from 0 (id) to 26 (syncStateRaw). The true on promptText marks it as read on
// demand: selectAllSql then yields NULL at position 4, and updateKeepingStoredTextsSql keeps the
// column's value when null is bound.
const EntitySchema& CachedPrompt::schema() {
    static const EntitySchema schema{QStringLiteral("CachedPrompt"),
                                     {{QStringLiteral("id"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("uuid"), QStringLiteral("TEXT")},
                                      {QStringLiteral("title"), QStringLiteral("TEXT")},
                                      {QStringLiteral("promptDescription"), QStringLiteral("TEXT")},
                                      {QStringLiteral("promptText"), QStringLiteral("TEXT"), true},
                                      {QStringLiteral("outputTypeRaw"), QStringLiteral("TEXT")},
                                      {QStringLiteral("outputJSON"), QStringLiteral("TEXT")},
                                      {QStringLiteral("tagsJSON"), QStringLiteral("TEXT")},
                                      {QStringLiteral("model"), QStringLiteral("TEXT")},
                                      {QStringLiteral("favorite"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("nsfw"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("isDraft"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("pinned"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("archived"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("shareToken"), QStringLiteral("TEXT")},
                                      {QStringLiteral("sharePasswordProtected"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("copyCount"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("versionCount"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("sourceUrl"), QStringLiteral("TEXT")},
                                      {QStringLiteral("createdAt"), QStringLiteral("TEXT")},
                                      {QStringLiteral("updatedAt"), QStringLiteral("TEXT")},
                                      {QStringLiteral("deletedAt"), QStringLiteral("TEXT")},
                                      {QStringLiteral("contentUpdatedAt"), QStringLiteral("TEXT")},
                                      {QStringLiteral("localModifiedAt"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("lastUsedAt"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("hasVariables"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("syncStateRaw"), QStringLiteral("TEXT")}}};
    return schema;
}

// Binds 0 to 26 and leaves the rowid of an update, at position 27, to the caller.
void CachedPrompt::bindValues(QSqlQuery& query, bool withStoredTexts) const {
    const Attributes& a = m_attributes;
    query.bindValue(0, SqlValues::of(a.id));
    query.bindValue(1, SqlValues::of(a.uuid));
    query.bindValue(2, SqlValues::of(a.title));
    query.bindValue(3, SqlValues::of(a.promptDescription));
    // Null is meant for updateKeepingStoredTextsSql, where coalesce keeps the stored body. Bound
    // to the plain insert or update, it would store NULL in place of the text. With
    // withStoredTexts false, text() is not called either, so a body that is still only in the
    // store is not loaded just to save another field.
    query.bindValue(4, withStoredTexts ? SqlValues::of(a.promptText.text()) : QVariant());
    query.bindValue(5, SqlValues::of(a.outputTypeRaw));
    query.bindValue(6, SqlValues::of(a.outputJSON));
    query.bindValue(7, SqlValues::of(a.tagsJSON));
    query.bindValue(8, SqlValues::of(a.model));
    query.bindValue(9, SqlValues::of(a.favorite));
    query.bindValue(10, SqlValues::of(a.nsfw));
    query.bindValue(11, SqlValues::of(a.isDraft));
    query.bindValue(12, SqlValues::of(a.pinned));
    query.bindValue(13, SqlValues::of(a.archived));
    query.bindValue(14, SqlValues::of(a.shareToken));
    query.bindValue(15, SqlValues::of(a.sharePasswordProtected));
    query.bindValue(16, SqlValues::of(a.copyCount));
    query.bindValue(17, SqlValues::of(a.versionCount));
    query.bindValue(18, SqlValues::of(a.sourceUrl));
    query.bindValue(19, SqlValues::of(a.createdAt));
    query.bindValue(20, SqlValues::of(a.updatedAt));
    query.bindValue(21, SqlValues::of(a.deletedAt));
    query.bindValue(22, SqlValues::of(a.contentUpdatedAt));
    query.bindValue(23, SqlValues::of(a.localModifiedAt));
    query.bindValue(24, SqlValues::of(a.lastUsedAt));
    query.bindValue(25, SqlValues::of(a.hasVariables));
    query.bindValue(26, SqlValues::of(a.syncStateRaw));
}

// Skips position 4, where the select returns NULL for the body; the marker set below stands for
// it. The body therefore costs no memory until something asks for it.
CachedPrompt::Attributes CachedPrompt::attributesFromRow(const QSqlQuery& q) {
    using namespace SqlValues;
    Attributes a;
    a.id = integer(q.value(0));
    a.uuid = optionalText(q.value(1));
    a.title = text(q.value(2));
    a.promptDescription = optionalText(q.value(3));
    // Read on demand (the table's source is attached by the store).
    a.promptText = LazyText::stored();
    a.outputTypeRaw = sharedOutputType(text(q.value(5)));
    a.outputJSON = optionalText(q.value(6));
    a.tagsJSON = sharedTags(text(q.value(7)));
    a.model = optionalText(q.value(8));
    a.favorite = boolean(q.value(9));
    a.nsfw = boolean(q.value(10));
    a.isDraft = boolean(q.value(11));
    a.pinned = boolean(q.value(12));
    a.archived = boolean(q.value(13));
    a.shareToken = optionalText(q.value(14));
    a.sharePasswordProtected = boolean(q.value(15));
    a.copyCount = integer(q.value(16));
    a.versionCount = optionalInteger(q.value(17));
    a.sourceUrl = optionalText(q.value(18));
    a.createdAt = text(q.value(19));
    // Needs createdAt from the line above, and contentUpdatedAt below needs updatedAt in turn, so
    // these reads must keep their order. A prompt never changed since it was made, with T1 in
    // columns 19, 20 and 22, ends up with one text for three stamps.
    a.updatedAt = sharedStamp(optionalText(q.value(20)), a.createdAt);
    a.deletedAt = optionalText(q.value(21));
    a.contentUpdatedAt = sharedStamp(optionalText(q.value(22)), a.updatedAt.value_or(a.createdAt));
    a.localModifiedAt = dateTime(q.value(23));
    a.lastUsedAt = optionalDateTime(q.value(24));
    a.hasVariables = boolean(q.value(25));
    // Unknown text is kept here as well; syncState() is what treats it as synced.
    a.syncStateRaw = sharedSyncState(text(q.value(26)));
    return a;
}
} // namespace cadrel::core
