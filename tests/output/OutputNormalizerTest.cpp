/*
 * Pins how stored output text turns into typed values that can be shown, and whether there is
 * anything to show. The early tests decode raw JSON with one helper, hand it to the normalizer and
 * compare the result with plain values. The later ones hold the shortcuts (the cached read, the
 * direct reading of stored strings and link arrays, the compact link list) against the full parser
 * or a plain list, so a shortcut that reads differently fails here.
 */
#include "core/output/OutputNormalizer.h"
#include "core/output/JsonFragments.h"
#include "core/output/LinkList.h"
#include "core/output/NormalizedOutput.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

using namespace cadrel::core;
namespace ON = cadrel::core::OutputNormalizer;

namespace {

ON::Value json(const char* text) {
    return JsonFragments::parse(QByteArray(text));
}

QStringList urlsOf(const QList<ON::LinkItem>& items) {
    QStringList urls;
    for (const auto& item : items)
        urls.append(item.url);
    return urls;
}

ON::LinkItem linkTo(const char* url) {
    ON::LinkItem item;
    item.url = QString::fromUtf8(url);
    return item;
}

} // namespace

TEST(OutputNormalizer, StoredTextDecodesWithFragmentsAndNullAsAbsent) {
    EXPECT_FALSE(ON::jsonObject(std::nullopt));
    EXPECT_FALSE(ON::jsonObject(QString()));
    EXPECT_FALSE(ON::jsonObject(QStringLiteral("null")));
    EXPECT_FALSE(ON::jsonObject(QStringLiteral("   ")));
    EXPECT_FALSE(ON::jsonObject(QStringLiteral("{")));
    EXPECT_FALSE(ON::jsonObject(QStringLiteral("1, 2")));
    // The bare text null counts as absent, but a space before it is enough to have it parsed: the
    // optional is then set and holds a JSON null.
    const ON::Value spacedNull = ON::jsonObject(QStringLiteral(" null"));
    ASSERT_TRUE(spacedNull);
    EXPECT_TRUE(spacedNull->isNull());
    EXPECT_EQ(ON::jsonObject(QStringLiteral("42")), QJsonValue(42));
    EXPECT_EQ(ON::jsonObject(QStringLiteral("\"hi\"")), QJsonValue(QStringLiteral("hi")));
}

