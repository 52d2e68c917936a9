/*
 * Checks a chain of prompts joined by a separator: how it is decoded, which variables it exposes
 * and the text it gives once values are filled in. A helper builds each chain as JSON and sends it
 * through the real decoder, so the substitution tests rely on decoding as well. Array order
 * decides the result throughout, not the stored position. The last test covers the summary form,
 * which carries a count in place of the prompts.
 */
#include "core/models/Stitch.h"
#include "core/models/JsonCoding.h"
#include "core/models/StitchSummary.h"
#include "tests/support/JsonFixture.h"
#include "tests/support/QtPrinters.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace cadrel::core;
using cadrel::test::json;

namespace {

// The text goes under "promptText" here, not under "prompt" as in a full Prompt. The strict
// decoder also requires id, tags and position, so dropping one of them would break each test that
// builds a non-empty chain.
QJsonObject preview(qint64 id, const QString& text, qint64 position = 0) {
    return {{"id", id},
            {"title", QStringLiteral("P%1").arg(id)},
            {"promptText", text},
            {"outputType", "text"},
            {"tags", QJsonArray()},
            {"position", position}};
}

// Positions count down while the array goes up: three texts get ids 1, 2, 3 and positions 3, 2, 1.
// Code that sorted by position would thus reverse the output and be noticed. A decoding failure is
// recorded and an empty Stitch returned, so the calling test goes on.
Stitch stitch(const QStringList& texts, const QString& separator = "\n\n") {
    QJsonArray prompts;
    for (qsizetype i = 0; i < texts.size(); ++i)
        prompts.append(preview(i + 1, texts[i], texts.size() - i));
    const QJsonObject o{
        {"id", 1}, {"title", "S"}, {"separator", separator}, {"copyCount", 0}, {"prompts", prompts}};
    QString error;
    const std::optional<Stitch> s = Stitch::fromJson(o, &error);
    EXPECT_TRUE(s.has_value()) << error.toStdString();
    return s.value_or(Stitch{});
}

} // namespace

TEST(Stitch, Substitution) {
    const QHash<QString, QString> values = {{"name", "Ada"}, {"blank", "  "}, {"spaced", " v "}};
    struct Case {
        QStringList texts;
        QString separator;
        QString expected;
    };
    // The separator goes only between prompts, so no prompts give "" and a single one shows no
    // "--". Empty prompts still take a place: two of them joined by "+" give "+". Unfilled
    // placeholders stay in trimmed form, as "{{  missing  }}" becomes "{{missing}}", and " v " is
    // inserted with its spaces.
    const QList<Case> cases = {
        {{}, "--", ""},
        {{"Only {{name}}"}, "--", "Only Ada"},
        {{"Hi {{name}}", "Bye {{ name }}"}, "\n\n", "Hi Ada\n\nBye Ada"},
        {{"a", "b", "c"}, " | ", "a | b | c"},
        {{"[{{blank}}]"}, "", "[{{blank}}]"},
        {{"[{{ spaced }}]"}, "", "[ v ]"},
        {{"[{{  missing  }}]"}, "", "[{{missing}}]"},
        {{"", ""}, "+", "+"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stitch(c.texts, c.separator).substituted(values), c.expected)
            << c.texts.join("|").toStdString();
}

TEST(Stitch, SharedVariablesInChainOrder) {
    EXPECT_TRUE(stitch({}).sharedVariables().isEmpty());
    EXPECT_EQ(stitch({"{{name}}", "{{ name }}"}).sharedVariables(), QStringList{"name"});
    // The first prompt contributes b and a, and the second adds only c. The result is the union
    // over the chain, so c is listed although just one prompt uses it.
    EXPECT_EQ(stitch({"{{b}} {{a}}", "{{a}} {{c}} {{b}}"}).sharedVariables(), QStringList({"b", "a", "c"}));
    EXPECT_EQ(stitch({"{{x}}", "{{X}}"}).sharedVariables(), QStringList({"x", "X"}));
    EXPECT_EQ(stitch({"no vars"}).sharedVariables(), QStringList());
}

TEST(Stitch, KeepsArrayOrderNotPosition) {
    const Stitch s = stitch({"first", "second"}, ",");
    ASSERT_EQ(s.prompts.size(), 2);
    // Confirms that the positions really run against the array order, 2 then 1. Without that, the
    // check below would prove nothing.
    EXPECT_GT(s.prompts[0].position, s.prompts[1].position);
    EXPECT_EQ(s.substituted({}), "first,second");
}

TEST(Stitch, DecodingIsStrict) {
    // Carries both spellings of the content timestamp. Only "content_updated_at" is read, and the
    // other one is ignored without an error.
    const QJsonValue full = json(R"({"id":1,"title":"S","separator":"","shareToken":"t","copyCount":2,
        "createdAt":"c","updatedAt":"u","content_updated_at":"cu","contentUpdatedAt":"ignored",
        "prompts":[{"id":9,"title":"p","promptText":"x","outputType":"json","tags":["a"],"position":0}]})");
    const std::optional<Stitch> s = Stitch::fromJson(full);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->contentUpdatedAt, "cu");
    ASSERT_EQ(s->prompts.size(), 1);
    EXPECT_EQ(s->prompts[0].outputType, OutputType::json);
    // The ignored key is not written back, so it is removed before comparing. Everything else must
    // match exactly.
    QJsonObject expected = full.toObject();
    expected.remove("contentUpdatedAt");
    EXPECT_EQ(s->toJson(), expected);

    // An empty prompts array is valid, as is an empty separator, but a missing or null prompts
    // array is rejected below.
    const std::optional<Stitch> empty =
        Stitch::fromJson(json(R"({"id":1,"title":"S","separator":"","copyCount":0,"prompts":[]})"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->prompts.isEmpty());

    // Ends with a comma on purpose: each row that uses it must add at least one member and the
    // closing brace.
    const QByteArray head = R"({"id":1,"title":"S","separator":"","copyCount":0,)";
    // A valid entry placed before a bad one, to show that a good first prompt does not save the
    // chain.
    const QByteArray good =
        R"({"id":9,"title":"p","promptText":"x","outputType":"text","tags":[],"position":0})";
    // Unlike Prompt, nothing falls back to a default here: a missing separator or copyCount fails,
    // and so does a tag that is not a string. One entry uses "prompt" where "promptText" is
    // required, so the two shapes are not interchangeable.
    const QByteArray failing[] = {
        R"({"id":1,"title":"S","separator":"","copyCount":0})",
        R"({"id":1,"title":"S","separator":"","copyCount":0,"prompts":null})",
        R"({"id":1,"title":"S","copyCount":0,"prompts":[]})",
        R"({"id":1,"title":"S","separator":"","prompts":[]})",
        R"({"id":1,"title":"S","separator":1,"copyCount":0,"prompts":[]})",
        head + R"("shareToken":1,"prompts":[]})",
        head + R"("createdAt":1,"prompts":[]})",
        head + R"("prompts":[)" + good +
            R"(,{"id":9,"title":"p","promptText":"x","outputType":"Text","tags":[],"position":0}]})",
        head + R"("prompts":[{"id":9,"title":"p","prompt":"x","outputType":"text","tags":[],"position":0}]})",
        head + R"("prompts":[{"id":9,"title":"p","promptText":"x","outputType":"text","position":0}]})",
        head +
            R"("prompts":[{"id":9,"title":"p","promptText":"x","outputType":"text","tags":[1],"position":0}]})",
        head + R"("prompts":[{"id":9,"title":"p","promptText":"x","outputType":"text","tags":[]}]})",
        head + R"("prompts":[{"title":"p","promptText":"x","outputType":"text","tags":[],"position":0}]})",
    };
    for (const QByteArray& text : failing) {
        // Declared inside the loop so that each row has to produce its own message.
        QString error;
        EXPECT_FALSE(Stitch::fromJson(json(text), &error)) << text.constData();
        EXPECT_FALSE(error.isEmpty()) << text.constData();
    }
}

