// The search index's lower-cased texts, kept as UTF-8 in one shared buffer: a byte search finds
// what a search of the lower-cased strings finds, for bodies read back from the store file too.
#include "app/common/PromptSearchIndex.h"
#include "app/common/ByteSearch.h"
#include "core/store/LibraryStore.h"
#include "tests/support/TemporaryStore.h"

#include <QCollator>
#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace cadrel::test {
namespace {

struct Texts {
    QString title;
    QString description;
    QString body;
};

// Case folding as the list has always done it (lower case, no locale), diacritics kept; texts whose
// lower case is longer or shorter in UTF-8 than the original; and fields that meet end to end.
const QList<Texts> kPrompts{
    {"Crème Brûlée", "A French dessert", "Whisk the CRÈME until it thickens."},
    {"STRASSE", "", "Die Straße ist lang."},
    {"İstanbul trip", "Plans for ÀÉÎÕÜ", "Ⱥ is a letter whose lower case is longer in UTF-8."},
    {"ΟΔΥΣΣΕΥΣ", "Greek", "ΣΊΣΥΦΟΣ and the stone"},
    {"abc", "def", "ghi"},
    {"plain ascii", "", "Mostly Plain ASCII text with {{name}} in it"},
};

const QStringList kQueries{"crème",   "CRÈME", "creme",       "brûlée",   "whisk the",  "straße",
                           "STRASSE", "ss",    "istanbul",    "i̇stanbul", "stanbul",    "àéîõü",
                           "ⱥ is",    "Ⱥ",     "οδυσσευς",    "σίσυφος",  "cd",         "fg",
                           "c",       "de",    "plain ascii", "{{name}}", "ASCII TEXT", "nowhere"};

bool literalMatch(const Texts& p, const QString& query) {
    const QString q = query.toLower();
    return p.title.toLower().contains(q) || p.description.toLower().contains(q) ||
           p.body.toLower().contains(q);
}

void expectSameMatches(app::PromptSearchIndex& index, const QList<core::CachedPromptPtr>& prompts) {
    ASSERT_EQ(prompts.size(), kPrompts.size());
    for (const core::CachedPromptPtr& p : prompts) {
        const Texts& texts = kPrompts.at(p->id() - 1);
        const app::PromptSearchIndex::Entry& entry = index.entry(*p);
        for (const QString& query : kQueries) {
            EXPECT_EQ(app::PromptSearchIndex::containsLowered(entry, query.toLower().toUtf8()),
                      literalMatch(texts, query))
                << "prompt " << p->id() << " query " << query.toStdString();
        }
    }
}

core::CachedPromptPtr cachedPrompt(qint64 id, const Texts& texts) {
    core::CachedPrompt::Attributes a;
    a.id = id;
    a.title = texts.title;
    if (!texts.description.isEmpty())
        a.promptDescription = texts.description;
    a.promptText = texts.body;
    a.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
    return std::make_shared<core::CachedPrompt>(a);
}

TEST(PromptSearchIndexTest, MatchesTheLowerCasedTexts) {
    TemporaryStore temp;
    {
        auto store = temp.open();
        store->transaction([&] {
            for (qsizetype i = 0; i < kPrompts.size(); ++i)
                store->insert(cachedPrompt(i + 1, kPrompts.at(i)));
        });
        // Prompts made in this run hold their bodies decoded.
        app::PromptSearchIndex index;
        expectSameMatches(index, store->allPrompts());
    }
    // Prompts read from the file hand their bodies over as UTF-8.
    auto store = temp.open();
    app::PromptSearchIndex index;
    expectSameMatches(index, store->allPrompts());
    // The variable count reads a body the index let go of back from the file.
    EXPECT_EQ(index.variableCount(*store->prompt(6)), 1);
    EXPECT_EQ(index.variableCount(*store->prompt(1)), 0);
}

// Saves leave old texts behind in the buffer; once they are most of it the buffer is compacted and
// every entry still reads its own texts.
TEST(PromptSearchIndexTest, EntriesSurviveCompaction) {
    TemporaryStore temp;
    auto store = temp.open();
    // Every tenth body is larger than half a chunk and gets a chunk of its own.
    store->transaction([&] {
        for (qint64 id = 1; id <= 40; ++id) {
            const QString body = QStringLiteral("filler ").repeated(id % 10 ? 20000 : 80000);
            store->insert(
                cachedPrompt(id, {QStringLiteral("Title %1").arg(id), {}, body + QString::number(id)}));
        }
    });
    app::PromptSearchIndex index;
    for (const core::CachedPromptPtr& p : store->allPrompts())
        index.entry(*p);
    const qsizetype live = index.foldedBytes();
    for (int round = 0; round < 6; ++round) {
        core::StoreChanges changes;
        for (const core::CachedPromptPtr& p : store->allPrompts()) {
            p->setTitle(QStringLiteral("Round %1 title %2").arg(round).arg(p->id()));
            changes.prompts.updated.append(p->id());
        }
        store->save();
        index.apply(changes);
        for (const core::CachedPromptPtr& p : store->allPrompts())
            index.entry(*p);
    }
    EXPECT_LE(index.foldedBytes(), live + 40 * 64);
    EXPECT_LE(index.foldedBufferBytes(), 2 * index.foldedBytes() + app::FoldedTexts::chunkSize);
    for (const core::CachedPromptPtr& p : store->allPrompts()) {
        const app::PromptSearchIndex::Entry& entry = index.entry(*p);
        EXPECT_EQ(entry.folded.title().toByteArray(), p->title().toLower().toUtf8());
        EXPECT_TRUE(app::PromptSearchIndex::containsLowered(entry, "filler " + QByteArray::number(p->id())));
        EXPECT_FALSE(app::PromptSearchIndex::containsLowered(entry, "round 0"));
    }
}

// Titles keyed and placed on several threads (in slices, sorted in parts and merged) land where
// the collator puts them, ignoring case: places rise exactly where neighbours in the collator's
// order differ. Pieces made of case, accents, digits, punctuation, spaces, other scripts, folding
// that changes the length and canonically equal spellings, joined two by two so that many titles
// share a beginning, equal titles among them; enough titles for every thread to take a share.
TEST(PromptSearchIndexTest, PlacesTitlesInTheCollatorsOrderIgnoringCase) {
    const QStringList pieces{
        "",         "a",        "A",       "b",       "Z",       "zz",       "apple",
        "Apple",    "APPLE",    "Äpfel",   "äpfel",   "émigré",  "Émigré",   "e\u0301migre\u0301",
        "ecole",    "ÉCOLE",    "straße",  "STRASSE", "strasse", "İstanbul", "istanbul",
        "ıi",       "0",        "1",       "10",      "2",       "9 lives",  "a10",
        "a9",       "-dash",    "_under",  "(paren)", "#tag",    "!",        "?",
        "...",      "a b",      "a  b",    "a\tb",    "a-b",     "a.b",      "Ωμέγα",
        "ΟΔΥΣΣΕΥΣ", "οδυσσευς", "Москва",  "москва",  "Ёлка",    "東京",     "日本語",
        "한국어",   "עברית",    "العربية", "ไทย",     "😀",       "😀 smile",  "Emoji 😀",
        "ﬁle",      "file",     "Æsir",    "aesir",   "Øre",     "ore",      "Ångström",
        "angstrom", "Ⱥ",        "ǅemal",   "džemal"};
    QStringList titles;
    for (const QString& first : pieces) {
        for (const QString& second : pieces)
            titles << first + QLatin1Char(' ') + second;
    }
    titles << pieces;
    ASSERT_GT(titles.size(), 2 * app::PromptSearchIndex::kKeyingSliceTitles);
    QStringList folded;
    for (const QString& title : std::as_const(titles))
        folded << title.toCaseFolded();
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c(),
          QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Swedish, QLocale::Sweden),
          QLocale(QLocale::Turkish, QLocale::Turkey), QLocale(QLocale::Danish, QLocale::Denmark),
          QLocale(QLocale::Czech, QLocale::Czechia), QLocale(QLocale::Japanese, QLocale::Japan)}) {
        std::vector<app::PromptSearchIndex::TitleKeyBatch::Row> placed;
        for (qsizetype i = 0; i < titles.size(); ++i)
            placed.push_back({i, titles.at(i), std::nullopt, -1});
        app::PromptSearchIndex::placeTitles(placed, locale);
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Qt's C collation compares UTF-16 units but keys UTF-8 bytes, which differ past U+D7FF;
        // the list has always followed the keys there.
        std::vector<QCollatorSortKey> cKeys;
        if (locale.language() == QLocale::C) {
            for (const QString& title : std::as_const(folded))
                cKeys.push_back(collator.sortKey(title));
        }
        const auto compare = [&](qsizetype a, qsizetype b) {
            return cKeys.empty() ? collator.compare(folded.at(a), folded.at(b))
                                 : cKeys[size_t(a)].compare(cKeys[size_t(b)]);
        };
        std::vector<qsizetype> order(size_t(titles.size()));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return compare(a, b) < 0; });
        for (size_t i = 1; i < order.size(); ++i) {
            const qsizetype a = order[i - 1];
            const qsizetype b = order[i];
            const qint64 step = placed[size_t(b)].place - placed[size_t(a)].place;
            ASSERT_EQ(step, compare(a, b) < 0 ? 1 : 0)
                << locale.name().toStdString() << ": \"" << titles.at(a).toStdString() << "\" then \""
                << titles.at(b).toStdString() << "\"";
        }
        EXPECT_EQ(placed[size_t(order.front())].place, 0);
    }
}

