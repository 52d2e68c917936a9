// The evaluation sheet offscreen against the fake service: one request on open, the score bands,
// the sections shown, the one failure text, and handing back the rewrite.
#include "app/ai/EvaluatePromptSheet.h"
#include "core/ai/AIServiceRequest.h"
#include "tests/ai/AIToolsFixture.h"
#include "tests/theme/Contrast.h"
#include "theme/LongTextEdit.h"
#include "theme/SystemColors.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

using app::EvaluatePromptSheet;
using app::Evaluation;

// Drives an EvaluatePromptSheet against the fake service and reads back what it shows and hands
// over. A typical sheet test queues a canned answer, opens a sheet through the fixture, waits for
// its evaluated signal and then checks labels, bars and sections. The answer has to be queued
// first because the sheet sends its request as it opens. Rewrites handed back collect in one list,
// applied, which shows both that a rewrite arrived and that none did. The EvaluationRules tests
// need neither sheet nor service and call the scoring, comparing and decoding rules directly.
constexpr int kWaitMs = 10000;

// Splices raw JSON fragments into a response body, so a string needs its own quotes and a test can
// pass values of the wrong type. For example, {}, [] and null give
// {"scores":{},"failureModes":[],"recommendedPromptText":null}.
QByteArray answer(const char* scores, const char* modes, const char* rewrite) {
    return QByteArray(R"({"scores":)") + scores + R"(,"failureModes":)" + modes +
           R"(,"recommendedPromptText":)" + rewrite + "}";
}

// The callback given to each sheet from openSheet() captures this fixture, so a sheet must not
// outlive the test that opened it.
struct EvaluateSheetTest : AIToolsFixture {
    QStringList applied;

    // Returns without waiting, so the request may still be running. Use evaluated() when the
    // outcome is needed.
    std::unique_ptr<EvaluatePromptSheet> openSheet(const QString& text = "Summarise the text") {
        auto sheet = std::make_unique<EvaluatePromptSheet>(
            services(), text, [this](const QString& rewrite) { applied.append(rewrite); });
        sheet->show();
        return sheet;
    }
    std::unique_ptr<EvaluatePromptSheet> evaluated(const QString& text = "Summarise the text") {
        auto sheet = openSheet(text);
        // Without a token the sheet knows its outcome before it is shown.
        if (sheet->evaluation().loading) {
            // While loading is set the signal is still to come, and no event loop runs between
            // that check and this spy, so it cannot be missed.
            QSignalSpy done(sheet.get(), &EvaluatePromptSheet::evaluated);
            // A fatal assertion cannot be used in a function that returns a value, so a timeout is
            // recorded here and the unfinished sheet is still returned.
            EXPECT_TRUE(done.wait(kWaitMs));
        }
        return sheet;
    }
};

// Orange ends at 59, yellow runs from 60 to 79 and green starts at 80. The bar is clamped to 0 to
// 100 while the band takes any score: 120 is green with a full bar, -5 is orange with an empty
// one.
TEST(EvaluationRules, BandsAndBars) {
    const struct {
        qint64 score;
        Evaluation::Band band;
        int bar;
    } cases[] = {{0, Evaluation::Band::orange, 0},   {59, Evaluation::Band::orange, 59},
                 {60, Evaluation::Band::yellow, 60}, {79, Evaluation::Band::yellow, 79},
                 {80, Evaluation::Band::green, 80},  {120, Evaluation::Band::green, 100},
                 {-5, Evaluation::Band::orange, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Evaluation::band(c.score), c.band) << c.score;
        EXPECT_EQ(Evaluation::barValue(c.score), c.bar) << c.score;
    }
}

TEST(EvaluationRules, RewriteOfferedOnlyWhenCanonicallyDifferent) {
    EXPECT_FALSE(Evaluation::offersRewrite("", "text"));
    EXPECT_FALSE(Evaluation::offersRewrite("same", "same"));
    // "é" composed and decomposed are the same text.
    EXPECT_FALSE(Evaluation::offersRewrite(QString::fromUtf8("caf\u00e9"), QString::fromUtf8("cafe\u0301")));
    // Nothing is trimmed before comparing, so one trailing newline is enough to make the rewrite
    // worth offering.
    EXPECT_TRUE(Evaluation::offersRewrite("same\n", "same"));
}