TEST(StitchSummary, DecodingAndList) {
    const QJsonValue full = json(R"({"id":1,"title":"S","separator":"-","shareToken":"t","copyCount":2,
        "promptCount":3,"createdAt":"c","updatedAt":"u","content_updated_at":"cu"})");
    const std::optional<StitchSummary> s = StitchSummary::fromJson(full);
    ASSERT_TRUE(s);
    // The count is read from its own key; a summary has no prompts array to derive it from.
    EXPECT_EQ(s->promptCount, 3);
    EXPECT_EQ(s->toJson(), full.toObject());

    const std::optional<StitchSummary> bare =
        StitchSummary::fromJson(json(R"({"id":1,"title":"S","separator":"","copyCount":0,"promptCount":0,
                                         "contentUpdatedAt":"x"})"));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->shareToken || bare->createdAt || bare->updatedAt || bare->contentUpdatedAt);
    // Just the five required keys: id, title, separator, copyCount and promptCount. The misspelled
    // timestamp in the input neither fills contentUpdatedAt nor reappears in the output.
    EXPECT_EQ(bare->toJson().size(), 5);

    // Both counts are required and must be numbers, so "0" is refused, and an optional timestamp
    // of the wrong kind also fails the summary.
    for (const char* text :
         {R"({"id":1,"title":"S","separator":"","promptCount":0})",
          R"({"id":1,"title":"S","separator":"","copyCount":0})",
          R"({"id":1,"title":"S","separator":"","copyCount":"0","promptCount":0})",
          R"({"id":1,"title":"S","separator":"","copyCount":0,"promptCount":0,"updatedAt":3})"})
        EXPECT_FALSE(StitchSummary::fromJson(json(text))) << text;

    const QByteArray ok = R"({"id":1,"title":"S","separator":"","copyCount":0,"promptCount":0})";
    EXPECT_EQ(decodeList<StitchSummary>(json("[" + ok + "," + ok + "]"))->size(), 2);
    // The second entry lacks both counts, and the list fails although the first entry is complete.
    EXPECT_FALSE(decodeList<StitchSummary>(json("[" + ok + R"(,{"id":2,"title":"x","separator":""}])")));
}
