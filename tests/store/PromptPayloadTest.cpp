// The full update body of a cached prompt, built from its attributes.
#include "core/store/PromptPayload.h"
#include "core/store/CachedPrompt.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using namespace cadrel;

// Checks how stored fields turn into JSON: the strings holding tags and output are parsed into
// values, while text and flags are carried over as they are. Each test starts from a fresh set of
// the attributes made here, changes what it needs, wraps the set in a CachedPrompt and inspects
// the optional object that comes back.
core::CachedPrompt::Attributes attributes() {
    core::CachedPrompt::Attributes a;
    a.id = 7;
    a.title = "Title";
    a.promptText = QString("Body {{x}}");
    a.outputTypeRaw = "json";
    a.tagsJSON = R"(["a","b"])";
    a.createdAt = "2026-01-02T03:04:05Z";
    return a;
}

TEST(PromptPayloadTest, ElevenKeysFromTheCachedAttributes) {
    const std::optional<QJsonObject> body = core::PromptPayload::full(core::CachedPrompt(attributes()));
    ASSERT_TRUE(body);
    // QJsonObject returns its keys sorted, so this list has to stay alphabetical. The id and
    // createdAt set above must not appear in the body.
    EXPECT_EQ(body->keys(), QStringList({"description", "favorite", "isDraft", "model", "nsfw", "output",
                                         "outputType", "prompt", "sourceUrl", "tags", "title"}));
    // toString() also gives an empty string for a missing key, so only the key list above proves
    // that these three are present.
    EXPECT_EQ(body->value("description").toString(), "");
    EXPECT_EQ(body->value("model").toString(), "");
    EXPECT_EQ(body->value("sourceUrl").toString(), "");
    EXPECT_TRUE(body->value("output").isNull());
    EXPECT_EQ(body->value("outputType").toString(), "json");
    EXPECT_EQ(body->value("tags").toArray(), QJsonArray({"a", "b"}));
    EXPECT_EQ(body->value("prompt").toString(), "Body {{x}}");
    EXPECT_FALSE(body->value("favorite").toBool());
}

TEST(PromptPayloadTest, StoredValuesOverridesAndAnUnknownOutputType) {
    core::CachedPrompt::Attributes a = attributes();
    a.outputTypeRaw = "hologram"; // unknown to this build: sent as stored, not as "text"
    a.outputJSON = R"({"text":"sample"})";
    a.promptDescription = "Desc";
    a.model = "gpt-4o";
    a.sourceUrl = "https://example.com";
    a.favorite = a.nsfw = a.isDraft = true;
    a.createdAt = "not a date"; // the record would not decode; the body is built all the same
    const std::optional<QJsonObject> body =
        core::PromptPayload::full(core::CachedPrompt(a), {{"versionMessage", "edit"}, {"title", "Over"}});
    ASSERT_TRUE(body);
    // Eleven standard keys plus versionMessage make 12; the title override replaces the stored
    // title and adds no key.
    EXPECT_EQ(body->size(), 12);
    EXPECT_EQ(body->value("outputType").toString(), "hologram");
    EXPECT_EQ(body->value("output").toObject().value("text").toString(), "sample");
    EXPECT_EQ(body->value("title").toString(), "Over");
    EXPECT_EQ(body->value("versionMessage").toString(), "edit");
    EXPECT_EQ(body->value("description").toString(), "Desc");
    EXPECT_EQ(body->value("model").toString(), "gpt-4o");
    EXPECT_TRUE(body->value("favorite").toBool() && body->value("nsfw").toBool() &&
                body->value("isDraft").toBool());

    // Stored output may be a bare JSON string as well as an object.
    a.outputJSON = R"("just text")";
    EXPECT_EQ(core::PromptPayload::full(core::CachedPrompt(a))->value("output").toString(), "just text");
}

TEST(PromptPayloadTest, UnreadableStoredOutputGivesNoBody) {
    core::CachedPrompt::Attributes a = attributes();
    a.outputJSON = "{not json";
    QString error;
    // Unparsable output must fail the whole build, unlike absent output, which is sent as null.
    EXPECT_FALSE(core::PromptPayload::full(core::CachedPrompt(a), {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