TEST(EvaluationRules, DecodingIsStrict) {
    const auto decode = [](const QByteArray& body) {
        return core::EvaluationResult::fromJson(QJsonDocument::fromJson(body).object());
    };
    // An unknown score key such as x is ignored, and repeated failure modes are kept as separate
    // entries.
    const auto good =
        decode(answer(R"({"clarity":85,"specificity":65,"safety":40,"x":1})", R"(["a","a"])", R"("r")"));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->scores, (core::EvaluationScores{85, 65, 40}));
    EXPECT_EQ(good->failureModes, (QStringList{"a", "a"}));
    // Each body departs from the good one in a single way: a fractional score, a missing score, a
    // score sent as a string, a null list, a list item that is not a string, a null rewrite, and
    // no rewrite at all.
    for (const QByteArray& bad :
         {answer(R"({"clarity":7.5,"specificity":65,"safety":40})", "[]", R"("r")"),
          answer(R"({"clarity":85,"specificity":65})", "[]", R"("r")"),
          answer(R"({"clarity":85,"specificity":"65","safety":40})", "[]", R"("r")"),
          answer(R"({"clarity":85,"specificity":65,"safety":40})", "null", R"("r")"),
          answer(R"({"clarity":85,"specificity":65,"safety":40})", "[1]", R"("r")"),
          answer(R"({"clarity":85,"specificity":65,"safety":40})", "[]", "null"),
          QByteArray(R"({"scores":{"clarity":85,"specificity":65,"safety":40},"failureModes":[]})")})
        EXPECT_FALSE(decode(bad)) << bad.constData();
}

TEST_F(EvaluateSheetTest, ShowsScoresFailureModesAndTheRewrite) {
    fake.answerNext(1, 200,
                    answer(R"({"clarity":85,"specificity":65,"safety":120})", R"(["Vague","Vague"])",
                           R"("Summarise the text\n")"));
    auto sheet = openSheet();
    // No event loop has run since the sheet opened, so the answer cannot have been handled yet and
    // the loading state is certain.
    EXPECT_TRUE(sheet->evaluation().loading);
    EXPECT_EQ(sheet->statusLabel()->text(), "Scoring the prompt…");
    QSignalSpy done(sheet.get(), &EvaluatePromptSheet::evaluated);
    ASSERT_TRUE(done.wait(kWaitMs));

    ASSERT_EQ(fake.requestCount(), 1);
    const FakeRequest sent = fake.requests().first();
    EXPECT_EQ(sent.path, "/api/ai/evaluate");
    EXPECT_EQ(sent.json().toObject(), (QJsonObject{{"promptText", "Summarise the text"}}));

    // The third score is 120: its bar stops at 100, but the number beside it still reads 120.
    const char* bands[] = {"green", "yellow", "green"};
    const int bars[] = {85, 65, 100};
    const char* numbers[] = {"85", "65", "120"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(sheet->scoreBar(row)->property("band").toString(), bands[row]);
        EXPECT_EQ(sheet->scoreBar(row)->value(), bars[row]);
        EXPECT_EQ(sheet->scoreNumber(row)->text(), numbers[row]);
    }
    // The same failure mode sent twice gives two views.
    ASSERT_EQ(sheet->failureModeViews().size(), 2);
    auto* second = qobject_cast<QLabel*>(sheet->failureModeViews().at(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text(), "Vague");
    ASSERT_NE(sheet->rewriteSection(), nullptr);

    // Sections added to a shown sheet appear on the next turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->useRewriteButton()->isVisible(); }, kWaitMs));
    QSignalSpy finished(sheet.get(), &QDialog::finished);
    // Return alone accepts the rewrite. It differs from the prompt only by its final newline,
    // which must survive the hand-over.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(applied, QStringList{"Summarise the text\n"});
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(sheet->isVisible());
}

// A failure mode longer than a label holds is shown whole in a box that scrolls, and selecting it
// all and copying gives it exactly.
TEST_F(EvaluateSheetTest, ALongFailureModeShowsWholeAndCopiesExactly) {
    const QString mode = longResultItem();
    // Qt serialises the list so that the long text is escaped correctly. The named array also
    // keeps the pointer passed to answer() valid.
    const QByteArray modes = QJsonDocument(QJsonArray{mode, "Vague"}).toJson(QJsonDocument::Compact);
    fake.answerNext(
        1, 200,
        answer(R"({"clarity":85,"specificity":65,"safety":40})", modes.constData(), R"("Summarise it")"));
    auto sheet = evaluated();
    ASSERT_EQ(sheet->failureModeViews().size(), 2);
    auto* box = qobject_cast<theme::LongTextEdit*>(sheet->failureModeViews().first());
    ASSERT_NE(box, nullptr) << "shown in a box, not a label";
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->isVisible(); }, kWaitMs));
    EXPECT_EQ(box->text(), mode);
    EXPECT_LT(sheet->minimumSizeHint().width(), 1000);
    EXPECT_EQ(copiedByKeys(box), mode);
}