TEST(OutputNormalizer, UrlNormalisation) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"docs.a.test/guide?x=1", "https://docs.a.test/guide?x=1"},
        {"localhost:3000", "localhost:3000"},
        {"HTTP://X.Y", "HTTP://X.Y"},
        {"WWW.A.TEST", "https://WWW.A.TEST"},
        {"  b.test  ", "https://b.test"},
        {"caf\u00e9.test/x", "https://caf\u00e9.test/x"},
        {"a phrase with spaces", "a phrase with spaces"},
        {"ftp://c", "ftp://c"},
        {"\t", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ON::normalizedURL(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(OutputNormalizer, LinksInEveryForm) {
    const struct {
        const char* value;
        // Expected addresses in reading order, with nested "links" lists flattened and duplicates
        // kept. In an object a "links" list wins over "url", and a "url" that is not a string
        // gives way to "href". An array directly inside an array adds nothing, unlike an object
        // holding one under "links".
        QStringList urls;
    } cases[] = {
        {"\"a.test, https://b.test/x\\n\\n  ftp://c\"", {"https://a.test", "https://b.test/x", "ftp://c"}},
        {"\"https://a.test/x,y\"", {"https://a.test/x", "y"}},
        {"\"a.test\\r\\nb.test\\u2028c.test\"", {"https://a.test", "https://b.test", "https://c.test"}},
        {R"([{"url": 5, "href": "h.test"}])", {"https://h.test"}},
        {R"([{"links": ["a.test", {"links": ["b.test"]}]}, "c.test"])",
         {"https://a.test", "https://b.test", "https://c.test"}},
        {R"([{"title": "no address"}, 3, null, ["x.test"], " "])", {}},
        {R"({"title": "no address"})", {}},
        {R"({"links": ["a.test"], "url": "ignored.test"})", {"https://a.test"}},
        {R"(["a.test", "a.test"])", {"https://a.test", "https://a.test"}},
        {"7", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(urlsOf(ON::links(json(c.value))), c.urls) << c.value;
    EXPECT_TRUE(ON::links(std::nullopt).isEmpty());
}

TEST(OutputNormalizer, EmptyLinkFieldsAreAbsentInArraysButKeptForASingleObject) {
    const auto inArray = ON::links(json(R"([{"url": "x.test", "title": "", "description": "d"}])"));
    ASSERT_EQ(inArray.size(), 1);
    EXPECT_FALSE(inArray[0].title);
    EXPECT_EQ(inArray[0].description, QStringLiteral("d"));
    const auto single = ON::links(json(R"({"url": "x.test", "title": ""})"));
    ASSERT_EQ(single.size(), 1);
    // A missing title would not equal a string, so this proves that the optional is set, here to
    // an empty text.
    EXPECT_EQ(single[0].title, QString(""));
    EXPECT_EQ(single[0].url, QStringLiteral("https://x.test"));
}

TEST(OutputNormalizer, FaviconAddressAndDisplayPath) {
    ON::LinkItem link = linkTo("https://www.a.test/p");
    EXPECT_EQ(link.faviconServiceURL(),
              QStringLiteral("https://www.google.com/s2/favicons?domain=www.a.test&sz=32"));
    // Only a web link with a host is asked about: no other text reaches the favicon service.
    for (const char* other : {"not a url", "file:///etc/passwd", "javascript:alert(1)", "smb://host/share",
                              "mailto:a@b.test", "cadrel://reset?token=abc", "http:///nohost"}) {
        link.url = QString::fromUtf8(other);
        EXPECT_EQ(link.faviconServiceURL(), std::nullopt) << other;
    }
    const struct {
        const char* url;
        // No value means there is no path to show: an empty one, a lone slash, or text that is not
        // an address. A real path is percent-decoded, so /a%20b reads as "/a b".
        std::optional<QString> path;
    } paths[] = {
        {"https://a.test", std::nullopt},
        {"https://a.test/", std::nullopt},
        {"https://a.test/docs/x", QStringLiteral("/docs/x")},
        {"https://a.test/a%20b", QStringLiteral("/a b")},
        {"not a url", std::nullopt},
    };
    for (const auto& c : paths)
        EXPECT_EQ(linkTo(c.url).displayPath(), c.path) << c.url;
}

TEST(OutputNormalizer, Images) {
    using Items = QList<ON::ImageItem>;
    const struct {
        const char* value;
        // A JSON string is one address here even with a line break in it, where links would split
        // it. The address is trimmed and a blank one drops the item, but the caption keeps its
        // spaces: " u " with " c " becomes "u" with " c ".
        Items items;
    } cases[] = {
        {"\"https://a.test/i.png\"", {{"https://a.test/i.png", ""}}},
        {"\"a\\nb\"", {{"a\nb", ""}}},
        {R"({"url": "  ", "caption": "c"})", {}},
        {R"([{"url": "u", "caption": 5}])", {{"u", ""}}},
        {R"([{"url": " u ", "caption": " c "}, "v", "v"])", {{"u", " c "}, {"v", ""}, {"v", ""}}},
        {R"([{"src": "u"}])", {}},
        {"7", {}},
        {"null", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ON::images(json(c.value)), c.items) << c.value;
}

TEST(OutputNormalizer, GrokImagineItems) {
    using Items = QList<ON::GrokImagineItem>;
    // Stricter than images: the value has to be an array and its items objects, so a bare address
    // inside an array and a single object outside one both give nothing.
    EXPECT_EQ(ON::grokImagineItems(json(R"(["https://x.test/post/1"])")), Items{});
    EXPECT_EQ(ON::grokImagineItems(json(R"({"url": "u"})")), Items{});
    // The extra parentheses keep the macro from taking the commas within the braces as breaks
    // between its arguments.
    EXPECT_EQ(ON::grokImagineItems(json(R"([{"url": " u "}])")), (Items{{"u", ""}}));
    EXPECT_EQ(ON::grokImagineItems(json(R"([{"url": "u", "caption": "c"}, {"url": ""}])")),
              (Items{{"u", "c"}}));
}

TEST(OutputNormalizer, CodePairs) {
    EXPECT_EQ(ON::code(json(R"({"code": "x"})")), (ON::CodeSample{"plaintext", "x"}));
    // The default language fills in for a missing one, not for one given as empty.
    EXPECT_EQ(ON::code(json(R"({"language": "", "code": "x"})")), (ON::CodeSample{"", "x"}));
    EXPECT_EQ(ON::code(json("12")), (ON::CodeSample{"plaintext", ""}));
    EXPECT_EQ(ON::code(json("\"print(1)\"")), (ON::CodeSample{"plaintext", "print(1)"}));
    EXPECT_EQ(ON::code(std::nullopt), (ON::CodeSample{"plaintext", ""}));
}

TEST(OutputNormalizer, PrettyJsonSortsKeysAndWritesFragments) {
    EXPECT_EQ(ON::prettyJSON(json("\"not json\"")), QStringLiteral("not json"));
    // The value is a JSON string whose text is JSON itself, so it is parsed a second time and then
    // printed with sorted keys and two-space indents. Text that does not parse, as above, is shown
    // as it is without quotes.
    EXPECT_EQ(ON::prettyJSON(json(R"("{\"b\": 1, \"a\": [true, {}]}")")),
              QStringLiteral("{\n  \"a\": [\n    true,\n    {}\n  ],\n  \"b\": 1\n}"));
    EXPECT_EQ(ON::prettyJSON(std::nullopt), QString());
    EXPECT_EQ(ON::prettyJSON(json("{}")), QStringLiteral("{}"));
    EXPECT_EQ(ON::prettyJSON(json("[]")), QStringLiteral("[]"));
    EXPECT_EQ(ON::prettyJSON(json("42")), QStringLiteral("42"));
    EXPECT_EQ(ON::prettyJSON(json("\"42\"")), QStringLiteral("42"));
    EXPECT_EQ(ON::prettyJSON(json("null")), QStringLiteral("null"));
}

TEST(OutputNormalizer, MixedBlocks) {
    using Kind = ON::MixedBlock::Kind;
    EXPECT_EQ(ON::mixedBlocks(json(R"([{"type": "text", "content": " "}])")).size(), 1);
    EXPECT_TRUE(ON::mixedBlocks(json(R"([{"type": "code", "content": "  "}])")).isEmpty());
    EXPECT_TRUE(ON::mixedBlocks(json(R"([{"type": "Text", "content": "x"}])")).isEmpty());
    EXPECT_TRUE(ON::mixedBlocks(json(R"({"type": "text", "content": "x"})")).isEmpty());
    EXPECT_TRUE(
        ON::mixedBlocks(json(R"([{"type": "mixed", "content": "x"}, {"content": "x"}, "text"])")).isEmpty());
    // The j in the raw string's delimiter is needed because the code holds )" itself, which would
    // end a plain R"( literal early.
    const auto code =
        ON::mixedBlocks(json(R"j([{"type": "code", "language": "py", "content": "print(1)"}])j"));
    ASSERT_EQ(code.size(), 1);
    EXPECT_EQ(code[0].kind, Kind::code);
    EXPECT_EQ(code[0].language, QStringLiteral("py"));
    EXPECT_TRUE(code[0].id().startsWith(QStringLiteral("c-py-")));

    const auto all = ON::mixedBlocks(json(R"([
        {"type": "markdown", "content": "# x"},
        {"type": "json", "content": {"b": 1, "a": 2}},
        {"type": "json", "content": "{}"},
        {"type": "image", "content": ["i.png"]},
        {"type": "links", "content": ["u1", "u2"]},
        {"type": "grokimagine", "content": [{"url": "g"}]},
        {"type": "links", "content": []}
    ])"));
    // Seven blocks go in and six come out: the links block with an empty list is dropped. The
    // others keep their order, which the indexes below rely on.
    ASSERT_EQ(all.size(), 6);
    EXPECT_EQ(all[0].kind, Kind::markdown);
    EXPECT_EQ(all[1].text, QStringLiteral("{\n  \"a\": 2,\n  \"b\": 1\n}"));
    EXPECT_EQ(all[2].text, QStringLiteral("{}")); // the "{}" test is not applied to blocks
    EXPECT_EQ(all[3].id(), QStringLiteral("i-i.png"));
    EXPECT_EQ(all[4].id(), QStringLiteral("l-u1u2"));
    EXPECT_EQ(all[5].id(), QStringLiteral("g-g"));
    EXPECT_TRUE(all[0].id().startsWith(QStringLiteral("m-")));
    // The id follows the printed text, and sorting the keys makes both key orders print alike, so
    // an object stored as b, a and one stored as a, b share an id.
    EXPECT_EQ(all[1].id(),
              ON::mixedBlocks(json(R"([{"type": "json", "content": {"a": 2, "b": 1}}])"))[0].id());
}

TEST(OutputNormalizer, HasContentTable) {
    using cadrel::core::OutputType;
    // Line breaks alone count as text content, but a space and a tab do not. For JSON an empty
    // object or array counts as nothing, even wrapped in a string, while 0 is a value.
    const struct {
        OutputType type;
        const char* value; // nullptr: no value
        bool expected;
    } cases[] = {
        {OutputType::text, "3", false},
        {OutputType::text, "\"\\n\\n\"", true},
        {OutputType::text, "\" \\t\"", false},
        {OutputType::markdown, "\"# x\"", true},
        {OutputType::json, nullptr, false},
        {OutputType::json, "{}", false},
        {OutputType::json, "[]", false},
        {OutputType::json, "\"[]\"", false},
        {OutputType::json, "{\"a\": 1}", true},
        {OutputType::json, "0", true},
        {OutputType::code, R"({"language": "py"})", false},
        {OutputType::code, R"({"code": "x"})", true},
        {OutputType::image, "\"u\"", true},
        {OutputType::image, "[]", false},
        {OutputType::links, "\"a.test\"", true},
        {OutputType::grokimagine, "\"u\"", false},
        {OutputType::mixed, R"([{"type": "mixed"}])", false},
        {OutputType::mixed, R"([{"type": "text", "content": "x"}])", true},
    };
    for (const auto& c : cases) {
        const ON::Value value = c.value ? json(c.value) : ON::Value();
        EXPECT_EQ(ON::hasContent(c.type, value), c.expected)
            << OutputTypes::rawValue(c.type).toStdString() << " " << (c.value ? c.value : "(none)");
        EXPECT_EQ(NormalizedOutput::read(c.type, value).hasContent, c.expected);
    }
}

TEST(NormalizedOutput, CachedReadIsSharedPerTypeAndText) {
    const QString stored = QStringLiteral("[\"a.test\"]");
    const auto first = NormalizedOutput::cached(OutputType::links, stored);
    // Holding first keeps its object alive, so an equal address means a shared result and not
    // memory used again.
    EXPECT_EQ(first.get(), NormalizedOutput::cached(OutputType::links, stored).get());
    EXPECT_NE(first.get(), NormalizedOutput::cached(OutputType::image, stored).get());
    EXPECT_EQ(first->links.size(), 1);
    EXPECT_FALSE(NormalizedOutput::cached(OutputType::text, std::nullopt)->hasContent);
    // An absent text and the stored text "-" need separate entries. Both temporaries live until
    // the comparison is done, so the addresses are of two objects that exist at once.
    EXPECT_NE(NormalizedOutput::cached(OutputType::text, std::nullopt).get(),
              NormalizedOutput::cached(OutputType::text, QStringLiteral("-")).get());
}

// A stored text or markdown reads the same whether its string is decoded straight from the stored
// text or, for anything that shortcut leaves alone, through the full parser.
TEST(NormalizedOutput, StoredStringsReadAsTheFullParserReadsThem) {
    // UTF-16 literals can carry half a surrogate pair, which UTF-8 cannot. The table also holds
    // broken escapes, missing or extra quotes and values that are no strings.
    const char16_t* cases[] = {
        u"\"plain\"",
        u"  \"spaced\" \r\n",
        u"\"\"",
        u"\" \\t \"",
        u"\"q\\\" b\\\\ s\\/ \\b\\f\\n\\r\\t\"",
        u"\"\\u00e9\\u00E9 \\u0000 \\u001b[1m \\uFFFF\"",
        u"\"caf\u00e9 \U0001F600\"",
        u"\"\\ud83d\\ude00 escaped pair\"",
        u"\"\\ud83d lone escaped\"",
        u"\"\xD83D lone raw\"",
        u"\"\xDE00 lone raw low\"",
        u"\"raw\nbreak\"",
        u"\"tab\tinside\"",
        u"\"bad \\x escape\"",
        u"\"short \\u12\"",
        u"\"not hex \\u12G4\"",
        u"\"signed \\u+123\"",
        u"\"unterminated",
        u"\"trailing\\\"",
        u"\"a\" \"b\"",
        u"\"a\"x",
        u"\"inner \" quote\"",
        u"\"",
        u"{\"text\": \"x\"}",
        u"42",
        u"null",
        u"",
    };
    for (const char16_t* c : cases) {
        const QString stored = QString::fromUtf16(c);
        for (const OutputType type : {OutputType::markdown, OutputType::text}) {
            const NormalizedOutput full = NormalizedOutput::read(type, ON::jsonObject(stored));
            const auto read = NormalizedOutput::readStored(type, stored);
            EXPECT_EQ(read->text, full.text) << stored.toStdString();
            EXPECT_EQ(read->hasContent, full.hasContent) << stored.toStdString();
        }
    }
}

// The compact list gives back every link as it was given, addresses and the fields beside them.
TEST(LinkList, KeepsEachLinkWhole) {
    ON::LinkItem titled = linkTo("https://b.test/x");
    titled.title = QStringLiteral("B");
    // Set but null, which differs from a favicon that is absent; the list has to keep the two
    // apart.
    titled.favicon = QString();
    const QList<ON::LinkItem> items{
        linkTo("https://a.test"),
        titled,
        linkTo(""),
        linkTo("https://caf\u00e9.test/\U0001F600"),
        ON::LinkItem{QStringLiteral("https://x.test/") + QChar(0xD800), {}, {}, {}, {}},
        linkTo("https://c.test")};
    const LinkList list(items);
    ASSERT_EQ(list.size(), items.size());
    EXPECT_EQ(list.toList(), items);
    for (qsizetype i = 0; i < items.size(); ++i)
        EXPECT_EQ(list.url(i), items.at(i).url) << i;
    EXPECT_TRUE(LinkList().isEmpty());
    EXPECT_FALSE(list == LinkList(items.mid(1)));

    // Places in a shared text and addresses of its own, side by side; equal to the same links kept
    // otherwise.
    LinkList placed(QStringLiteral("[\"https://a.test\", \"https://c.test\"]"));
    placed.appendSlice(2, 14);
    placed.append(QStringView(u"https://b.test"));
    placed.appendSlice(20, 14);
    const QList<ON::LinkItem> expected{linkTo("https://a.test"), linkTo("https://b.test"),
                                       linkTo("https://c.test")};
    EXPECT_EQ(placed.toList(), expected);
    EXPECT_TRUE(placed == LinkList(expected));
    EXPECT_FALSE(placed ==
                 LinkList({linkTo("https://a.test"), linkTo("https://b.test"), linkTo("https://d.test")}));
}

// A stored array of addresses is read straight into the list; it reads as the full parser reads it,
// and anything else is left to that parser.
TEST(NormalizedOutput, StoredLinksReadAsTheFullParserReadsThem) {
    const char* cases[] = {
        "[\"https://a.test\", \"b.test/p?q=1\", \"  www.c.test  \"]",
        " [ \"a.test\" ,\"\", \"  \" ] ",
        "[]",
        "[ ]",
        "[\"a\\u002etest\", \"x\\/y.test\"]",
        "[\"a.test\", {\"url\": \"b.test\", \"title\": \"B\"}]",
        "[\"a.test\", [\"b.test\"]]",
        "[\"a.test\", 3]",
        "[\"a.test\",]",
        "[\"a.test\" \"b.test\"]",
        "[\"a.test\"] x",
        "[\"a.test\"",
        "\"a.test, b.test\"",
        "{\"links\": [\"a.test\"]}",
    };
    for (const char* c : cases) {
        const QString stored = QString::fromUtf8(c);
        const NormalizedOutput full = NormalizedOutput::read(OutputType::links, ON::jsonObject(stored));
        const auto read = NormalizedOutput::readStored(OutputType::links, stored);
        EXPECT_EQ(read->links.toList(), full.links.toList()) << c;
        // Comparing the compact lists as well checks their own equality, whatever form each read
        // left its addresses in.
        EXPECT_TRUE(read->links == full.links) << c;
        EXPECT_EQ(read->hasContent, full.hasContent) << c;
    }
}
