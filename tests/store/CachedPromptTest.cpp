/*
 * Exercises the cached prompt, cached collection and local draft objects on their own, with no
 * store opened. Each holds some values as raw text and reads them through typed accessors, which
 * fall back to a default when the text doesn't match. A service record enters through apply and
 * leaves again through toAPIPrompt or toAPI, so the tests pin down which fields a record may
 * overwrite, which stay local and which stored text can't be turned back into a record.
 */
#include "core/store/CachedPrompt.h"
#include "core/store/CachedCollection.h"
#include "core/store/LocalDraft.h"
#include "tests/store/StoreFixture.h"

#include <gtest/gtest.h>

using namespace cadrel::core;
using cadrel::test::collectionRecord;
using cadrel::test::promptRecord;

namespace {

// Fields that apply keeps and fields that it clears both start with a value here, so a test can
// tell a kept field from one that was never set.
CachedPrompt::Attributes cachedAttributes() {
    CachedPrompt::Attributes a;
    a.id = 5;
    a.uuid = "u-old";
    a.title = "Old";
    a.promptText = "Old text";
    a.createdAt = "2020-01-01T00:00:00Z";
    a.localModifiedAt = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
    a.lastUsedAt = QDateTime::fromMSecsSinceEpoch(2000, Qt::UTC);
    a.syncStateRaw = "pendingUpdate";
    a.deletedAt = "2021-01-01T00:00:00Z";
    a.shareToken = "tok";
    a.sharePasswordProtected = true;
    return a;
}

} // namespace

TEST(CachedPrompt, TypedPropertiesReadStoredTextWithFallbacks) {
    CachedPrompt p(cachedAttributes());
    // Near misses on purpose: another case, no text, a trailing space. The match is exact, and
    // whatever fails it reads as text.
    for (const char* raw : {"Markdown", "", "json "}) {
        p.setOutputTypeRaw(raw);
        EXPECT_EQ(p.outputType(), OutputType::text) << raw;
    }
    p.setOutputType(OutputType::grokimagine);
    EXPECT_EQ(p.outputTypeRaw(), "grokimagine");
    EXPECT_EQ(p.outputType(), OutputType::grokimagine);

    // Text that names no state reads as synced but stays in the raw field, so a mere read can't
    // lose what was stored.
    p.setSyncStateRaw("Conflict");
    EXPECT_EQ(p.syncState(), SyncState::synced);
    EXPECT_EQ(p.syncStateRaw(), "Conflict"); // reading does not rewrite
    p.setSyncState(SyncState::pendingDelete);
    EXPECT_EQ(p.syncStateRaw(), "pendingDelete");

    // Having a deletion time is what counts, not its content: an empty string is still a deletion,
    // and only nullopt means not deleted.
    p.setDeletedAt(QString(""));
    EXPECT_TRUE(p.isSoftDeleted());
    p.setDeletedAt(std::nullopt);
    EXPECT_FALSE(p.isSoftDeleted());
}

TEST(CachedPrompt, TagTextIsCompactAndReadAllOrNothing) {
    CachedPrompt p(cachedAttributes());
    p.setTags({});
    EXPECT_EQ(p.tagsJSON(), "[]");
    p.setTags({"b", "a \"q\""});
    EXPECT_EQ(p.tagsJSON(), R"(["b","a \"q\""])");
    EXPECT_EQ(p.tags(), QStringList({"b", "a \"q\""}));
    // One element that isn't a string discards the whole list: ["a",1,"b"] gives no tags rather
    // than a and b. Text that is no JSON array gives none either.
    for (const char* text : {R"(["a",1,"b"])", R"({"a":"b"})", R"("a")", "a, b", "", "[null]"}) {
        p.setTagsJSON(text);
        EXPECT_TRUE(p.tags().isEmpty()) << text;
    }
}

TEST(CachedPrompt, VariableFlagFollowsOnlyExplicitRecompute) {
    CachedPrompt p(cachedAttributes());
    // The setter leaves the flag alone in both directions, so code that changes the text must
    // recompute afterwards. Until then the flag describes the earlier text, as the plain prompt
    // below still shows true.
    p.setPromptText("Hello {{name}}");
    EXPECT_FALSE(p.hasVariables());
    p.recomputeHasVariables();
    EXPECT_TRUE(p.hasVariables());
    p.setPromptText("plain");
    EXPECT_TRUE(p.hasVariables());
    p.recomputeHasVariables();
    EXPECT_FALSE(p.hasVariables());
}

