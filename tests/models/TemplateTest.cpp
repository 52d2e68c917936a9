/*
 * Decodes Template objects from small JSON texts and pins which members are forgiving and which
 * are strict. Tags of the wrong shape are dropped while the template survives, isSystem takes
 * booleans and whole numbers, and a wrong type in the other members tried here fails the whole
 * object. Encoding leaves absent members out, and a list decodes completely or not at all.
 */
#include "core/models/Template.h"
#include "core/models/JsonCoding.h"
#include "tests/support/JsonFixture.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace cadrel::core;
using cadrel::test::json;

namespace {

// Splices the member text unparsed into an object that is otherwise valid, so a failure can be
// blamed on that text. It may hold several members, as one case below does to repeat id.
std::optional<Template> withMember(const QByteArray& member) {
    return Template::fromJson(json(R"({"id":1,"title":"t",)" + member + "}"));
}

} // namespace

TEST(Template, IsSystemIsTolerantThenStrict) {
    struct Case {
        const char* member;
        std::optional<bool> expected;
    };
    // Nonzero whole numbers count as true, so 5 and -1 act like 1. A null or missing member gives
    // no value, which is distinct from false.
    const Case cases[] = {
        {R"("isSystem":1)", true},
        {R"("isSystem":0)", false},
        {R"("isSystem":5)", true},
        {R"("isSystem":-1)", true},
        {R"("isSystem":true)", true},
        {R"("isSystem":false)", false},
        {R"("isSystem":null)", std::nullopt},
        {R"("other":1)", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Template> t = withMember(c.member);
        ASSERT_TRUE(t) << c.member;
        EXPECT_EQ(t->isSystem, c.expected) << c.member;
    }
    // Strings, fractions, arrays and objects fail the whole template instead of being read as
    // unset.
    for (const char* member :
         {R"("isSystem":"true")", R"("isSystem":1.5)", R"("isSystem":[])", R"("isSystem":{})"})
        EXPECT_FALSE(withMember(member)) << member;

    // A number on the way in leaves as a JSON boolean, so encoding does not reproduce the input
    // form.
    EXPECT_EQ(withMember(R"("isSystem":1)")->toJson().value("isSystem"), QJsonValue(true));
}

TEST(Template, TolerantTagsAndStrictStrings) {
    // One bad element drops the complete list: ["a",1] gives no tags, not ["a"].
    for (const char* member : {R"("tags":null)", R"("tags":"a")", R"("tags":["a",1])", R"("tags":{})"}) {
        const std::optional<Template> t = withMember(member);
        ASSERT_TRUE(t) << member;
        EXPECT_FALSE(t->tags) << member;
    }
    // An empty array stays a present, empty list, so it can be told from missing tags.
    EXPECT_EQ(withMember(R"("tags":[])")->tags, QStringList());
    EXPECT_EQ(withMember(R"("tags":["x","y"])")->tags, QStringList({"x", "y"}));

    // The JSON key is prompt although the field is promptText; the field's own name is ignored as
    // a key.
    EXPECT_FALSE(withMember(R"("promptText":"x")")->promptText);
    EXPECT_EQ(withMember(R"("prompt":"x")")->promptText, "x");
    EXPECT_EQ(withMember(R"("outputType":"hologram")")->outputType, "hologram");
    EXPECT_EQ(withMember(R"("outputType":"hologram")")->toJson().value("outputType"), QJsonValue("hologram"));

    // The last text repeats id after the helper's valid 1. The case counts on the later of two
    // equal keys winning, so that the string is what gets decoded.
    for (const char* member : {R"("description":1)", R"("prompt":[])", R"("outputType":2)",
                               R"("systemKey":true)", R"("id2":0,"id":"1")"})
        EXPECT_FALSE(withMember(member)) << member;
    EXPECT_FALSE(Template::fromJson(json(R"({"id":1})")));
    EXPECT_FALSE(Template::fromJson(json(R"({"title":"t"})")));
}

TEST(Template, EncodesOnlyWhatIsPresent) {
    const std::optional<Template> bare = Template::fromJson(json(R"({"id":1,"title":"t"})"));
    ASSERT_TRUE(bare);
    // This asks whether the optionals hold a value, not what the value is: an isSystem holding
    // false would fail here too.
    EXPECT_FALSE(bare->description || bare->promptText || bare->outputType || bare->tags || bare->isSystem ||
                 bare->systemKey);
    EXPECT_EQ(bare->toJson(), json(R"({"id":1,"title":"t"})").toObject());

    // isSystem is false, so an encoder that treated false as unset would break the comparison.
    const QJsonValue full = json(R"({"id":1,"title":"t","description":"d","prompt":"p","outputType":"json",
        "tags":["a"],"isSystem":false,"systemKey":"k"})");
    EXPECT_EQ(Template::fromJson(full)->toJson(), full.toObject());
}

TEST(Template, ListFailsAsAWhole) {
    EXPECT_EQ(
        decodeList<Template>(json(R"([{"id":1,"title":"a"},{"id":2,"title":"b","isSystem":1}])"))->size(), 2);
    // The bad isSystem in the second entry costs the valid first one as well: the caller gets no
    // list rather than a shortened one.
    EXPECT_FALSE(decodeList<Template>(json(R"([{"id":1,"title":"a"},{"id":2,"title":"b","isSystem":"x"}])")));
}
