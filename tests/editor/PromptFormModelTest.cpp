// The prompt form's rules without a screen: what can be saved, what a save sends, the variable
// count, tag entry, merging the AI answers and the editable sample output.
#include "app/editor/PromptFormModel.h"
#include "core/models/Prompt.h"
#include "core/models/Template.h"
#include "core/store/CachedPrompt.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

using app::NewPromptSeed;
using app::PromptFormModel;
using core::EnrichResponse;
using core::OutputType;
using core::TagSuggestResponse;

using Edit = std::function<void(core::CachedPrompt::Attributes&)>;

// Builds a stored prompt with id 7 and a fixed title and body. Changes go through edit because the
// attributes are moved into the CachedPrompt at the end; an empty std::function tests false and is
// skipped.
core::CachedPromptPtr cachedPrompt(const Edit& edit = {}) {
    core::CachedPrompt::Attributes a;
    a.id = 7;
    a.title = "Old";
    a.promptText = "Body";
    if (edit)
        edit(a);
    return std::make_shared<core::CachedPrompt>(std::move(a));
}

// The stored output is raw text that need not be valid JSON, which lets a test plant an unreadable
// one; nullopt stands for no stored sample.
core::CachedPromptPtr withStoredOutput(const std::optional<QString>& stored) {
    core::CachedPromptPtr prompt = cachedPrompt();
    prompt->setOutputJSON(stored);
    return prompt;
}

// Spaces and tabs alone count as blank, in the title as in the body, but a line break counts as
// content: the body "\n\n" can be saved and " \t " cannot.
TEST(PromptFormModel, CanSaveNeedsTitleAndBodyAndNoGeneration) {
    struct Case {
        QString title, body;
        bool generating, expected;
    };
    const Case cases[] = {
        {"T", "B", false, true},    {"   \t", "B", false, false}, {"T", " \t ", false, false},
        {"T", "\n\n", false, true}, {"T", "B", true, false},      {"", "", false, false},
    };
    for (const Case& c : cases) {
        PromptFormModel model(NewPromptSeed::blank());
        model.title = c.title;
        model.promptBody = c.body;
        model.aiGenerating = c.generating;
        EXPECT_EQ(model.canSave(), c.expected) << c.title.toStdString() << "|" << c.body.toStdString();
    }
}

// Setting attempted lets both messages through, and from then on they follow the text: once the
// body becomes "\n" its message goes without another attempt.
TEST(PromptFormModel, RequiredMessagesOnlyAfterAnAttempt) {
    PromptFormModel model(NewPromptSeed::blank());
    model.title = "  ";
    EXPECT_FALSE(model.titleErrorShows());
    EXPECT_FALSE(model.bodyErrorShows());
    model.attempted = true;
    EXPECT_TRUE(model.titleErrorShows());
    EXPECT_TRUE(model.bodyErrorShows());
    model.promptBody = "\n";
    EXPECT_FALSE(model.bodyErrorShows());
}

// A new prompt's title, model and source address are trimmed, while the body goes out character
// for character, outer spaces and the last line break included. A blank model or source address
// leaves its key out.
TEST(PromptFormModel, CreatePayloadKeysTrimmingAndOmissions) {
    PromptFormModel model(NewPromptSeed::blank());
    model.title = " \tTitle\t ";
    model.description = "  ";
    model.promptBody = "  Body {{x}}\n";
    model.outputType = OutputType::json;
    model.outputText = R"({"a": 1})";
    model.tags = {"one"};
    // Text still waiting in the tag field is saved as if it had been committed: " #Two " becomes
    // "two" and follows "one".
    model.tagInput = " #Two ";
    model.nsfw = true;
    QJsonObject body = model.createPayload();
    EXPECT_EQ(body.value("title").toString(), "Title");
    EXPECT_EQ(body.value("description").toString(), "");
    EXPECT_EQ(body.value("prompt").toString(), "  Body {{x}}\n");
    EXPECT_EQ(body.value("outputType").toString(), "json");
    // Always a JSON string, also for the json type.
    EXPECT_TRUE(body.value("output").isString());
    EXPECT_EQ(body.value("output").toString(), R"({"a": 1})");
    EXPECT_EQ(body.value("tags").toArray(), (QJsonArray{"one", "two"}));
    // Compared as a QJsonValue because toBool() also gives false for a missing key; this way the
    // key has to be there.
    EXPECT_EQ(body.value("isDraft"), QJsonValue(false));
    EXPECT_EQ(body.value("nsfw"), QJsonValue(true));
    EXPECT_FALSE(body.contains("model"));
    EXPECT_FALSE(body.contains("sourceUrl"));
    EXPECT_FALSE(body.contains("versionMessage"));

    model.model = "  gpt-4o ";
    model.sourceURL = "\thttps://example.com/x ";
    model.versionNote = "a note";
    // The payload is built from the model's fields at each call, so the same model now yields the
    // two keys it left out before.
    body = model.createPayload();
    EXPECT_EQ(body.value("model").toString(), "gpt-4o");
    EXPECT_EQ(body.value("sourceUrl").toString(), "https://example.com/x");
    EXPECT_FALSE(body.contains("versionMessage")); // never for a new prompt
    // The field and the list stay as they are.
    EXPECT_EQ(model.tags, QStringList{"one"});
    EXPECT_EQ(model.tagInput, " #Two ");
}

