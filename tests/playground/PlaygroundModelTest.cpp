/*
 * Tests the state behind the Playground and the file that keeps its history. The model tests drive
 * PlaygroundModel through setters, loads, restores and streamed pieces, then read back what it
 * derives, such as the composed message, the run summary and the typed-text flags. The store tests
 * write entries to a temporary folder and read them back, in places editing the JSON in between.
 * PlaygroundHistoryEntry links the two halves: the model makes and restores entries, the store
 * keeps them.
 */
#include "app/playground/PlaygroundModel.h"
#include "app/playground/PlaygroundHistoryStore.h"
#include "app/playground/PlaygroundNumbers.h"
#include "core/models/TextRules.h"
#include "core/store/CachedPrompt.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace cadrel;
using app::PlaygroundHistoryEntry;
using app::PlaygroundModel;

namespace {

// Leaves temperature, maxTokens and loadedPromptTitle unset, which the tests of absent fields rely
// on. The id is new each time so that removal can tell entries apart, while the timestamp is
// fixed, so the order seen in the store tests comes from the order of the calls.
PlaygroundHistoryEntry entry(const QString& text) {
    PlaygroundHistoryEntry e;
    e.id = QUuid::createUuid();
    e.timestamp = 1765530000123;
    e.userMessage = "Q: " + text;
    e.model = "openai/gpt-4o-mini";
    e.responseText = text;
    e.durationMs = 2345;
    return e;
}

// The typed-text cases compare against the "desc" and "text" set here. Passing nullopt makes a
// prompt that names no model.
core::CachedPrompt cached(const QString& title, std::optional<QString> model) {
    core::CachedPrompt::Attributes a;
    a.id = 42;
    a.title = title;
    a.promptDescription = "desc";
    a.promptText = core::LazyText(QStringLiteral("text"));
    a.outputTypeRaw = "json";
    a.model = std::move(model);
    return core::CachedPrompt(a);
}

TEST(PlaygroundModelTest, ParametersFollowTheCatalogExceptForImageModels) {
    // With no catalogue loaded yet, a parameter counts as supported rather than refused.
    PlaygroundModel model;
    EXPECT_TRUE(model.supports("temperature"));
    EXPECT_FALSE(model.canRun());
    EXPECT_FALSE(model.runSummary().has_value());

    // One model lists its parameters, one has an empty list and one outputs images. An empty list
    // is treated like a model the catalogue does not know: the parameter is allowed. Only a filled
    // list can refuse one, as "a/listed" does with temperature.
    model.setAvailableModels({{"a/listed", "A", "A", "a", {"top_p", "seed"}, {"text"}, {}, 4096},
                              {"a/empty", "E", "E", "a", {}, {"text"}, {}, {}},
                              {"x/flux", "F", "F", "x", {"temperature", "seed"}, {"image"}, {}, {}}});
    model.setModel("a/listed");
    EXPECT_TRUE(model.supports("top_p"));
    EXPECT_FALSE(model.supports("temperature"));
    EXPECT_EQ(model.maxCompletionTokens(), 4096);
    model.setModel("a/empty");
    EXPECT_TRUE(model.supports("temperature"));
    model.setModel("a/unknown");
    EXPECT_TRUE(model.supports("max_tokens"));
    // The image model lists temperature, yet it is refused along with the other tunable
    // parameters. Seed stays supported, so it must not be added to tunableParameters().
    model.setModel("x/flux");
    for (const QString& parameter : PlaygroundModel::tunableParameters())
        EXPECT_FALSE(model.supports(parameter)) << parameter.toStdString();
    EXPECT_TRUE(model.supports("seed"));
}

TEST(PlaygroundModelTest, MessageCompositionAndRunnability) {
    PlaygroundModel model;
    // A system message of only spaces and tabs leaves out both headings, and the user text passes
    // through untrimmed.
    model.setSystemMessage(" \t ");
    model.setUserMessage("  user ");
    EXPECT_EQ(model.composedMessage(), "  user ");
    // Trimming takes the trailing tab but keeps the leading newline, so the expected text has two
    // line breaks after "[System]": one from the heading and one from the message.
    model.setSystemMessage("\nsys\t");
    EXPECT_EQ(model.composedMessage(), "[System]\n\nsys\n\n[User]\n  user ");
    // A no-break space counts as blank here, but a newline does not: two newlines alone are enough
    // to run.
    model.setUserMessage(" \t\u00a0");
    EXPECT_FALSE(model.canRun());
    model.setUserMessage("\n\n");
    EXPECT_TRUE(model.canRun());
}

TEST(PlaygroundModelTest, EqualValuesNotifyNobody) {
    PlaygroundModel model;
    QSignalSpy changed(&model, &PlaygroundModel::changed);
    // These are the values a new model starts with, so setting them again must emit nothing; the
    // change to 0.8 then emits exactly once.
    model.setModel(PlaygroundModel::defaultModel());
    model.setTemperature(0.7);
    EXPECT_EQ(changed.size(), 0);
    model.setTemperature(0.8);
    EXPECT_EQ(changed.size(), 1);
}

TEST(PlaygroundModelTest, LoadAndResetClearTheWholeResponseImagesIncluded) {
    PlaygroundModel model;
    // Text, an image and the saved flag are all set first, so that the load below has each of them
    // to clear. The model name must survive, because the prompt loaded next names none.
    model.setModel("keep/me");
    model.appendResponseText("old");
    model.appendResponseImage({QUuid::createUuid(), "image/png", "png"});
    model.setResponseSaved(true);
    // An empty title is shown as "Untitled", and the raw "json" becomes the matching output type.
    model.load(cached("", std::nullopt));
    EXPECT_EQ(model.loadedPromptTitle(), "Untitled");
    EXPECT_EQ(model.loadedPromptOutputType(), core::OutputType::json);
    EXPECT_EQ(model.model(), "keep/me");
    EXPECT_TRUE(model.responseImages().isEmpty());
    EXPECT_TRUE(model.responseText().isEmpty());
    EXPECT_FALSE(model.responseSaved());

    model.load(cached("T", QString("a/b")));
    EXPECT_EQ(model.model(), "a/b");
    model.appendResponseImage({QUuid::createUuid(), "image/png", "png"});
    // A reset drops the prompt and returns the output type to text, but keeps the model that the
    // prompt brought in.
    model.reset();
    EXPECT_TRUE(model.responseImages().isEmpty());
    EXPECT_FALSE(model.loadedPromptID().has_value());
    EXPECT_EQ(model.loadedPromptOutputType(), core::OutputType::text);
    EXPECT_EQ(model.model(), "a/b");
}

TEST(PlaygroundModelTest, HistoryEntriesTruncateAndClampNumbers) {
    PlaygroundModel model;
    model.setUserMessage("u");
    // The fraction is cut off, not rounded: 2048.9 is stored as 2048.
    model.setMaxTokens(2048.9);
    model.appendResponseText("abc");
    // The bytes 89 50 4E 47 encode as "iVBORw==": the first three give "iVBO", the last gives "Rw"
    // and two padding signs.
    model.appendResponseImage({QUuid::createUuid(), "image/png", QByteArray("\x89PNG", 4)});
    PlaygroundHistoryEntry made = model.makeHistoryEntry();
    EXPECT_EQ(made.maxTokens, 2048);
    EXPECT_EQ(made.temperature, 0.7);
    EXPECT_EQ(made.images.first().dataBase64, "iVBORw==");
    EXPECT_FALSE(made.loadedPromptTitle.has_value());

    // Converting a double outside the integer's range is undefined in C++, so such values have to
    // be caught before the cast: 1e300 becomes the largest qint64, -1e300 the smallest and NaN
    // zero. Values in range are cut towards zero, so -2.9 gives -2, not -3.
    model.setMaxTokens(1e300);
    EXPECT_EQ(model.makeHistoryEntry().maxTokens, std::numeric_limits<qint64>::max());
    model.setMaxTokens(std::nan(""));
    EXPECT_EQ(model.makeHistoryEntry().maxTokens, 0);
    EXPECT_EQ(app::PlaygroundNumbers::toInteger(-1e300), std::numeric_limits<qint64>::min());
    EXPECT_EQ(app::PlaygroundNumbers::toInteger(-2.9), -2);

    // The default model now lists temperature alone, so the entry leaves maxTokens out although
    // the model still holds a value for it.
    model.setAvailableModels(
        {{PlaygroundModel::defaultModel(), "n", "l", "p", {"temperature"}, {"text"}, {}, {}}});
    made = model.makeHistoryEntry();
    EXPECT_FALSE(made.maxTokens.has_value());
    EXPECT_TRUE(made.temperature.has_value());
}

TEST(PlaygroundModelTest, RestoreSkipsImagesThatAreNotStrictBase64) {
    PlaygroundModel model;
    // Set beforehand so that the restore has an error to clear.
    model.setError(QString("e"));
    PlaygroundHistoryEntry e = entry("restored");
    e.loadedPromptTitle = "From";
    e.maxTokens = 512;
    // "aGk=" decodes to "hi" and "b2s=" to "ok". The second lacks its padding and the third has a
    // newline inside; Qt's default decoding would let both through, so the restore has to be
    // stricter. The bad ones are dropped and the rest keep their order.
    e.images = {{"image/png", "aGk="}, {"image/png", "aGk"}, {"image/jpeg", "aG\nk="}, {"image/gif", "b2s="}};
    model.restore(e);
    EXPECT_EQ(model.responseText(), "restored");
    ASSERT_EQ(model.responseImages().size(), 2);
    EXPECT_EQ(model.responseImages()[0].data, "hi");
    EXPECT_EQ(model.responseImages()[1].mimeType, "image/gif");
    EXPECT_EQ(model.maxTokens(), 512.0);
    EXPECT_EQ(model.loadedPromptTitle(), "From");
    EXPECT_FALSE(model.loadedPromptID().has_value());
    EXPECT_FALSE(model.error().has_value());
    EXPECT_FALSE(model.startedAt().has_value());
    // "restored" has 8 characters. The entry's duration of 2345 ms does not appear in the summary.
    EXPECT_EQ(model.runSummary(), "8 chars");
}

// Typed text is what differs from what the Playground last opened with (nothing, a loaded prompt,
// a run from the history), and is not blank: the text a session's end would otherwise lose.
TEST(PlaygroundModelTest, TypedTextIsWhatDiffersFromWhatThePlaygroundOpenedWith) {
    struct Case {
        const char* name;
        std::function<void(PlaygroundModel&)> steps;
        bool systemTyped;
        bool userTyped;
    };
    // Two rules are easy to miss here. Emptying the description differs from "desc" but is not
    // typed text, because the result is blank. Letting go makes the present text the new starting
    // point: "Hi" no longer counts, but changing it to "Hi there" does.
    const Case cases[] = {
        {"nothing typed", [](PlaygroundModel&) {}, false, false},
        {"typed into the empty Playground", [](PlaygroundModel& m) { m.setUserMessage("Hi"); }, false, true},
        {"only spaces and tabs", [](PlaygroundModel& m) { m.setSystemMessage(" \t\u00a0 "); }, false, false},
        {"a loaded prompt as it was", [](PlaygroundModel& m) { m.load(cached("T", std::nullopt)); }, false,
         false},
        {"a loaded prompt's text added to",
         [](PlaygroundModel& m) {
             m.load(cached("T", std::nullopt));
             m.setUserMessage("text, more");
         },
         false, true},
        {"a loaded prompt's description emptied",
         [](PlaygroundModel& m) {
             m.load(cached("T", std::nullopt));
             m.setSystemMessage("");
         },
         false, false},
        {"a run from the history as it was", [](PlaygroundModel& m) { m.restore(entry("old")); }, false,
         false},
        {"a run from the history given a system message",
         [](PlaygroundModel& m) {
             m.restore(entry("old"));
             m.setSystemMessage("Be brief");
         },
         true, false},
        {"typed, then a prompt loaded over it",
         [](PlaygroundModel& m) {
             m.setUserMessage("Hi");
             m.load(cached("T", std::nullopt));
         },
         false, false},
        {"typed, then emptied by a reset",
         [](PlaygroundModel& m) {
             m.setSystemMessage("Be brief");
             m.reset();
         },
         false, false},
        {"typed and let go",
         [](PlaygroundModel& m) {
             m.setUserMessage("Hi");
             m.letTypedTextGo();
         },
         false, false},
        {"typed again after letting go",
         [](PlaygroundModel& m) {
             m.setUserMessage("Hi");
             m.letTypedTextGo();
             m.setUserMessage("Hi there");
         },
         false, true},
    };
    for (const Case& c : cases) {
        // Puts the case's name into a failure message, since the checks below are the same lines
        // for each case.
        SCOPED_TRACE(c.name);
        PlaygroundModel model;
        c.steps(model);
        EXPECT_EQ(model.isSystemMessageTyped(), c.systemTyped);
        EXPECT_EQ(model.isUserMessageTyped(), c.userTyped);
        EXPECT_EQ(model.holdsTypedText(), c.systemTyped || c.userTyped);
    }
}

// The summary's count, kept as a stream arrives, equals the count of the whole text however the
// pieces cut it: inside emoji sequences joined by ZWJ, between a letter and its combining marks,
// inside a surrogate pair, between CR and LF, inside flag pairs, Hangul syllables and conjuncts,
// after a Thai or Devanagari run whose script the emoji that follow take on, and in Cyrillic, Han,
// Kana, Hebrew and Arabic text with its marks (where a count also resumes between letters).
TEST(PlaygroundModelTest, TheSummaryCountsCharactersAsTheWholeTextWhereverPiecesCutIt) {
    const QStringList texts{
        QStringLiteral("a\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466b\U0001F44D\U0001F3FD"),
        QStringLiteral("e\u0301\u0302o\u0308\u0323 \u0915\u094D\u0937\u093F \u1100\u1161\u11A8\u1100"),
        QStringLiteral("a\r\nb\r\r\n\n\r\n\u0600"
                       "1\u200D\u200D\U0001F600"),
        QStringLiteral("\U0001F1FA\U0001F1F8\U0001F1EB\U0001F1F7\U0001F1E9x\U0001F1EA\U0001F1EA\U0001F1EA"),
        // Where the script a run of shared characters takes from before it moves boundaries.
        QStringLiteral("ab\u0E33\U0001F468\U0001F468\u1161cd"),
        QStringLiteral("Zab1\n\u094D\U0001F3FD\u0915ef"),
        QStringLiteral("\u094D\u11A8\n\U0001F3FD\u094D\uFE0F\uFE0F \u1161\U0001F468\u1161\u1100\u200D"),
        QStringLiteral("\u041F\u0440\u0438\u0301\u0432\u0435\u0442\U0001F468\u200D\U0001F469\u0451\u0E01"
                       "\u0E33\U0001F600"),
        QStringLiteral("\u4E2D\u6587\u0E33\U0001F468\U0001F468\u200D\U0001F469\u65E5\u672C\u304B\u3099\uFF76"
                       "\uFF9E\u30A2"),
        QStringLiteral("\u05E9\u05C1\u05B8\u05DC\u0644\u0627\u0600\u0628\u064E\U0001F1FA\U0001F1F8\u0915"
                       "\u094D\u0937\u0644"),
        // Words with no two letters side by side: a count resumes after each letter.
        QStringLiteral(
            "w1 w2\u0E33w3\u0301 w\U0001F468\u200D\U0001F469w\u0600xw\r\nw\U0001F1FA\U0001F1F8w\u0E01"),
    };
    // Takes the number before the first space, so "3 chars" gives 3. A missing summary gives 0.
    auto summaryCount = [](const PlaygroundModel& model) {
        return model.runSummary().value_or(QString()).section(' ', 0, 0).toLongLong();
    };
    for (const QString& text : texts) {
        const qsizetype whole = core::TextRules::characterCount(text);
        // Two cuts, i and j, split the text into three pieces, and equal cuts make the middle one
        // empty. A text of n units has (n + 1)(n + 2) / 2 such pairs, 6 for n = 2, so long samples
        // cost a lot of time. Positions are UTF-16 units, which is how a cut can fall inside a
        // surrogate pair.
        for (qsizetype i = 0; i <= text.size(); ++i) {
            for (qsizetype j = i; j <= text.size(); ++j) {
                PlaygroundModel model;
                // Looked at after each piece, as the pane does while the stream runs.
                for (const QString& piece : {text.left(i), text.mid(i, j - i), text.mid(j)}) {
                    // Reading the summary between pieces makes the model give a count that the
                    // next piece may have to correct: "e" counts 1, and a combining accent
                    // arriving alone must leave it at 1, not make it 2.
                    model.appendResponseText(piece);
                    // When the first cut is at 0 nothing has arrived yet, so there is no count to
                    // compare.
                    if (!model.responseText().isEmpty()) {
                        ASSERT_EQ(summaryCount(model), core::TextRules::characterCount(model.responseText()))
                            << qPrintable(text.toUtf8().toPercentEncoding()) << " cut at " << i << ", " << j;
                    }
                }
                ASSERT_EQ(summaryCount(model), whole);
            }
        }
    }
    // A cleared or restored response is counted afresh.
    PlaygroundModel model;
    // The accent joins the "c", which makes 3. After clearing, the new text begins with an accent
    // that has no letter before it and counts by itself, so with "x" that is 2. A count still tied
    // to the old "c" would come out wrong.
    model.appendResponseText(QStringLiteral("abc\u0301"));
    ASSERT_EQ(model.runSummary(), "3 chars");
    model.clearResponse();
    model.appendResponseText(QStringLiteral("\u0301x"));
    EXPECT_EQ(model.runSummary(), "2 chars");
    // The restored letter and accent count as 1. The next accent joins them and only "!" adds one,
    // so counting has to carry on from the restored text and not from nothing.
    model.restore(entry(QStringLiteral("e\u0301")));
    EXPECT_EQ(model.runSummary(), "1 chars");
    model.appendResponseText(QStringLiteral("\u0302!"));
    EXPECT_EQ(model.runSummary(), "2 chars");
}

class PlaygroundHistoryStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The folder "nested" does not exist at first, so the store has to create it. The member
    // stands after dir because it takes its path from there.
    app::PlaygroundHistoryStore store{dir.filePath("nested/history.json")};
};

