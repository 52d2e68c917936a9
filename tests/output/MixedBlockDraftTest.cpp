/*
 * Covers the editable form of a mixed output and the helpers around it. Stored JSON is loaded into
 * drafts, the list helpers edit them, and writing turns them back into compact JSON, dropping what
 * is blank. The round trip is not lossless: addresses gain a scheme, and titles and some captions
 * are lost. The remaining tests fix the text trimming, the rules for which addresses parse, load
 * or open, and the conversion of inline Markdown to HTML.
 */
#include "core/output/MixedBlockDraft.h"
#include "core/output/InlineMarkdown.h"
#include "core/output/JsonFragments.h"
#include "core/output/MixedBlockList.h"
#include "core/output/OutputText.h"
#include "core/output/OutputUrl.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace cadrel::core;
using BlockType = cadrel::core::MixedBlockDraft::BlockType;

namespace {

MixedBlockDraft draft(BlockType type, const QString& text,
                      const QString& language = QStringLiteral("plaintext")) {
    MixedBlockDraft d;
    d.type = type;
    d.text = text;
    d.language = language;
    return d;
}

QString written(const QList<MixedBlockDraft>& drafts) {
    return JsonFragments::writeCompact(MixedBlockDraft::jsonBlocks(drafts));
}

// The parse result goes in as an optional, so a literal that fails to parse reaches drafts() as an
// empty one and not as a crash.
QList<MixedBlockDraft> load(const char* json) {
    return MixedBlockDraft::drafts(JsonFragments::parse(QByteArray(json)));
}

} // namespace

