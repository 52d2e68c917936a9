// The four-tab AI tools sheet offscreen against the fake service: each tab's request, what its
// answer shows, the failure texts, the draft turned into a new prompt, and requests that outlive
// their pane or sheet.
#include "app/ai/AIToolsSheet.h"
#include "app/ai/AIRunButton.h"
#include "app/ai/DraftPane.h"
#include "app/ai/EnrichPane.h"
#include "app/ai/SuggestPane.h"
#include "app/ai/VariantsPane.h"
#include "app/outputs/AutoHeightTextView.h"
#include "core/store/SyncState.h"
#include "tests/ai/AIToolsFixture.h"
#include "tests/support/LongTextProbe.h"
#include "tests/theme/Contrast.h"
#include "theme/SystemColors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "theme/LongLineBreaks.h"
#include "theme/LongTextEdit.h"
#include "theme/TagPill.h"

namespace cadrel::test {
namespace {

using app::AIToolPane;
using app::AIToolsSheet;
using Tab = AIToolsSheet::Tab;

QJsonObject object(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

// The texts the pane's results show now, in order.
QStringList resultTexts(const AIToolPane* pane) {
    // Widgets released with deleteLater() stay children until their deferred delete is delivered.
    // Without this, results of the previous run could be listed along with the new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList texts;
    for (const QWidget* widget : pane->results()->findChildren<QWidget*>()) {
        // Three kinds of widget can hold a result's text. Anything else is skipped, tag pills
        // included, so a test that cares about tags has to collect the pills itself.
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            // Each label must be plain text, or markup in an answer would be rendered instead of
            // shown as it came.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            texts.append(label->text());
        } else if (const auto* box = qobject_cast<const app::AutoHeightTextView*>(widget)) {
            texts.append(box->text());
        } else if (const auto* whole = qobject_cast<const theme::LongTextEdit*>(widget)) {
            texts.append(whole->text());
        }
    }
    return texts;
}

// Declared ahead because a test further up than its definition calls drafted(), while the body
// needs the complete fixture for showTab() and run().
struct AIToolsSheetTest;
app::DraftPane* drafted(AIToolsSheetTest& test, AIToolsSheet& sheet, const QString& goal);

struct AIToolsSheetTest : AIToolsFixture {
    // The caller owns the sheet, and resetting the pointer is how a test closes it with requests
    // still running. It is shown at once because later checks depend on visibility and focus.
    std::unique_ptr<AIToolsSheet>
    openSheet(core::CachedPromptPtr prompt = cachedPrompt("Summarise the text")) {
        auto sheet = std::make_unique<AIToolsSheet>(services(), std::move(prompt));
        sheet->show();
        return sheet;
    }
    // Goes through the tab's button as a user would, then casts the sheet's current pane. The
    // result is null if that pane is not a P. A pane fetched before a switch should not be kept,
    // since switching starts afresh.
    template <class P> P* showTab(AIToolsSheet& sheet, Tab tab) {
        sheet.tabButton(tab)->click();
        EXPECT_EQ(sheet.tab(), tab);
        return qobject_cast<P*>(sheet.pane());
    }
    // Presses the run button and waits for the answer (or the failure) to be shown.
    void run(AIToolPane* pane) {
        // The spy is set up before the click so that a run which ends inside the click is counted
        // too.
        QSignalSpy finished(pane, &AIToolPane::runFinished);
        pane->runButton()->click();
        // The size is checked first because wait() only sees signals that arrive after it is
        // called. A failed ASSERT leaves run() alone, not the calling test, so that test carries
        // on.
        ASSERT_TRUE(finished.size() == 1 || finished.wait(kAIWaitMs));
    }
};

TEST_F(AIToolsSheetTest, EachTabSendsItsBodyExactly) {
    const core::CachedPromptPtr bare = cachedPrompt("Summarise the text");
    // The opposite of bare: no prompt text, but a description and an output. Empty text must still
    // be sent as "" and must not block the run.
    const core::CachedPromptPtr full = cachedPrompt("", "For busy readers", R"({"text":"x"})");
    // Enrich sends the stored output JSON as a string, not as a nested object, and sends "" where
    // the prompt has no description or output.
    const struct {
        core::CachedPromptPtr prompt;
        Tab tab;
        const char* path;
        const char* body;
    } cases[] = {
        {bare, Tab::suggest, "/api/prompts/suggest", R"({"promptText":"Summarise the text"})"},
        {full, Tab::suggest, "/api/prompts/suggest", R"({"promptText":""})"},
        {bare, Tab::enrich, "/api/ai/enrich-prompt",
         R"({"title":"Summary","description":"","promptText":"Summarise the text","outputType":"markdown",)"
         R"("outputText":""})"},
        {full, Tab::enrich, "/api/ai/enrich-prompt",
         R"({"title":"Summary","description":"For busy readers","promptText":"","outputType":"markdown",)"
         R"("outputText":"{\"text\":\"x\"}"})"},
        {bare, Tab::variants, "/api/ai/variants", R"({"prompt":"Summarise the text","count":3})"},
        {full, Tab::variants, "/api/ai/variants", R"({"prompt":"","count":3})"},
    };
    for (const auto& c : cases) {
        auto sheet = openSheet(c.prompt);
        run(showTab<AIToolPane>(*sheet, c.tab));
        const QJsonValue sent = lastRequestTo(c.path).json();
        EXPECT_EQ(sent.toObject(), object(c.body)) << c.path;
        // isDouble() is Qt's check for a JSON number, whole numbers included, so the count must go
        // out as 3 and not as "3".
        if (c.tab == Tab::variants) {
            EXPECT_TRUE(sent.toObject().value("count").isDouble());
        }
    }

    auto sheet = openSheet();
    auto* draft = showTab<app::DraftPane>(*sheet, Tab::draft);
    draft->goalField()->setPlainText(" one space ");
    draft->toneField()->setText("dry ");
    run(draft);
    // The output type is "text" although the sheet was opened on a markdown prompt: the draft body
    // takes nothing from that prompt. Spaces around the typed goal and tone are kept, and fields
    // left alone go out as "".
    EXPECT_EQ(lastRequestTo("/api/ai/draft-prompt").json().toObject(),
              object(R"({"goal":" one space ","audience":"","context":"","outputType":"text","tone":"dry ",)"
                     R"("constraints":""})"));
    // Covers every request the test has made so far, whichever tab sent it.
    for (const FakeRequest& sent : fake.requests()) {
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.header("Authorization"), "Bearer " + account.token.toUtf8());
    }
}

TEST_F(AIToolsSheetTest, DraftSendsAPastedAudienceAndToneOfAnyLengthWhole) {
    auto sheet = openSheet();
    auto* draft = showTab<app::DraftPane>(*sheet, Tab::draft);
    draft->goalField()->setPlainText("Goal");
    // The texts are 40,004 and 70,004 characters long, both above 32,767, the default maximum
    // length of a QLineEdit, which would cut a paste without a word.
    const QString audience = QString(40000, QLatin1Char('a')) + QStringLiteral(" end");
    const QString tone = QStringLiteral("dry ") + QString(70000, QLatin1Char('t'));
    for (const auto& [field, text] :
         {std::pair{draft->audienceField(), audience}, std::pair{draft->toneField(), tone}}) {
        // Real key presses carry the paste, so the field's own paste handling and length limit are
        // exercised, which setText() on the field might not do.
        QApplication::clipboard()->setText(text);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }
    run(draft);
    const QJsonObject sent = lastRequestTo("/api/ai/draft-prompt").json().toObject();
    // Compared inside EXPECT_TRUE so that a failure prints the received length and not tens of
    // thousands of characters.
    EXPECT_TRUE(sent.value("audience").toString() == audience) << sent.value("audience").toString().size();
    EXPECT_TRUE(sent.value("tone").toString() == tone) << sent.value("tone").toString().size();
}

TEST_F(AIToolsSheetTest, SuggestShowsOnlyTheSectionsItHasAsPlainText) {
    auto sheet = openSheet();
    // Suggest is the tab a new sheet opens on, so no tab is pressed here.
    auto* pane = qobject_cast<app::SuggestPane*>(sheet->pane());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->runButton()->label(), "Run Suggest");

