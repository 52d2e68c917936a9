/*
 * Pins down the emoji catalogue behind the icon picker: its size and order, the exact code points
 * of its symbols, what a search finds, and how typed text becomes an icon. The functions are
 * static and work on one shared catalogue, so the tests need no fixture or store. Search results
 * are compared through shown(), which turns the categories left by a filter into one line of text
 * each.
 */
#include "app/sidebar/EmojiCatalog.h"

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

using app::EmojiCatalog;

// "Category: symbol symbol ..." per shown category.
QStringList shown(const QList<EmojiCatalog::Category>& categories) {
    QStringList lines;
    for (const auto& category : categories) {
        QStringList symbols;
        for (const auto& emoji : category.emojis)
            symbols.append(emoji.symbol);
        lines.append(category.name + ": " + symbols.join(u' '));
    }
    return lines;
}

TEST(EmojiCatalogTest, CatalogueHoldsEightCategories95EmojisAnd141Keywords) {
    const auto& catalog = EmojiCatalog::catalog();
    QStringList names;
    int emojis = 0;
    int keywords = 0;
    for (const auto& category : catalog) {
        names.append(category.name);
        emojis += category.emojis.size();
        for (const auto& emoji : category.emojis) {
            keywords += emoji.keywords.size();
            // The search finds " HEART \n" in any case, which works with keywords stored in lower
            // case as long as the query is lowered too.
            for (const QString& keyword : emoji.keywords)
                EXPECT_EQ(keyword, keyword.toLower());
        }
    }
    EXPECT_EQ(names,
              (QStringList{"Work", "Goals", "People", "Tech", "Communication", "Nature", "Food", "Symbols"}));
    EXPECT_EQ(emojis, 95);
    EXPECT_EQ(keywords, 141);
    // The same address twice: the catalogue is one shared object, so references into it may be
    // held, as the next test does.
    EXPECT_EQ(&catalog, &EmojiCatalog::catalog());
}

TEST(EmojiCatalogTest, SymbolsKeepVariationSelectorsAndJoiners) {
    const auto& people = EmojiCatalog::catalog().at(2).emojis;
    // A man, a zero width joiner and a laptop, which together draw as one picture. Losing the
    // joiner would leave two separate emoji.
    EXPECT_EQ(people.at(2).symbol.toUcs4(), (QList<uint>{0x1F468, 0x200D, 0x1F4BB}));
    EXPECT_EQ(people.at(6).symbol.toUcs4(), (QList<uint>{0x1F9D1, 0x200D, 0x1F52C}));
    const auto& work = EmojiCatalog::catalog().at(0).emojis;
    // U+FE0F asks for the colour form of the pencil, so it has to survive as part of the symbol.
    EXPECT_EQ(work.at(9).symbol.toUcs4(), (QList<uint>{0x270F, 0xFE0F}));
    EXPECT_EQ(work.at(0).symbol, QStringLiteral("📁"));
}

TEST(EmojiCatalogTest, Search) {
    struct Case {
        QString query;
        QStringList expected;
    };
    // A category without a match is left out. "work" finds one emoji and not the whole Work
    // category, so category names are not searched; nor are the symbols themselves, as 📁 shows.
    const QList<Case> cases{
        {" HEART \n", {"Symbols: ❤️ 💙 💚 💛 💜 🧡"}},
        {"ai", {"People: 🧠", "Tech: 🤖", "Communication: 📧 📬", "Nature: 🌈 ⛰"}},
        {"fire", {"Goals: 🔥", "Nature: 🔥"}},
        {"phone", {"Tech: 📱", "Communication: 📞 📣"}},
        {"work", {"Work: 💼"}},
        {"📁", {}},
        {"qzx", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(EmojiCatalog::filteredCategories(c.query)), c.expected) << c.query.toStdString();
}

TEST(EmojiCatalogTest, BlankQueryShowsEverything) {
    for (const QString& query : {QString(), QStringLiteral("  \n\t ")}) {
        const auto categories = EmojiCatalog::filteredCategories(query);
        int count = 0;
        for (const auto& category : categories)
            count += category.emojis.size();
        EXPECT_EQ(categories.size(), 8);
        EXPECT_EQ(count, 95);
    }
}

TEST(EmojiCatalogTest, CustomChoiceTakesTheFirstWholeCharacter) {
    // One visible character of two code points, a thumb and a skin tone, or four UTF-16 units.
    // Cutting by QChar or by code point would break it.
    const QString thumbsUpMedium = QString::fromUcs4(U"\U0001F44D\U0001F3FD");
    const QString family = QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467");
    struct Case {
        QString draft;
        std::optional<QString> choice;
    };
    // Blanks around the draft are dropped first, then one whole character is kept: "\t x" gives
    // "x", and a draft of blanks alone gives no choice.
    const QList<Case> cases{
        {"  " + thumbsUpMedium + "a  ", thumbsUpMedium},
        {family + "x", family},
        {"ab", QStringLiteral("a")},
        {"\t x", QStringLiteral("x")},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {QStringLiteral("❤️ love"), QStringLiteral("❤️")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EmojiCatalog::customChoice(c.draft), c.choice) << c.draft.toStdString();
}

TEST(EmojiCatalogTest, CurrentMatchesTheExactText) {
    EXPECT_TRUE(EmojiCatalog::isCurrent(QStringLiteral("🔥"), QStringLiteral("🔥")));
    // The two stars look alike but differ by a variation selector, and the comparison is by text,
    // not by appearance.
    EXPECT_FALSE(EmojiCatalog::isCurrent(QStringLiteral("⭐️"), QStringLiteral("⭐")));
    EXPECT_FALSE(EmojiCatalog::isCurrent(QStringLiteral("🔥"), std::nullopt));
}

} // namespace
} // namespace cadrel::test
