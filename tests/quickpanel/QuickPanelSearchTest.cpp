/*
 * Checks how a quick panel query is split, scored and turned into sections, and that the ranker
 * returns the same sections as the plain search. Small value structs are built into cached prompts
 * and collections at one fixed instant, then passed to the search functions; results are compared
 * as ids and section titles in display order. The randomised test sends one long chain of edited
 * queries through a single ranker, whose state carries over from query to query, and compares
 * every result with the plain search.
 */
#include "app/quickpanel/QuickPanelSearch.h"
#include "app/quickpanel/QuickPanelRanker.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>

using namespace cadrel;
using namespace cadrel::app::QuickPanelSearch;

namespace {

// Recency is part of the score, so every prompt date and every search is measured from this one
// instant; the wall clock would make the expected scores drift.
const QDateTime kNow = QDateTime::fromString("2026-06-01T12:00:00Z", Qt::ISODate);

// The cases fill this by position, so the field order matters: a new field belongs at the end, or
// later values move into the wrong place. An empty {} for the description means none, not an empty
// text.
struct P {
    qint64 id;
    QString title;
    QStringList tags = {};
    QString text = "body";
    std::optional<QString> description = std::nullopt;
    int modifiedDaysAgo = 0;
    bool favorite = false;
    bool pinned = false;
    std::optional<double> lastUsedDaysAgo = std::nullopt;
    qint64 copyCount = 0;
};

core::CachedPromptPtr make(const P& p) {
    core::CachedPrompt::Attributes a;
    a.id = p.id;
    a.title = p.title;
    a.promptText = p.text;
    a.promptDescription = p.description;
    a.localModifiedAt = kNow.addDays(-p.modifiedDaysAgo);
    a.favorite = p.favorite;
    a.pinned = p.pinned;
    // Without a value the prompt keeps its default last use. The days may be fractional or
    // negative: -1.0 gives 86,400,000 ms after kNow, a use in the future.
    if (p.lastUsedDaysAgo)
        a.lastUsedAt = kNow.addMSecs(qint64(-*p.lastUsedDaysAgo * 86'400'000));
    a.copyCount = p.copyCount;
    auto prompt = std::make_shared<core::CachedPrompt>(std::move(a));
    prompt->setTags(p.tags);
    return prompt;
}

// Keeps the given order, which the tie test relies on: prompts equal in score and modification
// time stay in it.
QList<core::CachedPromptPtr> library(const QList<P>& ps) {
    QList<core::CachedPromptPtr> prompts;
    for (const P& p : ps)
        prompts << make(p);
    return prompts;
}

// Walks the sections as displayed, so a position in the list also tells the section: with eight
// prompts listed, index 8 is the first item after them.
QStringList ids(const QList<Section>& sections) {
    QStringList out;
    for (const Section& s : sections)
        for (const Item& i : s.items)
            out << i.id();
    return out;
}

QStringList titles(const QList<Section>& sections) {
    QStringList out;
    for (const Section& s : sections)
        out << s.title;
    return out;
}

// The ranker over the same prompts, lower-cased in advance.
QList<Section> ranked(const QString& query, const QList<core::CachedPromptPtr>& prompts,
                      const QList<core::CachedCollectionPtr>& collections, const QSet<ActionID>& actions,
                      app::QuickPanelRanker& ranker, const app::QuickPanelRanker::Library& lib) {
    (void)prompts;
    (void)collections;
    // Uses the same limit of 8 and the same instant as the plain search it is compared with, only
    // given in milliseconds.
    return ranker.sections(query, lib, actions, 8, kNow.toMSecsSinceEpoch());
}

app::QuickPanelRanker::Library rankerLibrary(const QList<core::CachedPromptPtr>& prompts,
                                             const QList<core::CachedCollectionPtr>& collections) {
    app::PromptSearchIndex index;
    app::QuickPanelRanker::Library lib;
    for (const auto& p : prompts)
        lib.prompts.push_back(app::QuickPanelFoldedPrompt::from(*p, index.entry(*p)));
    lib.tags = app::QuickPanelRanker::distinctTags(prompts);
    for (const auto& c : collections)
        lib.collections.append({c->id(), c->name().toLower()});
    // Each build takes a new generation, which sets it apart from an earlier library that the
    // ranker has already searched.
    lib.generation = app::QuickPanelRanker::nextGeneration();
    return lib;
}

core::CachedCollectionPtr collection(qint64 id, const QString& name) {
    core::CachedCollection::Attributes a;
    a.id = id;
    a.name = name;
    return std::make_shared<core::CachedCollection>(std::move(a));
}

} // namespace