TEST(CachedPrompt, ApplyTakesServiceFieldsAndKeepsLocalOnes) {
    CachedPrompt p(cachedAttributes());
    const CachedPrompt::Attributes before = p.attributes();
    // The record's id, uuid and creation time all differ from the cached ones, so the checks below
    // fail if apply takes the row's identity from the service. Favorite arrives as the number 1
    // and must read as true.
    p.apply(promptRecord(99, R"x("uuid":"u-new","createdAt":"2030-01-01T00:00:00Z","title":"New",
        "prompt":"Hi {{who}}","outputType":"code","output":"print(1)","tags":["x","y"],"favorite":1,
        "pinned":true,"copyCount":4,"versionCount":2,"updatedAt":"2026-02-02T00:00:00Z")x"));
    EXPECT_EQ(p.id(), 5);
    EXPECT_EQ(p.uuid(), before.uuid);
    EXPECT_EQ(p.createdAt(), before.createdAt);
    EXPECT_EQ(p.localModifiedAt(), before.localModifiedAt);
    EXPECT_EQ(p.lastUsedAt(), before.lastUsedAt);
    // Apply doesn't touch the sync state; marking the row synced is left to the store's upsert.
    EXPECT_EQ(p.syncStateRaw(), "pendingUpdate");

    EXPECT_EQ(p.title(), "New");
    EXPECT_EQ(p.promptText(), "Hi {{who}}");
    // Unlike the plain setter, apply recomputes the flag from the new text.
    EXPECT_TRUE(p.hasVariables());
    EXPECT_EQ(p.outputTypeRaw(), "code");
    // The field holds JSON text, not the bare value, so a string output keeps its quotes.
    EXPECT_EQ(p.outputJSON(), "\"print(1)\"");
    EXPECT_EQ(p.tagsJSON(), R"(["x","y"])");
    EXPECT_TRUE(p.favorite());
    EXPECT_TRUE(p.pinned());
    EXPECT_FALSE(p.archived());
    EXPECT_EQ(p.copyCount(), 4);
    EXPECT_EQ(p.versionCount(), 2);
    EXPECT_EQ(p.updatedAt(), "2026-02-02T00:00:00Z");
    // Absent in the record: cleared here, the trash included.
    EXPECT_FALSE(p.deletedAt());
    EXPECT_FALSE(p.shareToken());
    EXPECT_FALSE(p.sharePasswordProtected());
    EXPECT_FALSE(p.promptDescription());

    // An object output is kept as compact JSON, and the next record, which has no output, clears
    // it again.
    p.apply(promptRecord(5, R"("output":{"k":[1,2]})"));
    EXPECT_EQ(p.outputJSON(), R"({"k":[1,2]})");
    p.apply(promptRecord(5));
    EXPECT_FALSE(p.outputJSON());
}

TEST(CachedPrompt, ToAPIPromptRebuildsTheRecord) {
    CachedPrompt p(cachedAttributes());
    p.setFavorite(true);
    p.setTags({"t"});
    // Stored with its JSON quotes; outputText() on the rebuilt record gives the word without them.
    p.setOutputJSON(QString("\"sample\""));
    p.setContentUpdatedAt(QString("2026-03-03T00:00:00Z"));
    auto record = p.toAPIPrompt();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->id, 5);
    EXPECT_EQ(record->uuid, "u-old");
    EXPECT_TRUE(record->favorite);
    EXPECT_FALSE(record->pinned);
    EXPECT_EQ(record->tags, QStringList{"t"});
    EXPECT_EQ(record->sharePasswordProtected, true);
    EXPECT_EQ(record->outputText(), "sample");
    EXPECT_EQ(record->contentUpdatedAt, "2026-03-03T00:00:00Z");
    EXPECT_EQ(record->deletedAt, "2021-01-01T00:00:00Z");

    p.setSharePasswordProtected(false);
    // Broken output or tags are dropped one by one and the rest of the record is still rebuilt.
    p.setOutputJSON(QString("not json"));
    p.setTagsJSON("{bad");
    record = p.toAPIPrompt();
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->sharePasswordProtected);
    EXPECT_FALSE(record->output);
    EXPECT_TRUE(record->tags.isEmpty());

    // A stored JSON null counts as no output.
    p.setOutputJSON(QString("null"));
    ASSERT_TRUE(p.toAPIPrompt());
    EXPECT_FALSE(p.toAPIPrompt()->output);

    // An unknown output type fails the whole rebuild, although outputType() would read the same
    // text as the default. Callers must therefore check the result.
    p.setOutputTypeRaw("Markdown");
    EXPECT_FALSE(p.toAPIPrompt());
}