    // An empty list, a null and an empty string all count as nothing to show, headings included.
    // Such an answer is still a success, so no error appears.
    fake.answerNext(1, 200, R"({"issues":[],"suggestions":null,"improved":"","noChangesNeeded":true})");
    run(pane);
    EXPECT_TRUE(resultTexts(pane).isEmpty());
    EXPECT_FALSE(pane->error());

    // The repeated issue must appear twice, since items are not merged, and the tags must come out
    // as literal characters.
    fake.answerNext(1, 200,
                    R"({"issues":["<b>Vague</b>","<b>Vague</b>"],"suggestions":["Name the <i>reader</i>"],)"
                    R"("improved":"<h1>Better</h1>","remaining":3})");
    run(pane);
    EXPECT_EQ(resultTexts(pane),
              (QStringList{"Issues", "<b>Vague</b>", "<b>Vague</b>", "Suggestions", "Name the <i>reader</i>",
                           "Improved version", "<h1>Better</h1>"}));
}

// A generated text that is one unbroken run (a token, base64) shows whole in its box, the pane
// scrolls to its end, and a copy of it is the text as it came; so does an issue holding such a
// run, in a box of its own.
TEST_F(AIToolsSheetTest, AnUnbrokenResultShowsScrollsAndCopiesAsItCame) {
    // Builds 2^20 letters with no place to break. Seven shares no factor with 26, so each block of
    // 26 uses every letter once, and i / 26 shifts the next block by one: it starts with "b" where
    // the first starts with "a".
    QString token;
    for (int i = 0; token.size() < (1 << 20); ++i)
        token += QChar(u'a' + (i * 7 + i / 26) % 26);
    auto sheet = openSheet();
    auto* pane = showTab<app::SuggestPane>(*sheet, Tab::suggest);
    ASSERT_NE(pane, nullptr);
    // One arg() call fills both places marked %1. The token is only lowercase letters, so it needs
    // no JSON escaping.
    fake.answerNext(
        1, 200, QStringLiteral(R"({"issues":["%1"],"suggestions":[],"improved":"%1"})").arg(token).toUtf8());
    run(pane);
    auto* box = pane->results()->findChild<app::AutoHeightTextView*>(QStringLiteral("resultText"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), token);
    EXPECT_EQ(resultTexts(pane), (QStringList{"Issues", token, "Improved version", token}));
    // Left unwrapped, a million characters would push the sheet's minimum width far beyond this.
    EXPECT_LT(sheet->minimumSizeHint().width(), 1000) << "the issue wraps";

    auto* scroll = pane->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The scroll range grows once the box has laid out its text, so the test polls for it. The
    // limit is two minutes, well above kAIWaitMs, because a megabyte without breaks is slow to lay
    // out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->verticalScrollBar()->maximum() > 10000; }, 120000));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // Rendering the sheet makes the box paint at the scrolled end, the far part of the long run.
    sheet->grab();
    box->selectAll();
    box->copy();
    // Any break characters added for display must not reach the clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), token);
}