// Text, Markdown and code keep their content untouched, while the language is trimmed and falls
// back to plaintext when blank. JSON that does not parse is stored as the string it is. Links
// become one object per nonblank trimmed line, and a block whose content is blank is left out even
// if it has a language.
TEST(MixedBlockDraft, WriterPerType) {
    const struct {
        MixedBlockDraft draft;
        const char* json;
    } cases[] = {
        {draft(BlockType::text, " word "), R"([{"content":" word ","type":"text"}])"},
        {draft(BlockType::markdown, "# x"), R"([{"content":"# x","type":"markdown"}])"},
        {draft(BlockType::code, "x", " py\t"), R"([{"content":"x","language":"py","type":"code"}])"},
        {draft(BlockType::code, "x", "  "), R"([{"content":"x","language":"plaintext","type":"code"}])"},
        {draft(BlockType::json, "{not json"), R"([{"content":"{not json","type":"json"}])"},
        {draft(BlockType::links, "https://a.test\n\n  https://b.test  \n"),
         R"([{"content":[{"url":"https://a.test"},{"url":"https://b.test"}],"type":"links"}])"},
        {draft(BlockType::grokimagine, "g1\r\ng2"),
         R"([{"content":[{"url":"g1"},{"url":"g2"}],"type":"grokimagine"}])"},
        {draft(BlockType::text, " \n\t\u2028"), "[]"},
        {draft(BlockType::code, "\n  ", "py"), "[]"},
        {draft(BlockType::links, " \n \n"), "[]"},
    };
    // Keys appear in alphabetical order because Qt's JSON objects keep them sorted, which is what
    // lets whole strings be compared.
    for (const auto& c : cases)
        EXPECT_EQ(written({c.draft}), QString::fromUtf8(c.json)) << c.draft.text.toStdString();
}

TEST(MixedBlockDraft, ImageBlocksKeepOnlyImagesWithAnAddress) {
    MixedBlockDraft images = draft(BlockType::image, QString());
    // The address is trimmed but the caption is not, so " c " keeps its spaces. The middle image
    // has a blank address and goes, caption and all.
    images.images = {ImageDraft{QUuid::createUuid(), QStringLiteral("  u1 "), QString()},
                     ImageDraft{QUuid::createUuid(), QStringLiteral(" \t"), QStringLiteral("lost caption")},
                     ImageDraft{QUuid::createUuid(), QStringLiteral("u2"), QStringLiteral(" c ")}};
    EXPECT_EQ(
        written({images}),
        QStringLiteral(
            R"([{"content":[{"caption":"","url":"u1"},{"caption":" c ","url":"u2"}],"type":"image"}])"));
    // Only the image without an address is left now; with nothing to write, the whole block
    // disappears instead of staying as an empty list.
    images.images.removeFirst();
    images.images.removeLast();
    EXPECT_EQ(written({images}), QStringLiteral("[]"));
}

TEST(MixedBlockDraft, LoaderPerType) {
    const auto drafts = load(R"([
        {"type": "json", "content": {"b": 1, "a": 2}},
        {"type": "json"},
        {"type": "json", "content": "{not json"},
        {"type": "code", "content": "x"},
        {"type": "code", "language": "", "content": "x"},
        {"type": "code", "language": 3, "content": "x"},
        {"type": "links", "content": ["a.test", {"url": "https://b.test", "title": "T"}]},
        {"type": "grokimagine", "content": [{"url": "g", "caption": "c"}]},
        {"type": "image", "content": [{"url": "u", "caption": "c"}, "v"]},
        {"type": "text"},
        "text", 4, {"type": "mixed"}, {"type": "Text", "content": "x"}, {"content": "x"}
    ])");
    // Ten objects carry a known type. The bare string, the number, the type mixed, the capitalised
    // Text and the object without a type are skipped, and the others keep their order.
    ASSERT_EQ(drafts.size(), 10);
    // Structured content is shown to the editor as indented text with sorted keys, so b, a becomes
    // a, b.
    EXPECT_EQ(drafts[0].text, QStringLiteral("{\n  \"a\": 2,\n  \"b\": 1\n}"));
    EXPECT_EQ(drafts[1].text, QString());
    EXPECT_EQ(drafts[2].text, QStringLiteral("{not json"));
    EXPECT_EQ(drafts[3].language, QStringLiteral("plaintext"));
    // A language stored as an empty string is kept, whereas a missing one, or one that is not a
    // string, becomes plaintext. The writer fills in plaintext for the empty one later.
    EXPECT_EQ(drafts[4].language, QString());
    EXPECT_EQ(drafts[5].language, QStringLiteral("plaintext"));
    // Both forms of entry, string and object, become one line each; the title has no place in the
    // text and is lost.
    EXPECT_EQ(drafts[6].text, QStringLiteral("https://a.test\nhttps://b.test"));
    EXPECT_EQ(drafts[7].text, QStringLiteral("g"));
    ASSERT_EQ(drafts[8].images.size(), 2);
    EXPECT_EQ(drafts[8].images[0].caption, QStringLiteral("c"));
    EXPECT_EQ(drafts[8].images[1].url, QStringLiteral("v"));
    // Image entries live in their own list, so the text field stays empty for this type.
    EXPECT_TRUE(drafts[8].text.isEmpty());
    EXPECT_EQ(drafts[9].type, BlockType::text);

    // The blocks must be an array at the top; a single block object on its own gives no drafts.
    EXPECT_TRUE(load(R"({"type": "text", "content": "x"})").isEmpty());
    EXPECT_TRUE(MixedBlockDraft::drafts(std::nullopt).isEmpty());
}

TEST(MixedBlockDraft, LoadAndSaveRoundTrip) {
    // The bare domain gains its scheme; titles and captions do not survive; empty blocks drop.
    const auto drafts = load(R"([{"type": "links", "content": ["a.test"]}, {"type": "text", "content": ""},
                                 {"type": "grokimagine", "content": [{"url": "g", "caption": "c"}]}])");
    EXPECT_EQ(
        written(drafts),
        QStringLiteral(
            R"([{"content":[{"url":"https://a.test"}],"type":"links"},{"content":[{"url":"g"}],"type":"grokimagine"}])"));
    const auto again = load(R"([{"type": "text", "content": "x"}])");
    const auto twice = load(R"([{"type": "text", "content": "x"}])");
    // Each load hands out fresh ids, and the id takes part in equality. Two drafts of the same
    // JSON therefore differ until one is given the other's id.
    EXPECT_NE(again[0].id, twice[0].id);
    MixedBlockDraft sameId = twice[0];
    sameId.id = again[0].id;
    EXPECT_EQ(sameId, again[0]);
}

TEST(MixedBlockDraft, NonEmptyLines) {
    // Each separator, from the carriage return pair to the Unicode ones, ends a line. The literal
    // is broken after \x0b and \x0c because the letters e and f that follow are hex digits and
    // would be read as part of the escape.
    EXPECT_EQ(MixedBlockDraft::nonEmptyLines(QStringLiteral("a\r\nb\u2028c\u2029d\x0b"
                                                            "e\x0c"
                                                            "f\u0085g\rh")),
              (QStringList{"a", "b", "c", "d", "e", "f", "g", "h"}));
    // The ideographic space counts as blank too, so a line holding only that is dropped.
    EXPECT_TRUE(MixedBlockDraft::nonEmptyLines(QStringLiteral(" \t\n\r\n \u3000")).isEmpty());
    // Repeated lines are kept, so the same link may appear twice.
    EXPECT_EQ(MixedBlockDraft::nonEmptyLines(QStringLiteral("x\nx")), (QStringList{"x", "x"}));
}

TEST(MixedBlockDraft, TypesAreExactRawValues) {
    EXPECT_EQ(MixedBlockDraft::typeFromRawValue(QStringLiteral("grokimagine")), BlockType::grokimagine);
    EXPECT_FALSE(MixedBlockDraft::typeFromRawValue(QStringLiteral("Code")));
    // Case matters, and mixed is not a block type, so a mixed output cannot be nested in another.
    EXPECT_FALSE(MixedBlockDraft::typeFromRawValue(QStringLiteral("mixed")));
    EXPECT_EQ(MixedBlockDraft::allTypes().size(), 7);
    EXPECT_EQ(MixedBlockDraft::glyph(BlockType::image), QStringLiteral("\U0001F5BC"));
}

TEST(MixedBlockList, EditsOfTheEditor) {
    QList<MixedBlockDraft> blocks;
    // A new block goes to the end of the list, with empty text and plaintext as its language
    // whatever its type.
    MixedBlockList::addBlock(blocks, BlockType::json);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].language, QStringLiteral("plaintext"));
    EXPECT_TRUE(blocks[0].text.isEmpty());
    MixedBlockList::addBlock(blocks, BlockType::text);
    MixedBlockList::addBlock(blocks, BlockType::code);
    // The id follows the block while its index changes, which is how the moves below are tracked.
    const QUuid second = blocks[1].id;
    // The list goes from json, text, code to text, json, code.
    MixedBlockList::moveBlock(blocks, 1, -1);
    EXPECT_EQ(blocks[0].id, second);
    // Moving the first block up or the last one down changes nothing, and neither does removing
    // index 5 of three blocks.
    MixedBlockList::moveBlock(blocks, 0, -1);
    MixedBlockList::moveBlock(blocks, 2, +1);
    EXPECT_EQ(blocks[0].id, second);
    EXPECT_EQ(MixedBlockList::indexOf(blocks, second), 0);
    MixedBlockList::removeBlock(blocks, 5);
    EXPECT_EQ(blocks.size(), 3);

    // The JSON block sits at index 1 after the moves above.
    const qsizetype json = 1;
    ASSERT_EQ(blocks[json].type, BlockType::json);
    const struct {
        const char* before;
        const char* after;
    } formats[] = {
        {R"({"b": 1, "a": 2})", "{\n  \"a\": 2,\n  \"b\": 1\n}"},
        {"42", "42"},
        {"{oops", "{oops"},
        {"  ", "  "},
    };
    // Formatting rewrites the text only when it parses. Broken or blank input stays exactly as
    // typed, so nothing is lost in the middle of an edit.
    for (const auto& f : formats) {
        blocks[json].text = QString::fromUtf8(f.before);
        MixedBlockList::formatJSON(blocks, json);
        EXPECT_EQ(blocks[json].text, QString::fromUtf8(f.after)) << f.before;
    }
    // The later blocks shift down after each removal, so index 0 is taken out three times to empty
    // the list.
    MixedBlockList::removeBlock(blocks, 0);
    MixedBlockList::removeBlock(blocks, 0);
    MixedBlockList::removeBlock(blocks, 0);
    EXPECT_TRUE(blocks.isEmpty());
}

TEST(OutputText, TheTwoTrims) {
    // The ideographic space and the Unicode line separator have to go along with the ASCII blanks
    // at either end.
    const QString text = QStringLiteral("\u3000\t x \n\u2028");
    EXPECT_EQ(OutputText::trimWhitespaceAndNewlines(text), QStringLiteral("x"));
    EXPECT_TRUE(OutputText::isBlank(QStringLiteral("\u00a0\r\n\u0085")));
    EXPECT_FALSE(OutputText::isBlank(QStringLiteral("\u200b"))); // a zero-width space is not a separator
}

TEST(OutputUrl, StrictParseAndWhatMayLeaveTheApplication) {
    // openable: what may reach the desktop opener.
    const struct {
        const char* text;
        bool parses, loadable, openable;
    } cases[] = {
        {"https://a.test/x.png", true, true, true},
        {"HTTP://A.test/x", true, true, true},
        {"http:///nohost", false, false, false},
        {"https://", false, false, false},
        {"a.test/x.png", false, false, false},
        {"/tmp/x.png", false, false, false},
        {"file:///etc/passwd", true, false, false},
        {"mailto:a@b.test", true, false, false},
        {"mailto:", true, false, false},
        {"javascript:alert(1)", true, false, false},
        {"vbscript:msgbox(1)", true, false, false},
        {"smb://host/share", true, false, false},
        {"ssh://host", true, false, false},
        {"ftp://host/file", true, false, false},
        {"vscode://file/etc/passwd", true, false, false},
        {"cadrel://reset?token=abc", true, false, false},
        {"data:text/html,<b>x</b>", false, false, false},
        {"not a url", false, false, false},
        {"", false, false, false},
    };
    // The three answers are checked separately because a text may parse and still be refused for
    // loading and opening, as mailto and ftp addresses are.
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(OutputUrl::parse(text).has_value(), c.parses) << c.text;
        EXPECT_EQ(OutputUrl::loadable(text).has_value(), c.loadable) << c.text;
        EXPECT_EQ(OutputUrl::openable(text).has_value(), c.openable) << c.text;
    }
}