TEST_F(PlaygroundHistoryStoreTest, KeepsTheNewestTwenty) {
    // The texts run from "0" to "19", which fills the store. The next append puts "newest" in
    // front and pushes out "0", so "1" is now last. The list that append returns must match what
    // is read back from the file.
    for (int i = 0; i < 20; ++i)
        store.append(entry(QString::number(i)));
    const QList<PlaygroundHistoryEntry> list = store.append(entry("newest"));
    ASSERT_EQ(list.size(), 20);
    EXPECT_EQ(list.first().responseText, "newest");
    EXPECT_EQ(list.last().responseText, "1");
    EXPECT_EQ(store.load(), list);
}

TEST_F(PlaygroundHistoryStoreTest, RoundTripsInTheStoredJsonForm) {
    // One entry leaves the optional fields unset and the other sets them, so the comparison covers
    // both forms.
    PlaygroundHistoryEntry e = entry("text");
    e.images = {{"image/png", "aGk="}};
    PlaygroundHistoryEntry bare = entry("bare");
    bare.temperature = 0.25;
    bare.maxTokens = 100;
    bare.loadedPromptTitle = "T";
    store.save({e, bare});
    EXPECT_EQ(store.load(), QList<PlaygroundHistoryEntry>({e, bare}));

    QFile file(store.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The list is saved in the order given, so the first object is the entry without optional
    // fields. Those must be absent from the JSON, not written as null, and the id is in upper case
    // without braces.
    const QJsonObject first = QJsonDocument::fromJson(file.readAll()).array().first().toObject();
    EXPECT_EQ(first.value("id").toString(), e.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_FALSE(first.contains("temperature"));
    EXPECT_FALSE(first.contains("maxTokens"));
    EXPECT_FALSE(first.contains("loadedPromptTitle"));
    EXPECT_EQ(first.value("images").toArray().first().toObject().value("dataBase64").toString(), "aGk=");
}

TEST_F(PlaygroundHistoryStoreTest, UnreadableDocumentsReadAsEmpty) {
    store.save({entry("a")});
    QFile file(store.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonArray array = QJsonDocument::fromJson(file.readAll()).array();
    file.close();
    // Without durationMs this entry cannot be read, and that empties the whole document, including
    // the good entry beside it.
    QJsonObject broken = array.first().toObject();
    broken.remove("durationMs");
    QJsonObject withNull = entry("b").toJson();
    // A null is accepted for an optional field and reads as unset. The last part of the test shows
    // this with the entry on its own.
    withNull.insert("temperature", QJsonValue::Null);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonArray{withNull, broken}).toJson());
    // Closing writes out what QFile still buffers; until then load() could see a partial document.
    file.close();
    EXPECT_TRUE(store.load().isEmpty());

    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonArray{withNull}).toJson());
    file.close();
    ASSERT_EQ(store.load().size(), 1);
    EXPECT_FALSE(store.load().first().temperature.has_value());
}