// A result item longer than a label holds (an issue, a proposed description, a drafted title) is
// shown whole in a box that scrolls, and selecting it all and copying gives it exactly.
TEST_F(AIToolsSheetTest, ALongResultItemShowsWholeAndCopiesExactly) {
    const QString item = longResultItem();
    // QJsonDocument takes only an object or array at the top, so the item is written inside an
    // array to get its escaping. Taking off the first and last character, the brackets, leaves a
    // quoted JSON string ready to place in an answer.
    const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{item}).toJson(QJsonDocument::Compact));
    const QString value = quoted.mid(1, quoted.size() - 2);
    const struct {
        Tab tab;
        QString answer;
    } cases[] = {
        {Tab::suggest, QStringLiteral(R"({"issues":[%1],"suggestions":[]})").arg(value)},
        {Tab::enrich, QStringLiteral(R"({"improvedDescription":%1})").arg(value)},
        {Tab::draft, QStringLiteral(R"({"title":%1,"promptText":"Plan it"})").arg(value)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.tab));
        auto sheet = openSheet();
        fake.answerNext(1, 200, c.answer.toUtf8());
        // Draft can't run without a goal, so it goes through drafted(). The other tabs can be run
        // as soon as they are shown.
        AIToolPane* pane = c.tab == Tab::draft ? drafted(*this, *sheet, "Plan a sprint review") : nullptr;
        if (!pane) {
            pane = showTab<AIToolPane>(*sheet, c.tab);
            run(pane);
        }
        EXPECT_TRUE(resultTexts(pane).contains(item));
        auto* box = pane->results()->findChild<theme::LongTextEdit*>(QStringLiteral("wholeResultText"));
        ASSERT_NE(box, nullptr);
        // The copy below uses focus and key events, so the box has to be on screen first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->isVisible(); }, kAIWaitMs));
        EXPECT_EQ(box->text(), item);
        EXPECT_LT(sheet->minimumSizeHint().width(), 1000);
        EXPECT_EQ(copiedByKeys(box), item);
    }
}