// tagsToSave() gives the list plus the field's text, trimmed, without "#" and in lower case. A
// result that is empty or already listed adds nothing: "FOO" beside "foo" leaves one tag, and " ##
// " leaves the list as it was.
TEST(PromptFormModel, FoldedTagInput) {
    struct Case {
        QStringList tags;
        QString input;
        QStringList expected;
    };
    const Case cases[] = {
        {{"a"}, "#Foo", {"a", "foo"}},
        {{"foo"}, "FOO", {"foo"}},
        {{"a"}, " ## ", {"a"}},
        {{}, "", {}},
        // Trimmed before the "#" goes: the space after it stays.
        {{}, "# x", {" x"}},
    };
    for (const Case& c : cases) {
        PromptFormModel model(NewPromptSeed::blank());
        model.tags = c.tags;
        model.tagInput = c.input;
        EXPECT_EQ(model.tagsToSave(), c.expected) << c.input.toStdString();
    }
}

// Cleared text gives no value. Untouched text gives back the stored value, or the raw text when
// that cannot be read as JSON. Typed text is parsed only under json or mixed and only when it is
// an object or an array, so a typed 42 goes out as the string "42". Other typed text is sent as a
// string.
TEST(PromptFormModel, EditOverridesFollowTheFourOutputRules) {
    struct Case {
        const char* name;
        std::optional<QString> stored;
        OutputType type;
        std::optional<QString> typed; // none: untouched
        std::optional<QJsonValue> expected;
    };
    // QJsonObject compares by content, not by the order of keys, so the stored text with "b" first
    // equals this value.
    const QJsonObject object{{"b", 1}, {"a", QJsonArray{1, 2}}};
    const Case cases[] = {
        {"cleared", QString("\"Hello\""), OutputType::text, QString(""), std::nullopt},
        {"untouched object kept as stored", QString(R"({"b":1,"a":[1,2]})"), OutputType::text, std::nullopt,
         QJsonValue(object)},
        {"untouched number of another type", QString("42"), OutputType::markdown, std::nullopt,
         QJsonValue(42)},
        {"json type parses an object", std::nullopt, OutputType::json, QString(R"({"k": "v"})"),
         QJsonValue(QJsonObject{{"k", "v"}})},
        {"mixed type parses an array", std::nullopt, OutputType::mixed, QString("[1, 2]"),
         QJsonValue(QJsonArray{1, 2})},
        {"json type, not JSON: text", std::nullopt, OutputType::json, QString("{oops"), QJsonValue("{oops")},
        {"json type, bare fragment: text", std::nullopt, OutputType::json, QString("42"), QJsonValue("42")},
        {"other type: text", std::nullopt, OutputType::code, QString(R"({"k": 1})"),
         QJsonValue(R"({"k": 1})")},
        {"unreadable stored, untouched: text", QString("not json"), OutputType::text, std::nullopt,
         QJsonValue("not json")},
    };
    for (const Case& c : cases) {
        PromptFormModel model(withStoredOutput(c.stored));
        // A change of type alone does not count as touching the sample: the stored 42 stays a
        // number under markdown.
        model.outputType = c.type;
        if (c.typed)
            model.outputText = *c.typed;
        EXPECT_EQ(model.outputValueForSave(), c.expected) << c.name;
        const QJsonObject overrides = model.editOverrides();
        // A cleared sample is written as an empty string and its key stays: value() on a missing
        // key gives an undefined value, which is not equal to a string.
        EXPECT_EQ(overrides.value("output"), c.expected.value_or(QJsonValue(QString()))) << c.name;
        EXPECT_FALSE(overrides.contains("versionMessage")) << c.name;
    }
}

