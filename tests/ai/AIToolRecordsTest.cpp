// The draft and variants answers decode strictly; Create with AI reads its draft loosely; the
// new-prompt payloads carry exactly the keys the service expects.
#include "app/ai/AIToolBodies.h"
#include "app/ai/CreateWithAIDraft.h"
#include "core/ai/DraftResponse.h"
#include "core/ai/VariantsResponse.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

using app::CreateWithAIDraft;

// Text that doesn't parse gives a null document, whose object() is empty, so a typo in a literal
// here reads as {} instead of failing.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// Keeps a top-level array as an array, which object() would turn into {}. The loose reader is
// tested with such an answer.
QJsonValue value(const char* json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

TEST(DraftAndVariantsRecords, MissingAndNullKeysAreAbsentAndWrongKindsFail) {
    // Comparing the result with a plain DraftResponse holds only if decoding succeeded, so this
    // checks both success and that no field was set.
    EXPECT_EQ(core::DraftResponse::fromJson({}), core::DraftResponse{});
    EXPECT_EQ(
        core::DraftResponse::fromJson(object(R"({"title":null,"tags":null,"promptText":null,"x":[1]})")),
        core::DraftResponse{});
    EXPECT_EQ(core::VariantsResponse::fromJson(object(R"({"variants":null})")), core::VariantsResponse{});

    const auto draft = core::DraftResponse::fromJson(
        object(R"({"title":"","promptText":"P","description":"D","tags":["a","a"],"extra":{}})"));
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->title, QString());
    EXPECT_EQ(draft->tags, (QStringList{"a", "a"}));
    EXPECT_EQ(core::VariantsResponse::fromJson(object(R"({"variants":["x","x"]})"))->variants,
              (QStringList{"x", "x"}));

    // Null is accepted as the value of a key but not as a list element: one null tag fails the
    // whole answer.
    for (const char* wrong : {R"({"title":1})", R"({"promptText":["P"]})", R"({"description":false})",
                              R"({"tags":"a"})", R"({"tags":["a",null]})"})
        EXPECT_FALSE(core::DraftResponse::fromJson(object(wrong))) << wrong;
    for (const char* wrong : {R"({"variants":"x"})", R"({"variants":[1]})", R"({"variants":{}})"})
        EXPECT_FALSE(core::VariantsResponse::fromJson(object(wrong))) << wrong;
}

TEST(DraftAndVariantsRecords, EncodingLeavesAbsentFieldsOut) {
    core::DraftResponse draft;
    draft.promptText = "P";
    // An empty list counts as present and is written as [], while the title and description, never
    // set, leave no key behind.
    draft.tags = QStringList();
    EXPECT_EQ(draft.toJson(), object(R"({"promptText":"P","tags":[]})"));
    EXPECT_EQ(core::DraftResponse::fromJson(draft.toJson()), draft);
    EXPECT_EQ(core::VariantsResponse{}.toJson(), QJsonObject());
}

TEST(DraftNewPromptPayload, CarriesOnlyWhatTheDraftHas) {
    const struct {
        const char* draft;
        const char* payload; // empty: nothing is created
    } cases[] = {
        {R"({"title":"T","promptText":"P"})", R"({"title":"T","prompt":"P","isDraft":false})"},
        {R"({"promptText":"P"})", R"({"title":"Drafted prompt","prompt":"P","isDraft":false})"},
        {R"({"title":"","promptText":"P","tags":[],"description":""})",
         R"({"title":"","prompt":"P","isDraft":false,"tags":[],"description":""})"},
        {R"({"title":"T","description":"D","tags":["a"]})", ""},
    };
    for (const auto& c : cases) {
        // The decoded draft is dereferenced unchecked, so each draft in the table must be one that
        // fromJson accepts.
        const auto payload = app::AIToolBodies::newPrompt(*core::DraftResponse::fromJson(object(c.draft)));
        if (*c.payload) {
            EXPECT_EQ(payload, object(c.payload)) << c.draft;
        } else {
            EXPECT_FALSE(payload) << c.draft;
        }
    }
}

TEST(CreateWithAIDraftRules, GoalNeedsMoreThanSpacesAndTabs) {
    for (const char* empty : {"", " ", " \t  "})
        EXPECT_FALSE(CreateWithAIDraft::canGenerate(empty)) << empty;
    // A line break counts as content, so the check can't be replaced by QString::trimmed(), which
    // strips "\n" and "\r" too.
    for (const char* enough : {"\n", " x ", "\r"})
        EXPECT_TRUE(CreateWithAIDraft::canGenerate(enough));
}

TEST(CreateWithAIDraftRules, ReadsTheDraftLoosely) {
    // A missing or non-string title becomes "Drafted prompt", but an empty one stays empty. The
    // other fields fall back to empty, and one bad tag drops the whole list: ["a",1] gives no
    // tags, not "a". An answer that is an array reads as if it had no keys, even when it holds a
    // draft.
    const struct {
        const char* answer;
        CreateWithAIDraft::Draft draft;
    } cases[] = {
        {R"({"title":"T","promptText":"P","description":"D","tags":["a","b"]})", {"T", "P", "D", {"a", "b"}}},
        {R"({"promptText":"P"})", {"Drafted prompt", "P", "", {}}},
        {R"({"title":"","promptText":7,"description":null,"tags":["a",1]})", {"", "", "", {}}},
        {R"({"title":3,"tags":"a"})", {"Drafted prompt", "", "", {}}},
        {R"([{"title":"T"}])", {"Drafted prompt", "", "", {}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CreateWithAIDraft::read(value(c.answer)), c.draft) << c.answer;
}

TEST(CreateWithAIDraftRules, BodiesCarryEveryMemberAsTyped) {
    const CreateWithAIDraft::Brief brief{" goal ", "", "dry\t", core::OutputType::json, "", "none"};
    EXPECT_EQ(CreateWithAIDraft::requestBody(brief),
              object(R"({"goal":" goal ","audience":"","context":"","outputType":"json","tone":"dry\t",)"
                     R"("constraints":"none"})"));
    // Unlike AIToolBodies::newPrompt, which leaves out what a draft lacks, this payload has all
    // six keys, with "" and [] for the empty members, and it carries the output type.
    EXPECT_EQ(CreateWithAIDraft::createPayload({"T", "P", "", {}}, core::OutputType::grokimagine),
              object(R"({"title":"T","description":"","prompt":"P","outputType":"grokimagine","tags":[],)"
                     R"("isDraft":false})"));
}

} // namespace
} // namespace cadrel::test