// A service's error message that is one unbroken megabyte shows its start, wrapped, rather than
// the whole megabyte laid out on the window's thread (seconds for a run with no break).
TEST_F(AIToolsSheetTest, AnUnbrokenErrorMessageShowsItsStartWithinTheSheet) {
    const QString message = test::unbrokenText(1024 * 1024);
    auto sheet = openSheet();
    auto* pane = showTab<app::SuggestPane>(*sheet, Tab::suggest);
    ASSERT_NE(pane, nullptr);
    fake.answerNext(1, 429, QJsonDocument(QJsonObject{{"error", message}}).toJson());
    run(pane);
    // The pane keeps the whole message; only the label is shortened.
    EXPECT_EQ(pane->error(), message);
    QLabel* label = pane->errorLabel();
    sheet->grab();
    EXPECT_TRUE(label->isVisible());
    EXPECT_LT(label->text().size(), 4096);
    // Zero-width spaces and the label's last character are taken off before comparing, so the
    // label may hold break points and a closing mark of its own. The text is copied first because
    // remove() changes the string in place.
    EXPECT_TRUE(message.startsWith(QString(label->text()).remove(QChar(0x200B)).chopped(1)));
    EXPECT_LT(sheet->minimumSizeHint().width(), 1000);
}

TEST_F(AIToolsSheetTest, ASecondRunKeepsTheFirstAnswerAndShowsItsErrorAboveIt) {
    auto sheet = openSheet();
    auto* pane = qobject_cast<app::SuggestPane*>(sheet->pane());
    // No answer is scripted here, so the fake's usual one provides the first result.
    run(pane);
    const QStringList first = resultTexts(pane);
    ASSERT_FALSE(first.isEmpty());

    // The delay holds the second run open long enough to check the loading state before the
    // failure arrives.
    fake.delayNext(1, std::chrono::milliseconds(300));
    fake.answerNext(1, 429, R"({"error":"You have used all 20 suggestions this hour."})");
    // run() would return only after the answer, too late for the checks in between, so the spy and
    // the click are written out here.
    QSignalSpy finished(pane, &AIToolPane::runFinished);
    pane->runButton()->click();
    EXPECT_TRUE(pane->isLoading());
    EXPECT_EQ(pane->runButton()->label(), "Analyzing\u2026");
    EXPECT_FALSE(pane->runButton()->isEnabled());
    EXPECT_EQ(resultTexts(pane), first);
    ASSERT_TRUE(finished.wait(kAIWaitMs));

    EXPECT_EQ(pane->error(), "You have used all 20 suggestions this hour.");
    EXPECT_TRUE(pane->errorLabel()->isVisibleTo(sheet.get()));
    EXPECT_EQ(pane->errorLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(resultTexts(pane), first);
    EXPECT_EQ(pane->runButton()->label(), "Run Suggest");
    EXPECT_TRUE(pane->runButton()->isEnabled());

    // The next run clears the error as it starts.
    run(pane);
    EXPECT_FALSE(pane->error());
    EXPECT_FALSE(pane->errorLabel()->isVisibleTo(sheet.get()));
}

TEST_F(AIToolsSheetTest, FailuresShowTheServiceTextOrTheGenericOne) {
    // Only a JSON object with a string under "error" supplies the shown text. HTML, an empty body,
    // a null error and an array all fall back to "Request failed", whatever the status.
    const struct {
        int status;
        QByteArray body;
        const char* shown;
    } cases[] = {
        {413, R"({"error":"Prompt is too long for this tool"})", "Prompt is too long for this tool"},
        {413, "<html><body>413 Request Entity Too Large</body></html>", "Request failed"},
        {413, "", "Request failed"},
        {429, R"({"error":"Rate limit exceeded. Try again in an hour."})",
         "Rate limit exceeded. Try again in an hour."},
        {401, R"({"error":"Invalid token"})", "Invalid token"},
        {500, R"({"error":null})", "Request failed"},
        {500, R"(["error"])", "Request failed"},
        {400, R"({"error":"<script>alert(1)</script>"})", "<script>alert(1)</script>"},
    };
    auto sheet = openSheet();
    auto* pane = showTab<app::VariantsPane>(*sheet, Tab::variants);
    // One pane serves all cases, so each failure must also replace the text of the one before it.
    for (const auto& c : cases) {
        fake.answerNext(1, c.status, c.body);
        run(pane);
        EXPECT_EQ(pane->error(), c.shown) << c.status << c.body.constData();
        EXPECT_EQ(pane->errorLabel()->text(), c.shown);
    }
    // A 401 of these endpoints never signs out.
    EXPECT_EQ(client.client->currentToken(), account.token);
    EXPECT_EQ(client.expiryNotifications(), 0);

    // An answer of the wrong kind fails the run with the decoder's text.
    fake.answerNext(1, 200, R"({"variants":"one"})");
    run(pane);
    EXPECT_TRUE(pane->error() && !pane->error()->isEmpty());

    client.client->setToken(std::nullopt);
    // Without a token the run has to fail before anything is sent, so the request count is taken
    // first and must not move.
    const int sent = fake.requestCount();
    run(pane);
    EXPECT_EQ(pane->error(), "Session expired");
    EXPECT_EQ(fake.requestCount(), sent);
}

TEST_F(AIToolsSheetTest, EnrichShowsEachProposalItHasAndChangesNothing) {
    const core::CachedPromptPtr prompt = cachedPrompt("Summarise the text");
    auto sheet = openSheet(prompt);
    auto* pane = showTab<app::EnrichPane>(*sheet, Tab::enrich);

    fake.answerNext(1, 200, R"({"improvedPromptText":"Summarise <b>it</b>","noChangesNeeded":false})");
    run(pane);
    EXPECT_EQ(resultTexts(pane), (QStringList{"Improved prompt body", "Summarise <b>it</b>"}));

    // An improved title of "" still gets its section, unlike the empty improved text in Suggest,
    // because here a field that is present counts as a proposal. The two equal tags stay two
    // pills.
    fake.answerNext(1, 200, R"({"improvedTitle":"","tags":["a","a"],"improvedDescription":"D"})");
    run(pane);
    EXPECT_EQ(resultTexts(pane),
              (QStringList{"Improved title", "", "Improved description", "D", "Suggested tags"}));
    QStringList pills;
    for (const auto* pill : pane->results()->findChildren<theme::TagPill*>())
        pills.append(pill->tag());
    EXPECT_EQ(pills, (QStringList{"a", "a"}));

    // An empty tag list is the exception: it shows no heading.
    fake.answerNext(1, 200, R"({"tags":[],"noChangesNeeded":true})");
    run(pane);
    EXPECT_TRUE(resultTexts(pane).isEmpty());

    EXPECT_EQ(prompt->promptText(), "Summarise the text");
    EXPECT_EQ(prompt->title(), "Summary");
    // With no write queued either, the proposals have been displayed and nothing more.
    EXPECT_TRUE(store->pendingWriteOps().isEmpty());
}

TEST_F(AIToolsSheetTest, VariantsShowOneNumberedCardEach) {
    auto sheet = openSheet();
    auto* pane = showTab<app::VariantsPane>(*sheet, Tab::variants);
    EXPECT_EQ(pane->runButton()->label(), "Generate Variants");

    fake.answerNext(1, 200, R"({"variants":["A","A"]})");
    run(pane);
    EXPECT_EQ(resultTexts(pane), (QStringList{"Variant 1", "A", "Variant 2", "A"}));

    fake.answerNext(1, 200, R"({"variants":["1","2","3","4","5"]})");
    run(pane);
    // Each card gives two texts, a heading and a body, so five cards make ten and index 8 is the
    // fifth heading. The request asks for 3, but as many cards are shown as the answer holds.
    EXPECT_EQ(resultTexts(pane).size(), 10);
    EXPECT_EQ(resultTexts(pane).at(8), "Variant 5");

    // A failure keeps the cards; an answer without variants removes them.
    fake.answerNext(1, 500, "");
    run(pane);
    EXPECT_EQ(pane->variants().size(), 5);
    fake.answerNext(1, 200, R"({"cached":true})");
    run(pane);
    EXPECT_TRUE(resultTexts(pane).isEmpty());
    EXPECT_TRUE(pane->variants().isEmpty());
}

TEST_F(AIToolsSheetTest, SwitchingTabsStartsThePaneAfresh) {
    auto sheet = openSheet();
    EXPECT_EQ(sheet->tab(), Tab::suggest);
    run(sheet->pane());
    ASSERT_FALSE(resultTexts(sheet->pane()).isEmpty());
    // Text is typed into Draft before leaving it, so the last check can tell a fresh pane from one
    // that was merely hidden.
    showTab<app::DraftPane>(*sheet, Tab::draft)->goalField()->setPlainText("Goal");
    auto* again = showTab<app::SuggestPane>(*sheet, Tab::suggest);
    EXPECT_FALSE(again->result());
    EXPECT_TRUE(resultTexts(again).isEmpty());
    EXPECT_TRUE(showTab<app::DraftPane>(*sheet, Tab::draft)->goalField()->toPlainText().isEmpty());
}

TEST_F(AIToolsSheetTest, DraftNeedsAGoalAsTyped) {
    auto sheet = openSheet();
    auto* pane = showTab<app::DraftPane>(*sheet, Tab::draft);
    EXPECT_EQ(pane->runButton()->label(), "Generate Draft");
    EXPECT_FALSE(pane->runButton()->isEnabled());
    // A single space is enough here, whereas CreateWithAIDraft::canGenerate turns the same text
    // down. The two rules differ, so they can't share one check.
    pane->goalField()->setPlainText(" ");
    EXPECT_TRUE(pane->runButton()->isEnabled());
}

// Runs the Draft tab for goal and returns its pane with the draft shown.
app::DraftPane* drafted(AIToolsSheetTest& test, AIToolsSheet& sheet, const QString& goal) {
    auto* pane = test.showTab<app::DraftPane>(sheet, Tab::draft);
    pane->goalField()->setPlainText(goal);
    test.run(pane);
    return pane;
}

// The result tells that the creation finished, not that it worked: failures emit the signal too,
// so callers check error() next. wait() counts only a signal that comes after the click has
// returned.
bool create(app::DraftPane* pane) {
    QSignalSpy finished(pane, &app::DraftPane::creationFinished);
    pane->useAsNewPromptButton()->click();
    return finished.wait(kAIWaitMs);
}

TEST_F(AIToolsSheetTest, UseAsNewPromptCreatesOnTheServiceThenCachesWithoutTheOutbox) {
    auto sheet = openSheet();
    app::DraftPane* pane = drafted(*this, *sheet, "Plan a sprint review");
    EXPECT_EQ(resultTexts(pane).first(), "Plan a sprint review");
    const QStringList before = resultTexts(pane);

    ASSERT_TRUE(create(pane));
    EXPECT_FALSE(pane->error());
    // The payload has no output type, and its tags and description come from the draft. In the raw
    // string \n is a JSON escape, so the decoded prompt contains real line breaks.
    EXPECT_EQ(
        lastRequestTo("/api/prompts").json().toObject(),
        object(R"({"title":"Plan a sprint review","prompt":"You are a careful assistant. Plan a sprint )"
               R"(review\n\nAsk one question first if anything is unclear.","isDraft":false,)"
               R"("tags":["drafted"],"description":"Drafted from a goal."})"));
    const QJsonArray onService = fake.prompts(account.userId);
    ASSERT_EQ(onService.size(), 1);
    // The id is the one the service gave, and finding the prompt in the store under it shows that
    // the cache was filled from the service's answer.
    const qint64 id = onService.first().toObject().value("id").toInteger();
    const core::CachedPromptPtr cached = store->prompt(id);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->title(), "Plan a sprint review");
    EXPECT_EQ(cached->syncState(), core::SyncState::synced);
    // A synced prompt with no pending write means it was cached directly. Had it been queued as
    // well, a later sync could create it a second time.
    EXPECT_TRUE(store->pendingWriteOps().isEmpty());
    // The draft stays as it was; the button gives way to the confirmation.
    QStringList after = resultTexts(pane);
    after.removeAll(pane->createdLabel()->text());
    QStringList draftTexts = before;
    // A null QString equals an empty one, so this drops blank entries. A label that was still
    // blank before the creation then makes no difference between the two lists.
    draftTexts.removeAll(QString());
    EXPECT_EQ(after, draftTexts);
    EXPECT_FALSE(pane->useAsNewPromptButton()->isEnabled());
    EXPECT_TRUE(pane->createdLabel()->isVisibleTo(pane));
    EXPECT_EQ(pane->createdLabel()->text(), "Created \u201cPlan a sprint review\u201d");

    // One draft, one prompt: pressing again creates nothing more.
    const int sent = fake.requestCount();
    // Called directly because the button is disabled by now and a click would be ignored.
    pane->useAsNewPrompt();
    EXPECT_EQ(fake.requestCount(), sent);
    EXPECT_EQ(fake.prompts(account.userId).size(), 1);
}

