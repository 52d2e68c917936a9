/*
 * Checks the two responses behind shared links, one for a prompt and one for a collection. Either
 * may be locked, carrying little more than passwordRequired, or open with its content. For a
 * prompt, the body is first read as metadata to learn whether a password is needed, and an open
 * body is then decoded again as a full Prompt. A collection response holds its prompts itself.
 */
#include "core/models/Prompt.h"
#include "core/models/SharedCollectionResponse.h"
#include "core/models/SharedPromptMetadata.h"
#include "tests/support/JsonFixture.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace cadrel::core;
using cadrel::test::json;

TEST(SharedPromptMetadata, PlainDecoding) {
    const std::optional<SharedPromptMetadata> empty = SharedPromptMetadata::fromJson(json("{}"));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->passwordRequired || empty->title || empty->outputType || empty->model ||
                 empty->description || empty->tags);
    // An absent passwordRequired counts as not required, though the optional itself stays unset
    // and is not written back.
    EXPECT_FALSE(empty->isPasswordRequired());
    EXPECT_TRUE(empty->toJson().isEmpty());

    EXPECT_FALSE(SharedPromptMetadata::fromJson(json(R"({"passwordRequired":false})"))->isPasswordRequired());
    // The metadata holds outputType as plain text, so "whatever" is kept where Prompt would fail.
    const QJsonValue locked =
        json(R"({"passwordRequired":true,"title":"t","outputType":"whatever","model":"m","description":"d",
                 "tags":["a"]})");
    const std::optional<SharedPromptMetadata> m = SharedPromptMetadata::fromJson(locked);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->isPasswordRequired());
    EXPECT_EQ(m->toJson(), locked.toObject());

    // A flag of 1 or "true" is an error and not read as locked or open, and one non-string tag
    // rejects the object.
    for (const char* text : {R"({"passwordRequired":1})", R"({"passwordRequired":"true"})", R"({"title":1})",
                             R"({"tags":["a",1]})", R"({"tags":"a"})", "[]"})
        EXPECT_FALSE(SharedPromptMetadata::fromJson(json(text))) << text;
}

TEST(SharedPromptMetadata, AnUnlockedBodyIsReadAgainAsAPrompt) {
    // One body serves both decoders. The metadata decoder must ignore keys it does not know, such
    // as id, prompt and createdAt, or the first read would fail before the prompt could be
    // decoded.
    const QJsonValue body = json(R"({"id":3,"title":"Shared","prompt":"p","createdAt":"c","tags":["x"],
                                     "outputType":"markdown"})");
    const std::optional<SharedPromptMetadata> m = SharedPromptMetadata::fromJson(body);
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->isPasswordRequired());
    const std::optional<Prompt> p = Prompt::fromJson(body);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->title, "Shared");
}

TEST(SharedCollectionResponse, LockedAndUnlocked) {
    const std::optional<SharedCollectionResponse> empty = SharedCollectionResponse::fromJson(json("{}"));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->isPasswordRequired());
    EXPECT_FALSE(empty->passwordRequired || empty->name || empty->collection || empty->prompts);

    const std::optional<SharedCollectionResponse> locked =
        SharedCollectionResponse::fromJson(json(R"({"passwordRequired":true})"));
    ASSERT_TRUE(locked);
    EXPECT_TRUE(locked->isPasswordRequired());
    // A locked response without collection and prompts is valid, so callers must test both before
    // using them.
    EXPECT_FALSE(locked->collection || locked->prompts);

    // "favorite":1 is accepted because the entries follow the lenient flag rules of Prompt, while
    // passwordRequired in the same body must be a boolean.
    const QJsonValue open = json(R"({"passwordRequired":false,"name":"N","collection":{"id":4,"name":"C"},
        "prompts":[{"id":1,"title":"a","createdAt":"c","favorite":1}]})");
    const std::optional<SharedCollectionResponse> r = SharedCollectionResponse::fromJson(open);
    ASSERT_TRUE(r && r->collection && r->prompts);
    EXPECT_EQ(r->collection->id, 4);
    EXPECT_EQ(r->collection->name, "C");
    ASSERT_EQ(r->prompts->size(), 1);
    EXPECT_TRUE(r->prompts->first().favorite);
    const std::optional<SharedCollectionResponse> again = SharedCollectionResponse::fromJson(r->toJson());
    ASSERT_TRUE(again);
    // Compares two encodings instead of the input, because a decoded Prompt writes favorite as
    // true and adds its default fields.
    EXPECT_EQ(again->toJson(), r->toJson());

    // If present, a collection needs both a whole-number id and a name. The second prompt in the
    // list lacks createdAt, and that alone fails the whole response, not just the entry.
    const char* failing[] = {
        R"({"collection":{"id":4}})",
        R"({"collection":{"name":"C"}})",
        R"({"collection":{"id":"4","name":"C"}})",
        R"({"collection":[]})",
        R"({"passwordRequired":1})",
        R"({"name":2})",
        R"({"prompts":[{"id":1,"title":"a","createdAt":"c"},{"id":2,"title":"b"}]})",
        R"({"prompts":{}})",
    };
    for (const char* text : failing)
        EXPECT_FALSE(SharedCollectionResponse::fromJson(json(text))) << text;
}