TEST_F(EvaluateSheetTest, HidesEmptyFailureModesAndAnUnchangedRewrite) {
    // A rewrite equal to the prompt and an empty one both leave the section uncreated, so the
    // accessor gives null, not a hidden widget.
    for (const char* rewrite : {R"("Summarise the text")", R"("")"}) {
        fake.answerNext(1, 200, answer(R"({"clarity":59,"specificity":60,"safety":80})", "[]", rewrite));
        auto sheet = evaluated();
        EXPECT_EQ(sheet->scoreBar(0)->property("band").toString(), "orange");
        EXPECT_EQ(sheet->failureModesSection(), nullptr);
        EXPECT_EQ(sheet->rewriteSection(), nullptr) << rewrite;
    }
}

TEST_F(EvaluateSheetTest, EveryFailureShowsTheOneMessage) {
    // The last two answers arrive with status 200 but fail decoding, one for a fractional score
    // and one for a missing rewrite. They must look the same as a refused request.
    const std::pair<int, QByteArray> cases[] = {
        {401, R"({"error":"Invalid token"})"},
        {429, R"({"error":"Slow down"})"},
        {500, "<html>"},
        {200, answer(R"({"clarity":7.5,"specificity":65,"safety":40})", "[]", R"("r")")},
        {200, R"({"scores":{"clarity":1,"specificity":2,"safety":3},"failureModes":[]})"},
    };
    for (const auto& [status, body] : cases) {
        fake.answerNext(1, status, body);
        auto sheet = evaluated();
        EXPECT_EQ(sheet->statusLabel()->text(), "Couldn't evaluate prompt. Try again in a moment.") << status;
    }
    // The 401 among the cases must not sign the user out: the token stays and no expiry is
    // announced.
    EXPECT_EQ(client.client->currentToken(), account.token);
    EXPECT_EQ(client.expiryNotifications(), 0);
}

TEST_F(EvaluateSheetTest, WithoutATokenAsksToSignInAndSendsNothing) {
    client.client->setToken(std::nullopt);
    auto sheet = evaluated();
    EXPECT_EQ(sheet->statusLabel()->text(), Evaluation::signInText());
    EXPECT_EQ(fake.requestCount(), 0);
}

TEST_F(EvaluateSheetTest, DoneAndEscapeCloseWithoutApplying) {
    auto sheet = evaluated();
    // No answer was queued, so the fake's own reply is used. It has to offer a rewrite, or the
    // empty list at the end would prove nothing.
    ASSERT_NE(sheet->useRewriteButton(), nullptr);
    sheet->doneButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    auto again = evaluated();
    QTest::keyClick(again.get(), Qt::Key_Escape);
    EXPECT_FALSE(again->isVisible());
    EXPECT_TRUE(applied.isEmpty());
}

TEST_F(EvaluateSheetTest, ClosingWhileTheRequestRunsIsSafe) {
    // The answer is held for 300 ms and the sheet is destroyed at once, so the reply comes back
    // after its sheet has gone. The 500 ms wait below outlasts that delay.
    fake.delayNext(1, std::chrono::milliseconds(300));
    auto sheet = openSheet();
    sheet.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.requestCount() == 1; }, kWaitMs));
    QTest::qWait(500); // let the late answer arrive with no sheet to show it
    EXPECT_TRUE(applied.isEmpty());
}

// The divider under the header is a hairline, not a rule in the text colour.
TEST_F(EvaluateSheetTest, TheDividerIsAHairlineInBothAppearances) {
    for (const auto appearance : {theme::Appearance::light, theme::Appearance::dark}) {
        // Built here and not through openSheet(), because the palette has to be set before the
        // sheet is first shown.
        auto sheet =
            std::make_unique<EvaluatePromptSheet>(services(), "Summarise the text", [](const QString&) {});
        sheet->setPalette(theme::SystemColors::palette(appearance));
        QSignalSpy done(sheet.get(), &EvaluatePromptSheet::evaluated);
        sheet->show();
        if (sheet->evaluation().loading) {
            ASSERT_TRUE(done.wait(kWaitMs));
        }
        // Lets the sections added with the answer be laid out and shown before the picture is
        // taken.
        QApplication::processEvents();
        EXPECT_EQ(hardRules(sheet->grab().toImage()), QList<int>{})
            << (appearance == theme::Appearance::dark ? "dark" : "light");
    }
}

} // namespace
} // namespace cadrel::test