// A double press while the request runs sends one creation; "Open" then shows the new prompt.
TEST_F(AIToolsSheetTest, UseAsNewPromptPressedTwiceCreatesOnePromptAndOffersToOpenIt) {
    std::optional<qint64> opened;
    // Built by hand because openSheet() passes no callback for opening a created prompt.
    auto sheet = std::make_unique<AIToolsSheet>(services(), cachedPrompt("Summarise the text"), nullptr,
                                                [&opened](qint64 id) { opened = id; });
    sheet->show();
    app::DraftPane* pane = drafted(*this, *sheet, "Plan a sprint review");
    fake.delayNext(1, std::chrono::milliseconds(300));
    QSignalSpy finished(pane, &app::DraftPane::creationFinished);
    pane->useAsNewPromptButton()->click();
    EXPECT_FALSE(pane->useAsNewPromptButton()->isEnabled());
    // The disabled button swallows this click. The direct call after it gets past the button, so
    // the pane's own guard against a second creation is tested as well.
    pane->useAsNewPromptButton()->click();
    pane->useAsNewPrompt();
    ASSERT_TRUE(finished.wait(kAIWaitMs));
    ASSERT_EQ(fake.prompts(account.userId).size(), 1);
    EXPECT_EQ(store->allPrompts().size(), 1);

    ASSERT_TRUE(pane->openCreatedButton()->isVisibleTo(pane));
    pane->openCreatedButton()->click();
    // opened stays empty unless the callback ran, so this checks both the call and its id.
    EXPECT_EQ(opened, fake.prompts(account.userId).first().toObject().value("id").toInteger());
}