TEST(CachedCollection, ApplyAndRebuild) {
    CachedCollection::Attributes a;
    a.id = -3;
    a.name = "Local";
    a.icon = "x";
    a.parentId = 8;
    a.createdAt = "2020-01-01T00:00:00Z";
    // Empty but present, so the collection counts as deleted, and the rebuilt record carries the
    // empty string instead of dropping it.
    a.deletedAt = "";
    a.localModifiedAt = QDateTime::fromMSecsSinceEpoch(5, Qt::UTC);
    a.syncStateRaw = "pendingCreate";
    CachedCollection c(a);
    EXPECT_TRUE(c.isSoftDeleted());
    EXPECT_EQ(c.syncState(), SyncState::pendingCreate);

    auto rebuilt = c.toAPI();
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->id, -3);
    EXPECT_EQ(rebuilt->parentId, 8);
    EXPECT_EQ(rebuilt->deletedAt, "");
    EXPECT_FALSE(rebuilt->shareToken);
    EXPECT_FALSE(rebuilt->contentUpdatedAt);

    // The record omits icon, parent and deletion time, so all three are cleared, while the id
    // stays -3 although the record says 77.
    c.apply(collectionRecord(77, R"("name":"Renamed","sortOrder":4,"promptCount":9,
        "createdAt":"2030-01-01T00:00:00Z","content_updated_at":"2026-01-01T00:00:00Z")"));
    EXPECT_EQ(c.id(), -3);
    EXPECT_EQ(c.name(), "Renamed");
    EXPECT_FALSE(c.icon());
    EXPECT_FALSE(c.parentId());
    EXPECT_FALSE(c.isSoftDeleted());
    EXPECT_EQ(c.sortOrder(), 4);
    EXPECT_EQ(c.promptCount(), 9);
    EXPECT_EQ(c.createdAt(), "2020-01-01T00:00:00Z");
    EXPECT_EQ(c.syncStateRaw(), "pendingCreate");
    EXPECT_EQ(c.localModifiedAt(), a.localModifiedAt);
    EXPECT_EQ(c.toAPI()->contentUpdatedAt, "2026-01-01T00:00:00Z");
}

TEST(LocalDraft, NewDraftStampsTimesAndKeepsTags) {
    // Taken before the draft is built, so its stamps can't be earlier.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    LocalDraft draft(QUuid::createUuid(), std::nullopt, "T", "D", "P", OutputType::mixed, std::nullopt,
                     {"one", "two"}, "m", "s", false, true, false);
    EXPECT_GE(draft.createdAt(), before);
    EXPECT_GE(draft.updatedAt(), draft.createdAt());
    EXPECT_FALSE(draft.targetPromptId());
    EXPECT_FALSE(draft.outputJSON());
    EXPECT_EQ(draft.tags(), QStringList({"one", "two"}));
    EXPECT_EQ(draft.outputTypeRaw(), "mixed");
    const QDateTime updated = draft.updatedAt();
    draft.setTitle("Other");
    // Setters don't move the change time; a caller that wants it moved must set it.
    EXPECT_EQ(draft.updatedAt(), updated);
    draft.setOutputTypeRaw("Grokimagine");
    EXPECT_EQ(draft.outputType(), OutputType::text);
    draft.setTagsJSON("[1]");
    EXPECT_TRUE(draft.tags().isEmpty());
}