// Terms with # add up, while the last @ term wins. A lone # or @ stays in the text. Runs of spaces
// shrink to one, but a tab does not separate words and is kept.
TEST(QuickPanelSearch, ParseQuery) {
    struct Case {
        QString query;
        QStringList tags;
        std::optional<QString> collection;
        QString text;
    };
    const QList<Case> cases{
        {"", {}, std::nullopt, ""},
        {"   ", {}, std::nullopt, ""},
        {"#Design", {"Design"}, std::nullopt, ""},
        {"#a #b @work x", {"a", "b"}, "work", "x"},
        {"@work notes", {}, "work", "notes"},
        {"@one @two", {}, "two", ""},
        {"# @ lone", {}, std::nullopt, "# @ lone"},
        {"daily   standup", {}, std::nullopt, "daily standup"},
        {"tab\tseparated", {}, std::nullopt, "tab\tseparated"},
    };
    for (const Case& c : cases) {
        const ParsedQuery parsed = parseQuery(c.query);
        EXPECT_EQ(parsed.tags, c.tags) << c.query.toStdString();
        EXPECT_EQ(parsed.collection, c.collection) << c.query.toStdString();
        EXPECT_EQ(parsed.text, c.text) << c.query.toStdString();
    }
}

TEST(QuickPanelSearch, Scoring) {
    // What a prompt that was never copied still scores. Nine copies give 0.15 * log10(10) = 0.15
    // in place of this base, not on top of it, so that case does not add it.
    const double base = 0.15 * std::log10(2.0);
    struct Case {
        const char* name;
        P prompt;
        QString text;
        double expected;
    };
    // Title matches are exclusive, equal before begins before contains, but the all-words bonus
    // adds to them and needs more than one word: "STANDUP" gets 4.0 alone, "daily STANDUP" 4.0 +
    // 1.0. A use in the future counts in full at 0.6, and after 14 days it has fallen to 0.6 / e.
    const QList<Case> cases{
        {"nothing typed", {1, "Daily standup"}, "", base},
        {"title equal except case", {1, "Standup"}, "STANDUP", 4.0 + base},
        {"equal and all words", {1, "Daily Standup"}, "daily STANDUP", 4.0 + 1.0 + base},
        {"title begins", {1, "Daily standup notes"}, "daily", 2.5 + base},
        {"title contains", {1, "My daily notes"}, "daily", 1.5 + base},
        {"all words, not the whole", {1, "Daily standup notes"}, "standup daily", 1.0 + base},
        {"begins and all words", {1, "Daily standup notes"}, "daily standup", 2.5 + 1.0 + base},
        {"description", {1, "x", {}, "body", "A Daily thing"}, "daily", 0.5 + base},
        {"body", {1, "x", {}, "every DAILY run"}, "daily", 0.3 + base},
        {"favourite and pinned", {1, "x", {}, "b", {}, 0, true, true}, "", 0.8 + base},
        {"used in the future", {1, "x", {}, "b", {}, 0, false, false, -1.0}, "", 0.6 + base},
        {"used 14 days ago", {1, "x", {}, "b", {}, 0, false, false, 14.0}, "", 0.6 / std::exp(1.0) + base},
        {"copied 9 times", {1, "x", {}, "b", {}, 0, false, false, std::nullopt, 9}, "", 0.15},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(score(*make(c.prompt), c.text, kNow), c.expected, 1e-9) << c.name;
}

// Prompts 1 to 3 equal the query and tie; 2 was modified last, and 1 and 3 share a date, so their
// passed order decides. Prompt 4 only begins with the query and comes last.
TEST(QuickPanelSearch, TiesGoToTheLaterModificationThenThePassedOrder) {
    const auto prompts = library({{1, "alpha", {}, "b", {}, 5},
                                  {2, "alpha", {}, "b", {}, 1},
                                  {3, "alpha", {}, "b", {}, 5},
                                  {4, "alpha beta", {}, "b", {}, 9}});
    EXPECT_EQ(ids(sections("alpha", prompts, {}, {}, 8, kNow)), QStringList({"p2", "p1", "p3", "p4"}));
    // Limited: the Top Hit and one more.
    EXPECT_EQ(ids(sections("alpha", prompts, {}, {}, 2, kNow)), QStringList({"p2", "p1"}));
}

TEST(QuickPanelSearch, Sections) {
    // Odd ids are tagged "Design" and even ones "ai". Prompt 21 carries both tags in another case,
    // so "#design" must match regardless of case: 11 candidates, of which 8 are listed, plus 5
    // actions make 13 items.
    QList<P> ps;
    for (int i = 1; i <= 20; ++i)
        ps.append({i, QStringLiteral("Prompt %1").arg(i), i % 2 ? QStringList{"Design"} : QStringList{"ai"}});
    ps.append({21, "Notes on design", {"AI", "design"}});
    const auto prompts = library(ps);
    const QList<core::CachedCollectionPtr> collections{collection(1, "Design work"), collection(2, "Other")};
    const QSet<ActionID> all = allActionSet();

    struct Case {
        QString query;
        QSet<ActionID> actions;
        QStringList titles;
        qsizetype items;
    };
    const QList<Case> cases{
        {"", all, {"Recent", "Actions"}, 13},
        {"   ", {}, {"Recent"}, 8},
        {"#design", all, {"Top Hit", "Prompts", "Actions"}, 13},
        // No text filter: every candidate is ranked, the best eight listed.
        {"design", all, {"Top Hit", "Prompts", "Collections", "Tags"}, 10},
        {"open", all, {"Top Hit", "Prompts", "Actions"}, 11},
        {"notes on design", {}, {"Top Hit", "Prompts"}, 8},
        {"#nosuchtag", {}, {}, 0},
        {"#nosuchtag", all, {"Actions"}, 5},
    };
    for (const Case& c : cases) {
        const auto result = sections(c.query, prompts, collections, c.actions, 8, kNow);
        EXPECT_EQ(titles(result), c.titles) << c.query.toStdString();
        EXPECT_EQ(flatten(result).size(), c.items) << c.query.toStdString();
    }
    // One tag item per spelling, the first met: "Design" before "design", "ai" before "AI".
    const QStringList design = ids(sections("design", prompts, collections, {}, 8, kNow));
    EXPECT_EQ(design.first(), "p21");
    // The first eight ids are the Top Hit and the Prompts section, so the rest starts with the one
    // collection whose name contains the query.
    EXPECT_EQ(design.mid(8), QStringList({"c1", "tDesign"}));
    const QStringList ai = ids(sections("ai", prompts, {}, all, 8, kNow));
    EXPECT_TRUE(ai.contains("tai") && !ai.contains("tAI"));
    EXPECT_EQ(ai.last(), "anewFromAI");
    // One candidate and a text: a Top Hit and no Prompts section.
    EXPECT_EQ(titles(sections("#ai #DESIGN x", prompts, {}, {}, 8, kNow)), QStringList{"Top Hit"});
    // Searching @work changes nothing but the text.
    EXPECT_EQ(ids(sections("@work 21", prompts, {}, {}, 8, kNow)),
              ids(sections("21", prompts, {}, {}, 8, kNow)));
}

// Item ids carry a prefix for their kind, so a prompt and a tag cannot clash in one list. Raw
// action names are matched with their exact case.
TEST(QuickPanelSearch, ActionTable) {
    EXPECT_EQ(actionInfo().size(), 5);
    EXPECT_EQ(actionInfo().value(ActionID::newFromAI).label, "Generate Prompt with AI");
    EXPECT_EQ(actionInfo().value(ActionID::openLibrary).shortcut, "");
    EXPECT_EQ(actionFromRaw("openPlayground"), ActionID::openPlayground);
    EXPECT_EQ(actionFromRaw("OpenPlayground"), std::nullopt);
    EXPECT_EQ(Item::prompt(42).id(), "p42");
    EXPECT_EQ(Item::tag("design").id(), "tdesign");
    EXPECT_EQ(Item::action(ActionID::newPrompt).id(), "anewPrompt");
}

// The ranker's remembering, narrowing search gives exactly the literal sections, edit after edit,
// on a random library with mixed case, accents and ties.
TEST(QuickPanelSearch, RankerMatchesTheLiteralAlgorithmOnARandomLibrary) {
    // The fixed seed makes a failure repeatable. Every draw moves the generator on, so adding or
    // reordering one changes the whole library and all later queries.
    QRandomGenerator rng(7);
    const QStringList words{"Alpha", "beta", "GAMMA", "délta", "Straße", "eps", "zeta", "Über", "ἈΒΓ", "x"};
    auto phrase = [&](int n) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << words.at(rng.bounded(int(words.size())));
        // One phrase in four is joined with double spaces, which a parsed query collapses but the
        // stored texts keep.
        return out.join(rng.bounded(4) ? " " : "  ");
    };
    QList<P> ps;
    for (int i = 1; i <= 400; ++i) {
        // Titles of one to three words out of ten, over 400 prompts, repeat often, which is what
        // produces ties.
        P p{i, phrase(1 + rng.bounded(3))};
        for (int t = rng.bounded(4); t > 0; --t)
            p.tags << words.at(rng.bounded(int(words.size())));
        p.text = phrase(5 + rng.bounded(40));
        if (rng.bounded(2))
            p.description = phrase(3);
        p.modifiedDaysAgo = rng.bounded(5);
        p.favorite = rng.bounded(6) == 0;
        p.pinned = rng.bounded(9) == 0;
        if (rng.bounded(3) == 0)
            p.lastUsedDaysAgo = rng.bounded(40) - 5;
        p.copyCount = rng.bounded(4);
        ps << p;
    }
    auto prompts = library(ps);
    const QList<core::CachedCollectionPtr> collections{collection(1, "Alpha team"), collection(2, "beta")};
    auto lib = rankerLibrary(prompts, collections);
    app::QuickPanelRanker ranker;
    // The query as a person edits it: typed a key at a time, keys deleted at the end or anywhere,
    // words pasted anywhere, the whole replaced, a tag term put in front.
    QStringList queries;
    QString query;
    for (int step = 0; step < 800; ++step) {
        // Half of the steps type one key. Deleting from an empty query, or removing at its very
        // end, falls through to the last branch, which may add a tag term or leave the query as it
        // was, so the same query can occur twice in a row.
        const int edit = rng.bounded(12);
        const qsizetype at = rng.bounded(int(query.size()) + 1);
        if (edit < 6) {
            const QString word = words.at(rng.bounded(int(words.size()))).toLower() + " ";
            query += word.at(rng.bounded(int(word.size())));
        } else if (edit < 8 && !query.isEmpty()) {
            // Bounded by the length, so at most three characters go and never more than there are.
            query.chop(1 + rng.bounded(std::min(3, int(query.size()))));
        } else if (edit == 8 && at < query.size()) {
            query.remove(at, 1);
        } else if (edit == 9) {
            query.insert(at, phrase(1 + rng.bounded(2)) + (rng.bounded(2) ? " " : ""));
        } else if (edit == 10) {
            query = rng.bounded(3) ? phrase(1 + rng.bounded(2)).toLower() : QString();
        } else if (rng.bounded(3) == 0) {
            query.prepend("#" + words.at(rng.bounded(int(words.size()))) + " ");
        }
        queries << query;
    }
    // A prompt saved between two searches of the same text: what the ranker found in the older
    // library no longer holds.
    const qsizetype savedAt = queries.size() / 2;
    // None of the ten words contains "zz", so the first search finds no text match; after the
    // edits the second must find three prompts, by title, body and description.
    queries.insert(savedAt, 2, "zz");
    for (qsizetype n = 0; n < queries.size(); ++n) {
        // The edits change the shared prompt objects, which the plain search reads directly, while
        // the ranker reads the prepared library. It must therefore be rebuilt here, before either
        // search runs.
        if (n == savedAt + 1) {
            prompts[3]->setTitle("ZZ top");
            prompts[5]->setPromptText("zz");
            prompts[7]->setPromptDescription("ZZ");
            lib = rankerLibrary(prompts, collections);
        }
        // Both action sets go through the same ranker with the same text, so what it remembers for
        // one must not leak into the result for the other.
        for (const auto& actions : {allActionSet(), QSet<ActionID>()}) {
            const auto literal = sections(queries[n], prompts, collections, actions, 8, kNow);
            const auto fast = ranked(queries[n], prompts, collections, actions, ranker, lib);
            // Stops at the first difference, since later results depend on what the ranker has
            // remembered so far.
            ASSERT_EQ(fast, literal) << n << ": " << queries[n].toStdString();
        }
    }
}

// Tries each start with lengths 1 to 20, including needles that end exactly at the last byte.
TEST(QuickPanelSearch, ByteSearchFindsEveryPositionAndLength) {
    const QByteArray hay = "the quick brown fox jumps over the lazy dog, then naps by the brook";
    for (qsizetype start = 0; start < hay.size(); ++start) {
        for (qsizetype len = 1; start + len <= hay.size() && len <= 20; ++len)
            ASSERT_TRUE(app::QuickPanelRanker::containsBytes(hay, hay.mid(start, len)));
    }
    // Near misses: "brooks" matches up to the end of the text and needs one byte more, and "dog,x"
    // differs only in its last byte.
    EXPECT_FALSE(app::QuickPanelRanker::containsBytes(hay, "brooks"));
    EXPECT_FALSE(app::QuickPanelRanker::containsBytes(hay, "dog,x"));
    EXPECT_FALSE(app::QuickPanelRanker::containsBytes("", "a"));
}