// Markup in the source is escaped, so the tags in the result come from the converter. Code spans
// are not converted further: the asterisks inside one stay as written. A link becomes an anchor
// for the https address, while mailto, file, javascript and bare targets stay as literal text.
// Underscores and asterisks inside words are not emphasis.
TEST(InlineMarkdown, EscapesFirstThenConvertsOnlyInlineConstructs) {
    const struct {
        const char* markdown;
        const char* html;
    } cases[] = {
        {"**bold** and *em* and _em_", "<b>bold</b> and <i>em</i> and <i>em</i>"},
        {"<img src=\"file:///etc/passwd\">", "&lt;img src=&quot;file:///etc/passwd&quot;&gt;"},
        {"`**not bold** <b>`", "<code>**not bold** &lt;b&gt;</code>"},
        {"[site](https://a.test/?x=1&y=2)", "<a href=\"https://a.test/?x=1&amp;y=2\">site</a>"},
        {"[local](file:///etc/passwd)", "[local](file:///etc/passwd)"},
        {"[js](javascript:alert(1))", "[js](javascript:alert(1))"},
        {"[mail](mailto:a@b.test)", "[mail](mailto:a@b.test)"},
        {"[rel](a.test)", "[rel](a.test)"},
        {"snake_case_name and 2*3*4", "snake_case_name and 2*3*4"},
        {"~~gone~~", "<s>gone</s>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InlineMarkdown::toHtml(QString::fromUtf8(c.markdown)), QString::fromUtf8(c.html))
            << c.markdown;
}