// A creation that failed may be tried again from the same draft.
TEST_F(AIToolsSheetTest, AFailedCreationCanBeRetried) {
    auto sheet = openSheet();
    app::DraftPane* pane = drafted(*this, *sheet, "Plan a sprint review");
    // Only one answer is scripted, so the second attempt gets the fake's normal handling and
    // succeeds.
    fake.answerNext(1, 500, R"({"error":"Try later"})");
    ASSERT_TRUE(create(pane));
    EXPECT_EQ(pane->error(), "Try later");
    EXPECT_TRUE(pane->useAsNewPromptButton()->isEnabled());
    ASSERT_TRUE(create(pane));
    EXPECT_EQ(fake.prompts(account.userId).size(), 1);
}

TEST_F(AIToolsSheetTest, UseAsNewPromptSendsOnlyWhatTheDraftHasAndNeedsItsText) {
    auto sheet = openSheet();
    fake.answerNext(1, 200, R"({"promptText":"P"})");
    app::DraftPane* pane = drafted(*this, *sheet, "Goal");
    ASSERT_TRUE(create(pane));
    EXPECT_EQ(lastRequestTo("/api/prompts").json().toObject(),
              object(R"({"title":"Drafted prompt","prompt":"P","isDraft":false})"));

    fake.answerNext(1, 200, R"({"title":"Only a title"})");
    pane = drafted(*this, *sheet, "Goal");
    EXPECT_EQ(resultTexts(pane), QStringList{"Only a title"});
    // Counted after the draft request itself, so any increase would come from the button. A draft
    // without prompt text has nothing to create from.
    const int sent = fake.requestCount();
    pane->useAsNewPromptButton()->click();
    EXPECT_EQ(fake.requestCount(), sent);
}