// Where a byte search finds a needle, from any start: every piece of a text longer than the widest
// step of the search, looked for from before, at and after where it is.
TEST(ByteSearch, FindsTheFirstPlaceAtOrAfterTheStart) {
    const QByteArray hay = "the quick brown fox jumps over the lazy dog, then the fox naps by the brook; "
                           "the end of the brook is near the quick fox's den";
    for (qsizetype start = 0; start < hay.size(); start += 3) {
        for (qsizetype len = 1; start + len <= hay.size() && len <= 12; ++len) {
            const QByteArray needle = hay.mid(start, len);
            for (qsizetype from : {qsizetype(0), start - 1, start, start + 1, hay.size()}) {
                const qsizetype expected =
                    from > hay.size() - len ? -1 : hay.indexOf(needle, std::max<qsizetype>(from, 0));
                ASSERT_EQ(app::ByteSearch::indexOf(hay, needle, from), expected)
                    << needle.constData() << " from " << from;
            }
        }
    }
    EXPECT_EQ(app::ByteSearch::indexOf(hay, "brooks"), -1);
    EXPECT_EQ(app::ByteSearch::indexOf(hay, ""), 0);
    EXPECT_EQ(app::ByteSearch::indexOf("", "a"), -1);
}

} // namespace
} // namespace cadrel::test
