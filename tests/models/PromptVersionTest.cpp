/*
 * Checks decoding and encoding of a saved prompt version and its optional nested snapshot. Only id
 * and versionNumber are required, and whatever was absent stays absent when written back, so the
 * tests can compare whole JSON objects. The rules are stricter than for Prompt: a wrong kind at
 * either level rejects the version, and one bad version rejects its list.
 */
#include "core/models/PromptVersion.h"
#include "core/models/JsonCoding.h"
#include "tests/support/JsonFixture.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace cadrel::core;
using cadrel::test::json;

TEST(PromptVersion, MinimalAndFullDecode) {
    const std::optional<PromptVersion> bare = PromptVersion::fromJson(json(R"({"id":1,"versionNumber":3})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->versionNumber, 3);
    EXPECT_FALSE(bare->promptId || bare->title || bare->message || bare->createdAt || bare->textLength ||
                 bare->snapshot);
    // No defaults are added on encoding, so the result must equal the input exactly.
    EXPECT_EQ(bare->toJson(), json(R"({"id":1,"versionNumber":3})").toObject());

    // An empty snapshot object is a present snapshot with no fields set, which differs from having
    // no snapshot. ASSERT guards the dereference that follows.
    const std::optional<PromptVersion> empty =
        PromptVersion::fromJson(json(R"({"id":1,"versionNumber":3,"snapshot":{}})"));
    ASSERT_TRUE(empty && empty->snapshot);
    const PromptVersion::VersionSnapshot& s = *empty->snapshot;
    EXPECT_FALSE(s.title || s.description || s.prompt || s.outputType || s.tags || s.model || s.favorite ||
                 s.nsfw || s.createdAt || s.updatedAt);

    const QJsonValue full = json(R"({"id":5,"promptId":2,"versionNumber":4,"title":"t","message":"m",
        "createdAt":"c","textLength":120,"snapshot":{"title":"st","description":"d","prompt":"p {{x}}",
        "outputType":"hologram","tags":["a"],"model":"mo","favorite":true,"nsfw":false,"createdAt":"sc",
        "updatedAt":"su"}})");
    const std::optional<PromptVersion> v = PromptVersion::fromJson(full);
    ASSERT_TRUE(v && v->snapshot);
    // The snapshot keeps outputType as a plain string, so an unknown value survives the round
    // trip. Prompt would reject an unknown type.
    EXPECT_EQ(v->snapshot->outputType, "hologram");
    EXPECT_EQ(v->snapshot->tags, QStringList{"a"});
    EXPECT_EQ(v->toJson(), full.toObject());
}

TEST(PromptVersion, AnyWrongKindFailsTheWholeVersion) {
    // Inside a snapshot, favorite and nsfw must be real booleans, and a mixed tags array is an
    // error. Prompt accepts 1 for a flag and turns such an array into an empty list, so its
    // lenient readers cannot be reused here.
    const char* failing[] = {
        R"({"versionNumber":1})",
        R"({"id":1})",
        R"({"id":1,"versionNumber":null})",
        R"({"id":1,"versionNumber":"1"})",
        R"({"id":1,"versionNumber":1,"promptId":"2"})",
        R"({"id":1,"versionNumber":1,"title":1})",
        R"({"id":1,"versionNumber":1,"message":[]})",
        R"({"id":1,"versionNumber":1,"textLength":1.5})",
        R"({"id":1,"versionNumber":1,"snapshot":[]})",
        R"({"id":1,"versionNumber":1,"snapshot":{"favorite":1}})",
        R"({"id":1,"versionNumber":1,"snapshot":{"nsfw":0}})",
        R"({"id":1,"versionNumber":1,"snapshot":{"tags":["a",2]}})",
        R"({"id":1,"versionNumber":1,"snapshot":{"tags":"a"}})",
        R"({"id":1,"versionNumber":1,"snapshot":{"outputType":3}})",
        R"({"id":1,"versionNumber":1,"snapshot":{"prompt":false}})",
    };
    for (const char* text : failing) {
        QString error;
        EXPECT_FALSE(PromptVersion::fromJson(json(text), &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
    // An error from the nested object must name the outer key as well as the inner one, or it
    // could not be told from a top-level problem.
    QString error;
    PromptVersion::fromJson(json(R"({"id":1,"versionNumber":1,"snapshot":{"favorite":1}})"), &error);
    EXPECT_TRUE(error.contains("snapshot") && error.contains("favorite")) << error.toStdString();
}

TEST(PromptVersion, ListFailsAsAWhole) {
    EXPECT_EQ(
        decodeList<PromptVersion>(json(R"([{"id":1,"versionNumber":1},{"id":2,"versionNumber":2}])"))->size(),
        2);
    // The second version lacks an id, and that discards the valid first one as well.
    EXPECT_FALSE(decodeList<PromptVersion>(json(R"([{"id":1,"versionNumber":1},{"versionNumber":2}])")));
}