TEST_F(AIToolsSheetTest, AFailedCreationShowsItsErrorAndCachesNothing) {
    auto sheet = openSheet();
    // Both fields are present though empty, so unlike a draft that lacks its text, this one starts
    // a creation, which then ends in an error.
    fake.answerNext(1, 200, R"({"title":"","promptText":""})");
    app::DraftPane* pane = drafted(*this, *sheet, "Goal");
    ASSERT_TRUE(create(pane));
    EXPECT_EQ(pane->error(), "A prompt needs a title or text");
    EXPECT_TRUE(store->allPrompts().isEmpty());
}

TEST_F(AIToolsSheetTest, RequestsOutlivingTheirPaneOrSheetStillComplete) {
    // Watches the shared network manager, not a pane, so replies are still counted once the pane
    // or sheet that asked for them is gone.
    QSignalSpy answered(&client.network, &QNetworkAccessManager::finished);
    auto sheet = openSheet();
    app::DraftPane* pane = drafted(*this, *sheet, "Write release notes");
    ASSERT_EQ(answered.size(), 1);

    // A creation whose sheet has closed is still created and cached.
    fake.delayNext(1, std::chrono::milliseconds(300));
    pane->useAsNewPromptButton()->click();
    // Destroys the sheet and its pane while the creation is still on its way, so caching must not
    // depend on either.
    sheet.reset();
    ASSERT_TRUE(waitUntil([&] { return store->allPrompts().size() == 1; }, kAIWaitMs));
    EXPECT_EQ(store->allPrompts().first()->title(), "Write release notes");
    EXPECT_TRUE(store->pendingWriteOps().isEmpty());

    // A run whose pane was left, and one whose sheet closed, end without anything to show.
    sheet = openSheet();
    fake.delayNext(1, std::chrono::milliseconds(300));
    sheet->pane()->runButton()->click();
    // Leaves Suggest with its delayed run still open. That late answer must not disturb the pane
    // now shown.
    auto* variants = showTab<app::VariantsPane>(*sheet, Tab::variants);
    run(variants);
    EXPECT_EQ(variants->variants().size(), 3);
    fake.delayNext(1, std::chrono::milliseconds(300));
    variants->runButton()->click();
    sheet.reset();
    // The five replies are the draft, the creation, the abandoned Suggest run and two Variants
    // runs, the last of which outlives its sheet.
    ASSERT_TRUE(waitUntil([&] { return answered.size() == 5; }, kAIWaitMs));
}