TEST_F(PlaygroundHistoryStoreTest, RemoveAndClear) {
    const PlaygroundHistoryEntry a = entry("a");
    store.append(a);
    store.append(entry("b"));
    // An id that is not in the list removes nothing and still returns the current entries.
    EXPECT_EQ(store.remove(QUuid::createUuid()).size(), 2);
    EXPECT_EQ(store.remove(a.id).size(), 1);
    store.clear();
    EXPECT_TRUE(store.load().isEmpty());
}

// A run's entry is written on the store's own thread: appends keep the order they were asked in,
// and every later call (read, save, removal, clearing, the store's end) comes after them.
TEST_F(PlaygroundHistoryStoreTest, AppendsWrittenLaterKeepTheirOrderAndComeBeforeEveryLaterCall) {
    // Long answers, so the writer is still at work when the next call comes.
    const QString answer(300'000, u'x');
    // The newest entry comes first, so position i holds the text ending in 3 - i: position 0 ends
    // in "3". A load that did not wait for the writer would find fewer than four.
    for (int i = 0; i < 4; ++i)
        store.appendLater(entry(answer + QString::number(i)));
    const QList<PlaygroundHistoryEntry> four = store.load();
    ASSERT_EQ(four.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(four.at(i).responseText, answer + QString::number(3 - i));

    store.appendLater(entry(answer + "late"));
    // Four entries and the late one make five, less the one removed leaves four. The late one in
    // front shows that its append was finished before the removal.
    const QList<PlaygroundHistoryEntry> removed = store.remove(four.first().id);
    ASSERT_EQ(removed.size(), 4);
    EXPECT_EQ(removed.first().responseText, answer + "late");

    // Should the clear overtake the waiting append, this entry would be written afterwards and the
    // file would not be empty.
    store.appendLater(entry(answer + "cleared"));
    store.clear();
    EXPECT_TRUE(store.load().isEmpty());

    // The same order holds for a save: it replaces the list after the append is in, so only its
    // own entry remains.
    store.appendLater(entry(answer + "saved over"));
    store.save({entry("only")});
    ASSERT_EQ(store.load().size(), 1);
    EXPECT_EQ(store.load().first().responseText, "only");

    {
        // A second store on the same file is destroyed at once, and its destructor must finish the
        // waiting write. The first store then finds "only" and the new entry, so it cannot answer
        // from a list it kept in memory.
        app::PlaygroundHistoryStore leaving(store.path());
        leaving.appendLater(entry(answer + "at the end"));
    }
    ASSERT_EQ(store.load().size(), 2);
    EXPECT_EQ(store.load().first().responseText, answer + "at the end");

    // The future finishes when the entry is in the file. A new store object does the reading,
    // because the old one would wait for its own appends anyway and prove nothing about the
    // future.
    QFuture<void> written = store.appendLater(entry("told"));
    written.waitForFinished();
    EXPECT_EQ(app::PlaygroundHistoryStore(store.path()).load().first().responseText, "told");
}

} // namespace