// A note of nothing but spaces and tabs leaves the key out, so no empty message is sent with the
// edit.
TEST(PromptFormModel, VersionNoteIsTrimmedAndOnlySentWhenPresent) {
    PromptFormModel model(cachedPrompt());
    model.versionNote = "  \t";
    EXPECT_FALSE(model.editOverrides().contains("versionMessage"));
    model.versionNote = "  Improved tone\t";
    EXPECT_EQ(model.editOverrides().value("versionMessage").toString(), "Improved tone");
}

// Spaces may stand after the opening braces and before a colon, but not between the name and the
// closing braces: "{{ name}}" and "{{tone :a}}" count, "{{name }}" does not. A space or hyphen
// inside the name rules it out, and a repeated name is listed once.
TEST(PromptFormModel, VariableNamesFollowTheFormsPattern) {
    struct Case {
        QString body;
        QStringList names;
    };
    const Case cases[] = {
        {"{{name}} and {{name}} in a {{ tone: formal / casual}}", {"name", "tone"}},
        {"{{x}}", {"x"}},
        {"{{ name}}", {"name"}},
        {"{{ name }}", {}},
        {"{{name }}", {}},
        {"{{first name}}", {}},
        {"{{e-mail}}", {}},
        {"{{a}} {{a}} {{b}}", {"a", "b"}},
        {"{{tone :a}}", {"tone"}},
        {"no variables", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PromptFormModel::variableNamesOf(c.body), c.names) << c.body.toStdString();
    EXPECT_EQ(PromptFormModel::variableCountText(1), "1 variable");
    EXPECT_EQ(PromptFormModel::variableCountText(2), "2 variables");
}

TEST(PromptFormModel, TagEntryRules) {
    PromptFormModel model(NewPromptSeed::blank());
    model.setTagInput("Foo");
    EXPECT_EQ(model.tagInput, "Foo");
    // The comma at the end commits the entry: "Foo," adds "foo" and empties the field, where "Foo"
    // just stayed in it.
    model.setTagInput("Foo,");
    EXPECT_EQ(model.tags, QStringList{"foo"});
    EXPECT_EQ(model.tagInput, "");
    model.commitTag("#Research");
    // A "#" inside the entry is dropped as well as a leading one, so this gives "ab". Of the two
    // calls that follow, "###" comes out empty and "FOO" is already there as "foo", so neither
    // adds a tag.
    model.commitTag("a#b");
    model.commitTag("###");
    model.commitTag("FOO");
    EXPECT_EQ(model.tags, (QStringList{"foo", "research", "ab"}));
    EXPECT_EQ(model.tagInput, "");
    // Only a trailing comma commits; one in the middle stays in the tag.
    model.setTagInput("x,y");
    EXPECT_EQ(model.tagInput, "x,y");
    model.commitTag(model.tagInput);
    EXPECT_TRUE(model.tags.contains("x,y"));
    model.removeTag("foo");
    EXPECT_FALSE(model.tags.contains("foo"));
}

TEST(PromptFormModel, TagSuggestionsAreNormalisedCutToTenAndFiltered) {
    PromptFormModel model(NewPromptSeed::blank());
    EXPECT_TRUE(model.visibleTagSuggestions().isEmpty());
    model.tags = {"done"};
    // The first three entries all normalise to "research", "done" is already a tag, and the last
    // two come out empty, which leaves one suggestion.
    model.tagSuggestResult = TagSuggestResponse{
        QStringList{"Research", "#research", "research ", "done", "", "#"}, std::nullopt, std::nullopt};
    EXPECT_EQ(model.visibleTagSuggestions(), QStringList{"research"});

    // The first ten normalised entries all present: nothing shows, even with more beyond them.
    QStringList many;
    for (int i = 0; i < 10; ++i)
        many << QString("t%1").arg(i);
    model.tags = many;
    // The cut to ten comes before the present tags are taken out: t0 to t9 fill the ten places and
    // are then all hidden, and "new", the eleventh, does not move up.
    model.tagSuggestResult = TagSuggestResponse{many + QStringList{"new"}, std::nullopt, std::nullopt};
    EXPECT_TRUE(model.visibleTagSuggestions().isEmpty());

    // With t1 present, the other nine of the first ten are added, 1 + 9 = 10; "new" lies beyond
    // the cut here too.
    model.tags = {"t1"};
    model.addAllSuggestedTags();
    EXPECT_EQ(model.tags.size(), 10);
    EXPECT_FALSE(model.tags.contains("new"));
}

TEST(PromptFormModel, EnrichAnswerMerging) {
    PromptFormModel model(NewPromptSeed::blank());
    model.title = "Same";
    model.tags = {"work"};
    EnrichResponse answer;
    // Once trimmed this equals the present title, so it is no change and the note does not name
    // the title. The blank description below is passed over in the same way.
    answer.improvedTitle = "  Same\t";
    answer.improvedDescription = "   ";
    // The two forms of "work" fold into the tag already present, "#new" and "NEW" give a single
    // "new", and "###" comes out empty.
    answer.tags = QStringList{"Work", " #Work ", "#new", "NEW", "###"};
    answer.improvedPromptText = "never applied";
    answer.suggestedOutputType = "json";
    model.promptBody = "body";
    model.applyEnrich(answer);
    EXPECT_EQ(model.title, "Same");
    EXPECT_EQ(model.tags, (QStringList{"work", "new"}));
    EXPECT_EQ(model.promptBody, "body");
    EXPECT_EQ(model.outputType, OutputType::json);
    EXPECT_FALSE(model.showAdvanced);
    EXPECT_EQ(model.metaFillNote, "Updated: tags, output type");

    // Nothing new: the note says so; the type changes only from markdown.
    model.applyEnrich(answer);
    // The first call already added "new" and moved the type from markdown to json, so the same
    // answer finds nothing left to change.
    EXPECT_EQ(model.metaFillNote, "No metadata changes suggested.");
    PromptFormModel text(NewPromptSeed::blank());
    text.outputType = OutputType::text;
    EnrichResponse typeOnly;
    typeOnly.suggestedOutputType = "json";
    text.applyEnrich(typeOnly);
    EXPECT_EQ(text.outputType, OutputType::text);
    PromptFormModel capitalised(NewPromptSeed::blank());
    // The type's name is matched with its case: "JSON" is not recognised, so the type stays
    // markdown although it could have changed.
    typeOnly.suggestedOutputType = "JSON";
    capitalised.applyEnrich(typeOnly);
    EXPECT_EQ(capitalised.outputType, OutputType::markdown);

    PromptFormModel described(NewPromptSeed::blank());
    EnrichResponse all;
    all.improvedTitle = "New title";
    all.improvedDescription = " A summary ";
    // A suggested description is trimmed and opens the advanced section, which the tags and output
    // type above left closed.
    described.applyEnrich(all);
    EXPECT_EQ(described.description, "A summary");
    EXPECT_TRUE(described.showAdvanced);
    EXPECT_EQ(described.metaFillNote, "Updated: title, description");
}

// The hint depends on whether the body still equals suggestSourceText, not on whether it was ever
// edited, so typing "v1" back makes the suggestion current again.
TEST(PromptFormModel, SuggestionApplyAndOutdatedHint) {
    PromptFormModel model(NewPromptSeed::blank());
    model.promptBody = "v1";
    model.suggestResult = core::SuggestImprovementsResult{};
    model.suggestSourceText = "v1";
    EXPECT_FALSE(model.suggestionOutdated());
    model.promptBody = "v2";
    EXPECT_TRUE(model.suggestionOutdated());
    model.promptBody = "v1";
    EXPECT_FALSE(model.suggestionOutdated());
    model.applySuggestion("better");
    EXPECT_EQ(model.promptBody, "better");
    // The body is now "better" and no longer "v1", yet applying a suggestion must not make it look
    // outdated.
    EXPECT_FALSE(model.suggestionOutdated());
    model.suggestError = "x";
    // Dismissing clears the answer and the error together, so neither is left showing without the
    // other.
    model.dismissSuggestions();
    EXPECT_FALSE(model.suggestResult);
    EXPECT_FALSE(model.suggestError);
}

// A stored JSON string is shown without its quotes; objects and arrays are indented by four
// spaces, with keys in sorted order. Anything else appears as stored, including "1, 2", which is
// not one JSON value.
TEST(PromptFormModel, EditableOutputText) {
    struct Case {
        std::optional<QString> stored;
        QString expected;
    };
    const Case cases[] = {
        {std::nullopt, ""},
        {QString(""), ""},
        {QString("\"Hello\""), "Hello"},
        {QString(R"({"b":1,"a":2})"), "{\n    \"a\": 2,\n    \"b\": 1\n}"},
        {QString("[1]"), "[\n    1\n]"},
        {QString("42"), "42"},
        {QString("true"), "true"},
        {QString("not json at all"), "not json at all"},
        {QString("1, 2"), "1, 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PromptFormModel::editableOutputText(c.stored), c.expected)
            << c.stored.value_or("<none>").toStdString();
}

TEST(PromptFormModel, InitialisersAndAdvancedSection) {
    PromptFormModel blank(NewPromptSeed::blank());
    EXPECT_EQ(blank.heading(), "New Prompt");
    EXPECT_FALSE(blank.showAdvanced);
    EXPECT_FALSE(blank.hasAdvancedValues());
    EXPECT_EQ(blank.outputType, OutputType::markdown);

    // For a new prompt the section opens when the seed brings a value for it; the blank seed above
    // leaves it closed.
    NewPromptSeed seed;
    seed.description = "d";
    EXPECT_TRUE(PromptFormModel(seed).showAdvanced);

    // The nsfw mark alone is enough, with no text in any advanced field, both to open the section
    // and to count as a value in it.
    PromptFormModel sensitive(cachedPrompt([](auto& a) { a.nsfw = true; }));
    EXPECT_EQ(sensitive.heading(), "Edit Prompt");
    EXPECT_TRUE(sensitive.showAdvanced);
    EXPECT_TRUE(sensitive.hasAdvancedValues());

    PromptFormModel spaces(cachedPrompt([](auto& a) { a.model = "   "; }));
    EXPECT_TRUE(spaces.showAdvanced);         // opening does not trim
    EXPECT_FALSE(spaces.hasAdvancedValues()); // the dot does

    PromptFormModel plain(cachedPrompt());
    EXPECT_FALSE(plain.showAdvanced);
    EXPECT_EQ(plain.initialOutputText(), "");

    // A template with an unknown output type and no prompt or tags still gives a usable seed: the
    // type falls back to markdown and the rest is empty.
    core::Template bare;
    bare.title = "T";
    bare.outputType = "nonsense";
    const NewPromptSeed fromTemplate = NewPromptSeed::fromTemplate(bare);
    EXPECT_EQ(fromTemplate.outputType, OutputType::markdown);
    EXPECT_EQ(fromTemplate.prompt, "");
    EXPECT_TRUE(fromTemplate.tags.isEmpty());
}

TEST(PromptFormModel, GenerationIsOfferedForTextLikeTypesWithAKey) {
    PromptFormModel model(NewPromptSeed::blank());
    model.promptBody = "body";
    // Going through allCases() covers types added later too: one not named in textLike is expected
    // to be refused, so offering generation for it fails here until this list is changed as well.
    for (const OutputType type : core::OutputTypes::allCases()) {
        model.outputType = type;
        const bool textLike = type == OutputType::text || type == OutputType::markdown ||
                              type == OutputType::json || type == OutputType::code;
        EXPECT_EQ(model.canGenerate(true), textLike);
        EXPECT_FALSE(model.canGenerate(false));
    }
    // The loop ends on whichever type comes last, so one that allows generation is set again;
    // otherwise the refusal below could come from the type and not from the blank body.
    model.outputType = OutputType::text;
    model.promptBody = " \t";
    EXPECT_FALSE(model.canGenerate(true));
    model.promptBody = "\n";
    EXPECT_TRUE(model.canGenerate(true));
}

// Here the prompt text is trimmed, unlike in createPayload(), and a sample of 5000 characters is
// sent as 3000.
TEST(PromptFormModel, TagSuggestBodyCutsTheSampleTo3000Characters) {
    PromptFormModel model(NewPromptSeed::blank());
    model.promptBody = "  body\t";
    model.outputText = QString(5000, 'x');
    const QJsonObject body = model.tagSuggestBody();
    EXPECT_EQ(body.value("promptText").toString(), "body");
    EXPECT_EQ(body.value("outputType").toString(), "markdown");
    EXPECT_EQ(body.value("outputText").toString().size(), 3000);
}

} // namespace
} // namespace cadrel::test
