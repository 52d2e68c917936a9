/*
 * Pins down how a prompt is read from JSON, queried, and written back in two forms: the complete
 * toJson() object and the smaller fullPayload() body. Most tests start from one minimal valid
 * record, splice in a single extra member and look at the decoded result. Decoding has two
 * tempers: some fields reject the whole record on a wrong kind, others quietly fall back to a
 * default. The closing tests cover identity by id and the decoding of lists.
 */
#include "core/models/Prompt.h"
#include "core/models/JsonCoding.h"
#include "tests/support/JsonFixture.h"
#include "tests/support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using namespace cadrel::core;
using cadrel::test::json;

namespace {

// The smallest prompt the service may send.
const QByteArray kMinimal = R"({"id":7,"title":"T","createdAt":"2026-01-02T03:04:05Z"})";

// The minimal prompt with one more member (raw JSON text after the comma).
QJsonValue withMember(const QByteArray& member) {
    // Chopping one byte removes the closing brace of kMinimal, which is added again after the new
    // member. The argument is therefore raw text such as "pinned":5, without a leading comma or
    // outer braces.
    return json(kMinimal.chopped(1) + "," + member + "}");
}

// For members that must decode. A failure is recorded with the member and the decoder's message,
// but the test carries on with a default Prompt, so later checks in the same test may fail as a
// consequence.
Prompt decoded(const QByteArray& member) {
    QString error;
    const std::optional<Prompt> prompt = Prompt::fromJson(withMember(member), &error);
    EXPECT_TRUE(prompt.has_value()) << member.constData() << ": " << error.toStdString();
    return prompt.value_or(Prompt{});
}

// Sorting makes the comparisons independent of key order. The expected lists must be in the same
// case-sensitive order, or a correct object would fail.
QStringList keys(const QJsonObject& object) {
    QStringList list = object.keys();
    list.sort();
    return list;
}

} // namespace

TEST(Prompt, MinimalObjectTakesEveryDefault) {
    const std::optional<Prompt> p = Prompt::fromJson(json(kMinimal));
    // ASSERT rather than EXPECT, because the lines below dereference the optional and that is
    // undefined when it is empty.
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, 7);
    EXPECT_EQ(p->title, "T");
    EXPECT_EQ(p->promptText, "");
    EXPECT_EQ(p->outputType, OutputType::text);
    EXPECT_FALSE(p->output);
    EXPECT_TRUE(p->tags.isEmpty());
    EXPECT_FALSE(p->favorite || p->nsfw || p->isDraft || p->pinned || p->archived);
    EXPECT_EQ(p->copyCount, 0);
    // Each operand tests whether the optional holds a value, not what the value is. A present
    // false or 0 would fail this check as well.
    EXPECT_FALSE(p->uuid || p->description || p->model || p->shareToken || p->sharePasswordProtected ||
                 p->versionCount || p->sourceUrl || p->updatedAt || p->deletedAt || p->contentUpdatedAt);
    EXPECT_FALSE(p->isShared());
    EXPECT_FALSE(p->hasOutput());
}