TEST_F(AIToolsSheetTest, HeaderAndTabs) {
    auto sheet = openSheet();
    EXPECT_EQ(sheet->windowTitle(), "AI Tools");
    EXPECT_EQ(sheet->size(), QSize(640, 540));
    const Tab tabs[] = {Tab::suggest, Tab::draft, Tab::enrich, Tab::variants};
    QStringList titles;
    for (Tab tab : tabs) {
        titles.append(sheet->tabButton(tab)->text());
        EXPECT_FALSE(sheet->tabButton(tab)->icon().isNull()) << AIToolsSheet::symbol(tab).toStdString();
    }
    EXPECT_EQ(titles, (QStringList{"Suggest", "Draft", "Enrich", "Variants"}));
    sheet->closeButton()->click();
    // Closing only hides the sheet here; the test's pointer still owns it, so it can be asked.
    EXPECT_FALSE(sheet->isVisible());
}

// The chosen tab and the run button carry white labels on the accent: in dark as in light they
// read as small text must (4.5:1).
TEST_F(AIToolsSheetTest, TheChosenTabAndTheRunButtonReadInBothAppearances) {
    for (const auto appearance : {theme::Appearance::light, theme::Appearance::dark}) {
        // openSheet() would show the sheet before its palette is set, so it is built here, given
        // the palette, then shown.
        auto sheet = std::make_unique<AIToolsSheet>(services(), cachedPrompt("Summarise the text"));
        sheet->setPalette(theme::SystemColors::palette(appearance));
        sheet->show();
        // Lets pending style and layout events run, so the grabbed images show the new palette.
        QApplication::processEvents();
        const char* name = appearance == theme::Appearance::dark ? "dark" : "light";
        EXPECT_GE(labelContrast(sheet->tabButton(Tab::suggest)->grab().toImage()), 4.5) << name;
        EXPECT_GE(labelContrast(sheet->pane()->runButton()->grab().toImage()), 4.5) << name;
    }
}

// The divider under the tabs is a hairline, not a rule in the text colour.
TEST_F(AIToolsSheetTest, TheDividerIsAHairlineInBothAppearances) {
    for (const auto appearance : {theme::Appearance::light, theme::Appearance::dark}) {
        auto sheet = std::make_unique<AIToolsSheet>(services(), cachedPrompt("Summarise the text"));
        sheet->setPalette(theme::SystemColors::palette(appearance));
        sheet->show();
        QApplication::processEvents();
        // The whole sheet is examined, so a hard rule anywhere in it fails the test, not just one
        // under the tabs.
        EXPECT_EQ(hardRules(sheet->grab().toImage()), QList<int>{})
            << (appearance == theme::Appearance::dark ? "dark" : "light");
    }
}

} // namespace
} // namespace cadrel::test