TEST(Prompt, StrictFieldsFailTheRecord) {
    // Covers required fields that are absent, null or of the wrong kind, optional fields of the
    // wrong kind, and top-level values that are not objects. A fractional id such as 7.5 is
    // rejected, not truncated. Output types are matched case-sensitively, so "Text" fails although
    // "text" is valid. The string "c" is a good enough createdAt, since timestamps are kept as
    // text and not parsed.
    const char* failing[] = {
        R"({"title":"T","createdAt":"c"})",
        R"({"id":"7","title":"T","createdAt":"c"})",
        R"({"id":7.5,"title":"T","createdAt":"c"})",
        R"({"id":null,"title":"T","createdAt":"c"})",
        R"({"id":7,"createdAt":"c"})",
        R"({"id":7,"title":3,"createdAt":"c"})",
        R"({"id":7,"title":"T"})",
        R"({"id":7,"title":"T","createdAt":null})",
        R"({"id":7,"title":"T","createdAt":"c","uuid":1})",
        R"({"id":7,"title":"T","createdAt":"c","description":false})",
        R"({"id":7,"title":"T","createdAt":"c","prompt":[]})",
        R"({"id":7,"title":"T","createdAt":"c","outputType":"Text"})",
        R"({"id":7,"title":"T","createdAt":"c","outputType":"picture"})",
        R"({"id":7,"title":"T","createdAt":"c","outputType":1})",
        R"({"id":7,"title":"T","createdAt":"c","model":{}})",
        R"({"id":7,"title":"T","createdAt":"c","shareToken":5})",
        R"({"id":7,"title":"T","createdAt":"c","sharePasswordProtected":1})",
        R"({"id":7,"title":"T","createdAt":"c","sharePasswordProtected":"true"})",
        R"({"id":7,"title":"T","createdAt":"c","versionCount":"3"})",
        R"({"id":7,"title":"T","createdAt":"c","versionCount":1.5})",
        R"({"id":7,"title":"T","createdAt":"c","sourceUrl":1})",
        R"({"id":7,"title":"T","createdAt":"c","updatedAt":1})",
        R"({"id":7,"title":"T","createdAt":"c","deletedAt":true})",
        R"({"id":7,"title":"T","createdAt":"c","content_updated_at":0})",
        R"([])",
        R"("prompt")",
        R"(null)",
    };
    for (const char* text : failing) {
        // A fresh string for each row, so a message left by an earlier row cannot satisfy the
        // check below.
        QString error;
        EXPECT_FALSE(Prompt::fromJson(json(text), &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}

TEST(Prompt, ErrorNamesTheKey) {
    QString error;
    EXPECT_FALSE(Prompt::fromJson(withMember(R"("sharePasswordProtected":1)"), &error));
    EXPECT_TRUE(error.contains("sharePasswordProtected")) << error.toStdString();
    // id and title are present here, which leaves the absent createdAt as the reason to be
    // reported.
    EXPECT_FALSE(Prompt::fromJson(json(R"({"id":1,"title":"x"})"), &error));
    EXPECT_TRUE(error.contains("createdAt")) << error.toStdString();
}

TEST(Prompt, FlagsAreTolerant) {
    struct Case {
        const char* member;
        bool expected;
    };
    // A flag is true for JSON true and for nonzero whole numbers, including -1 and 2. Anything
    // else, even "true", 0.5 or [1], reads as false without failing the record.
    // sharePasswordProtected does not share this leniency: there a 1 is an error.
    const Case cases[] = {
        {R"("favorite":1)", true},    {R"("favorite":true)", true},    {R"("favorite":0)", false},
        {R"("favorite":"1")", false}, {R"("favorite":"true")", false}, {R"("favorite":null)", false},
        {R"("favorite":-1)", true},   {R"("favorite":2)", true},       {R"("favorite":0.5)", false},
        {R"("favorite":[1])", false}, {R"("favorite":{})", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decoded(c.member).favorite, c.expected) << c.member;

    EXPECT_TRUE(decoded(R"("pinned":5)").pinned);
    EXPECT_TRUE(decoded(R"("nsfw":true)").nsfw);
    EXPECT_TRUE(decoded(R"("isDraft":1)").isDraft);
    EXPECT_TRUE(decoded(R"("archived":true)").archived);
    EXPECT_FALSE(decoded(R"("archived":false)").archived);
}

TEST(Prompt, TolerantAndDefaultedFields) {
    // One element of the wrong kind empties the whole list, so the valid "a" is lost too.
    EXPECT_TRUE(decoded(R"("tags":["a",1])").tags.isEmpty());
    EXPECT_TRUE(decoded(R"("tags":"a")").tags.isEmpty());
    EXPECT_TRUE(decoded(R"("tags":null)").tags.isEmpty());
    EXPECT_EQ(decoded(R"("tags":["a","b"])").tags, QStringList({"a", "b"}));
    // Unlike id or versionCount, a copyCount of the wrong kind becomes 0 and the record survives.
    // A fraction is not rounded: 2.5 gives 0, not 2.
    EXPECT_EQ(decoded(R"("copyCount":"12")").copyCount, 0);
    EXPECT_EQ(decoded(R"("copyCount":2.5)").copyCount, 0);
    EXPECT_EQ(decoded(R"("copyCount":12)").copyCount, 12);
    // For prompt and outputType, null means the default, whereas a value of another wrong kind
    // fails the record.
    EXPECT_EQ(decoded(R"("prompt":null)").promptText, "");
    EXPECT_EQ(decoded(R"("outputType":null)").outputType, OutputType::text);
    EXPECT_EQ(decoded(R"("outputType":"grokimagine")").outputType, OutputType::grokimagine);
    // Null leaves the optional unset, which is what EXPECT_FALSE tests here. The next line needs a
    // value that is present and equal to false, so the two states must stay distinct.
    EXPECT_FALSE(decoded(R"("sharePasswordProtected":null)").sharePasswordProtected);
    EXPECT_EQ(decoded(R"("sharePasswordProtected":false)").sharePasswordProtected, false);
    EXPECT_EQ(decoded(R"("versionCount":4)").versionCount, 4);
}

TEST(Prompt, OnlyTheDesignatedKeysAreRead) {
    // The C++ member names differ from the JSON keys: promptText is read from "prompt" and
    // contentUpdatedAt from "content_updated_at". The member spellings are ignored like any
    // unknown key, so neither sets a field nor causes an error.
    const Prompt p = decoded(R"("promptText":"x","contentUpdatedAt":"y","extra":{"deep":[1]})");
    EXPECT_EQ(p.promptText, "");
    EXPECT_FALSE(p.contentUpdatedAt);
    const Prompt q = decoded(R"("prompt":"Hello {{name}}","content_updated_at":"2026")");
    EXPECT_EQ(q.promptText, "Hello {{name}}");
    EXPECT_EQ(q.contentUpdatedAt, "2026");
    EXPECT_EQ(q.variables(), QStringList{"name"});
}

TEST(Prompt, OutputShapes) {
    struct Case {
        const char* member;
        bool hasOutput;
        std::optional<QString> text;
        // nullopt in either of the last two columns means that the accessor must return no value
        // at all.
        std::optional<Prompt::CodeBlock> code;
    };
    // Null, "" and {} count as no output, while blanks, [], 0 and false do count. An empty string
    // still has text, so hasOutput() and outputText() can disagree. A code block needs a string
    // "code"; a missing or non-string language becomes "" instead of spoiling the block, and " Py
    // " is kept untrimmed.
    const Case cases[] = {
        {R"("output":null)", false, std::nullopt, std::nullopt},
        {R"("output":"")", false, QString(""), std::nullopt},
        {R"("output":"   ")", true, QString("   "), std::nullopt},
        {R"("output":[])", true, std::nullopt, std::nullopt},
        {R"("output":{})", false, std::nullopt, std::nullopt},
        {R"("output":0)", true, std::nullopt, std::nullopt},
        {R"("output":false)", true, std::nullopt, std::nullopt},
        {R"("output":{"code":"x = 1"})", true, std::nullopt, Prompt::CodeBlock{"", "x = 1"}},
        {R"("output":{"language":" Py ","code":"x","other":1})", true, std::nullopt,
         Prompt::CodeBlock{" Py ", "x"}},
        {R"("output":{"language":"py"})", true, std::nullopt, std::nullopt},
        {R"("output":{"language":"py","code":3})", true, std::nullopt, std::nullopt},
        {R"("output":{"language":4,"code":"c"})", true, std::nullopt, Prompt::CodeBlock{"", "c"}},
    };
    for (const Case& c : cases) {
        const Prompt p = decoded(c.member);
        EXPECT_EQ(p.hasOutput(), c.hasOutput) << c.member;
        EXPECT_EQ(p.outputText(), c.text) << c.member;
        EXPECT_EQ(p.outputCodeBlock(), c.code) << c.member;
    }
    EXPECT_FALSE(decoded(R"("output":null)").output.has_value());
    // With output unset, outputRawValue() still gives a JSON null, so its result can be read
    // without first testing the optional.
    EXPECT_TRUE(decoded(R"("output":null)").outputRawValue().isNull());
}

TEST(Prompt, EncodingWritesAbsentOptionalsNever) {
    const std::optional<Prompt> p = Prompt::fromJson(json(kMinimal));
    ASSERT_TRUE(p);
    const QJsonObject o = p->toJson();
    // Fields that have a default are written even when the input lacked them, which gives twelve
    // keys from an input of three. Unset optionals, output among them, are left out rather than
    // written as null.
    EXPECT_EQ(keys(o), QStringList({"archived", "copyCount", "createdAt", "favorite", "id", "isDraft", "nsfw",
                                    "outputType", "pinned", "prompt", "tags", "title"}));
    EXPECT_TRUE(o.value("favorite").isBool());
    EXPECT_TRUE(o.value("tags").isArray());
    EXPECT_EQ(o.value("outputType").toString(), "text");
}

TEST(Prompt, EncodeDecodeRoundTripKeepsEveryField) {
    // Sets all 23 keys the encoder can write here. The empty description and shareToken matter:
    // they must come back as present empty strings, not as absent ones.
    const QByteArray full = R"({
        "id": 42, "uuid": "u-1", "title": "Title", "description": "", "prompt": "Say {{x}}",
        "outputType": "code", "output": {"language": "c", "code": "int x;", "n": [1, 2.5, null]},
        "tags": ["a", "b"], "model": "m", "favorite": 1, "nsfw": 0, "isDraft": true, "pinned": 3,
        "archived": false, "shareToken": "", "sharePasswordProtected": false, "copyCount": 9,
        "versionCount": 2, "sourceUrl": "https://x", "createdAt": "c", "updatedAt": "u",
        "deletedAt": "d", "content_updated_at": "cu"})";
    const std::optional<Prompt> p = Prompt::fromJson(json(full));
    ASSERT_TRUE(p);
    const QJsonObject encoded = p->toJson();
    EXPECT_EQ(encoded.size(), 23);
    // The input had 1, 3 and 0, but flags are written as booleans. The encoding therefore differs
    // from the source text, and the round trip below starts from the encoded object instead.
    EXPECT_EQ(encoded.value("favorite"), QJsonValue(true));
    EXPECT_EQ(encoded.value("pinned"), QJsonValue(true));
    EXPECT_EQ(encoded.value("nsfw"), QJsonValue(false));
    const std::optional<Prompt> again = Prompt::fromJson(encoded);
    ASSERT_TRUE(again);
    // Compares the JSON because == on Prompt looks at the id alone and would miss a lost field.
    EXPECT_EQ(again->toJson(), encoded);
    // True although shareToken is an empty string here.
    EXPECT_TRUE(again->isShared());
    EXPECT_EQ(again->outputCodeBlock(), (Prompt::CodeBlock{"c", "int x;"}));
}

TEST(Prompt, FullPayloadHasExactlyElevenKeys) {
    const std::optional<Prompt> p = Prompt::fromJson(json(kMinimal));
    ASSERT_TRUE(p);
    const QJsonObject body = p->fullPayload();
    // The body leaves out id, timestamps, copyCount, pinned and archived. Unlike toJson(), it
    // includes unset optionals: strings as "" and output as null, so the key set does not depend
    // on which fields are filled.
    EXPECT_EQ(keys(body), QStringList({"description", "favorite", "isDraft", "model", "nsfw", "output",
                                       "outputType", "prompt", "sourceUrl", "tags", "title"}));
    EXPECT_EQ(body.value("description"), QJsonValue(""));
    EXPECT_EQ(body.value("model"), QJsonValue(""));
    EXPECT_EQ(body.value("sourceUrl"), QJsonValue(""));
    EXPECT_TRUE(body.value("output").isNull());
    EXPECT_EQ(body.value("favorite"), QJsonValue(false));
    EXPECT_EQ(body.value("tags"), QJsonValue(QJsonArray()));
}

TEST(Prompt, FullPayloadOverridesReplaceAndAdd) {
    const Prompt p = decoded(R"("output":{"code":"c"},"favorite":1,"pinned":1,"tags":["t"])");
    // Overrides are applied on top of the eleven standard keys. "title" and "model" replace
    // existing ones, "pinned" and "n" are added, so 11 + 2 gives 13. A null override stays null
    // and is not turned into "".
    const QJsonObject body =
        p.fullPayload({{"title", "New"}, {"pinned", true}, {"model", QJsonValue::Null}, {"n", 2}});
    EXPECT_EQ(body.size(), 13);
    EXPECT_EQ(body.value("title"), QJsonValue("New"));
    EXPECT_EQ(body.value("pinned"), QJsonValue(true));
    EXPECT_TRUE(body.value("model").isNull());
    EXPECT_EQ(body.value("favorite"), QJsonValue(true));
    EXPECT_EQ(body.value("output"), json(R"({"code":"c"})"));
    EXPECT_EQ(body.value("tags"), json(R"(["t"])"));

    // The prompt's own pinned flag is not in the standard body, so overriding it adds a key: 11 +
    // 1.
    const QJsonObject twelve = p.fullPayload({{"title", "X"}, {"pinned", false}});
    EXPECT_EQ(twelve.size(), 12);
}

// Both prompts take id 7 from kMinimal and differ in text and title. QSet relies on equal objects
// having equal hashes, so == and qHash must change together.
TEST(Prompt, EqualityAndHashFollowIdOnly) {
    const Prompt a = decoded(R"("prompt":"one")");
    Prompt b = decoded(R"("prompt":"two")");
    b.title = "Other";
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.id = 8;
    EXPECT_NE(a, b);
    // The second element differs only in content, so the set treats it as a duplicate.
    QSet<Prompt> set{a, decoded(R"("prompt":"dup")")};
    EXPECT_EQ(set.size(), 1);
}

TEST(Prompt, ListFailsAsAWhole) {
    QString error;
    const auto ok = decodeList<Prompt>(json("[" + kMinimal + "," + kMinimal + "]"), &error);
    ASSERT_TRUE(ok) << error.toStdString();
    // Both elements have the same id and both are kept: decoding a list does not remove
    // duplicates.
    EXPECT_EQ(ok->size(), 2);
    // The first element is valid, yet no partial list is returned. The message starts with the
    // zero-based index of the bad element, here [1].
    EXPECT_FALSE(decodeList<Prompt>(json("[" + kMinimal + R"(,{"id":1,"title":"x"}])"), &error));
    EXPECT_TRUE(error.startsWith("[1]")) << error.toStdString();
    // A single object is not accepted as a list of one. An empty array, by contrast, is a
    // successful result with no elements.
    EXPECT_FALSE(decodeList<Prompt>(json(kMinimal)));
    EXPECT_TRUE(decodeList<Prompt>(json("[]"))->isEmpty());
}
