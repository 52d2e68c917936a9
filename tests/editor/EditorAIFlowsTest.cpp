// The editor's AI actions against the fake service over HTTP: what each sends, the shared
// suggestions panel and error banner, the strict answer records, and that no answer of these
// endpoints ends the session.
#include "app/ai/SuggestImprovementsErrorBanner.h"
#include "app/ai/SuggestImprovementsPanel.h"
#include "app/editor/PromptFormController.h"
#include "app/editor/PromptFormModel.h"
#include "app/editor/PromptFormView.h"
#include "core/api/NotificationCenter.h"
#include "tests/editor/PromptFormFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/LongTextProbe.h"
#include "tests/support/WaitUntil.h"
#include "theme/LongTextEdit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

using app::SuggestImprovementsPanel;

// Runs the form's three AI actions (improve, fill, tags) through its controller against a fake
// HTTP service, then checks the recorded request, the form's model and the widgets. A test opens a
// form with a body, queues answers with answerNext when it wants something other than the fake's
// canned ones, and awaits the controller's task before it looks at results. Queueing has to come
// before the call, since a request takes the next queued answer. The notification spy is a member,
// so it listens before the test body starts and sessionEndedNotice can search everything posted
// since.
struct EditorAIFlowsTest : PromptFormFixture {
    QSignalSpy posted{&core::NotificationCenter::instance(), &core::NotificationCenter::posted};

    // The form is shown first because a child of a hidden window never reports isVisible(), which
    // the banner and panel checks rely on. The body goes in through the editor, as typed text
    // would, not straight into the model.
    std::unique_ptr<app::PromptFormView> formWithBody(const QString& body) {
        auto form = newForm();
        form->show();
        form->bodyEditor()->setPlainText(body);
        return form;
    }
    bool sessionEndedNotice() const {
        for (const QList<QVariant>& args : posted) {
            if (args.at(0).toString() == core::Notifications::authSessionExpired)
                return true;
        }
        return false;
    }
};

TEST_F(EditorAIFlowsTest, SuggestSendsTheTrimmedBodyAndShowsTheSharedPanel) {
    auto form = formWithBody("  Summarise the <b>text</b>\t");
    awaitTask(form->controller().suggestImprovements());

    const QList<FakeRequest> sent = requestsTo("POST", "/api/prompts/suggest");
    ASSERT_EQ(sent.size(), 1);
    // The whole object is compared, so an extra key fails too. The two leading spaces and the
    // closing tab are gone, while the markup inside the text is sent as typed.
    EXPECT_EQ(sent[0].json().toObject(), (QJsonObject{{"promptText", "Summarise the <b>text</b>"}}));
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + account.token.toUtf8());
    EXPECT_TRUE(sent[0].header("X-App-Version").isEmpty());

    SuggestImprovementsPanel* panel = form->suggestionsPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(waitUntil([&] { return panel->isVisible(); }));
    EXPECT_TRUE(panel->findChild<QWidget*>("issuesSection"));
    EXPECT_TRUE(panel->findChild<QWidget*>("suggestionsSection"));
    EXPECT_FALSE(panel->findChild<QWidget*>("noChangesCallout"));
    EXPECT_FALSE(panel->findChild<QLabel*>("cachedBadge"));
    EXPECT_EQ(panel->findChild<QLabel*>("remainingCount")->text(), "(19 requests left this hour)");
    const QString improved = "Summarise the <b>text</b>\n\nAnswer in three short paragraphs.";
    // Had the text been set as HTML, toPlainText() would have lost the <b> tags; equality shows
    // they were kept as literal characters.
    EXPECT_EQ(panel->improvedText()->toPlainText(), improved);
    EXPECT_FALSE(form->suggestError()->isVisibleTo(form.get()));

    // Apply puts the text into the body; the panel stays, now made for that text.
    panel->applyButton()->click();
    EXPECT_EQ(form->bodyEditor()->toPlainText(), improved);
    EXPECT_EQ(form->model().suggestSourceText, improved);
    EXPECT_FALSE(form->model().suggestionOutdated());
    // The panel is asked for again instead of using the earlier pointer, which Apply may have left
    // behind by building a new panel.
    ASSERT_TRUE(form->suggestionsPanel());
    EXPECT_TRUE(form->suggestionsPanel()->findChild<QLabel*>("identicalBadge"));

    ASSERT_TRUE(waitUntil([&] { return form->suggestionsPanel()->isVisible(); }));
    form->suggestionsPanel()->closeButton()->click();
    EXPECT_FALSE(form->suggestionsPanel());
    EXPECT_FALSE(form->model().suggestResult);
    // Deferred deletes wait for the event loop, which a test body does not return to, so they are
    // delivered by hand. Only then can findChild show that no panel is left in the form's widget
    // tree.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form->findChild<SuggestImprovementsPanel*>());
}

TEST_F(EditorAIFlowsTest, FailedSuggestionsShowTheirTextInTheBannerAndKeepTheSession) {
    auto form = formWithBody("Summarise");
    // Expected text per answer: 413 gets the form's own wording, other statuses show the service's
    // "error" value, and a body that is empty or not JSON falls back to "Request failed". Two rows
    // are 401, the status most likely to end a session.
    const struct {
        int status;
        const char* body;
        const char* shown;
    } cases[] = {
        {413, R"({"error":"Payload too large"})", "Prompt is too long to analyze."},
        {429, R"({"error":"Hourly limit reached"})", "Hourly limit reached"},
        {401, R"({"error":"Invalid or expired token"})", "Invalid or expired token"},
        {401, "", "Request failed"},
        {500, "<html>Oops</html>", "Request failed"},
        {400, R"({"error":"<b>bad</b> input"})", "<b>bad</b> input"},
    };
    for (const auto& c : cases) {
        fake.answerNext(1, c.status, c.body);
        awaitTask(form->controller().suggestImprovements());
        const app::SuggestImprovementsErrorBanner* banner = form->suggestError();
        EXPECT_TRUE(banner->isVisible()) << c.status;
        EXPECT_EQ(banner->message(), c.shown) << c.status;
        // With QLabel's default automatic format, the "<b>bad</b> input" row would be drawn as
        // bold text instead of showing its tags.
        EXPECT_EQ(banner->messageLabel()->textFormat(), Qt::PlainText);
        EXPECT_FALSE(form->model().suggesting);
    }
    EXPECT_EQ(api->currentToken(), account.token);
    EXPECT_FALSE(sessionEndedNotice());

    // Still signed in: the next request goes out with the token and clears the banner.
    awaitTask(form->controller().suggestImprovements());
    EXPECT_FALSE(form->suggestError()->isVisible());
    EXPECT_TRUE(form->suggestionsPanel());
    // The list also holds the requests of the loop above, so the last one is the request just
    // made.
    EXPECT_EQ(requestsTo("POST", "/api/prompts/suggest").last().header("Authorization"),
              "Bearer " + account.token.toUtf8());

    // A failure keeps the earlier answer beside the banner; dismissing clears both.
    fake.answerNext(1, 429, R"({"error":"Hourly limit reached"})");
    awaitTask(form->controller().suggestImprovements());
    EXPECT_TRUE(form->suggestError()->isVisible());
    ASSERT_TRUE(form->suggestionsPanel());
    form->suggestionsPanel()->closeButton()->click();
    EXPECT_FALSE(form->suggestError()->isVisible());
    EXPECT_FALSE(form->suggestionsPanel());
}

// A service's error message that is one unbroken megabyte shows its start, wrapped, rather than
// the whole megabyte laid out on the window's thread (seconds for a run with no break).
TEST_F(EditorAIFlowsTest, AnUnbrokenErrorMessageShowsItsStartWithinTheForm) {
    const QString message = test::unbrokenText(1024 * 1024);
    auto form = formWithBody("Summarise");
    fake.answerNext(1, 429, QJsonDocument(QJsonObject{{"error", message}}).toJson());
    awaitTask(form->controller().suggestImprovements());
    const app::SuggestImprovementsErrorBanner* banner = form->suggestError();
    EXPECT_EQ(banner->message(), message);
    // Rendering the form forces its pending layout, so the label really has to lay out its text
    // before it is measured.
    form->grab();
    EXPECT_TRUE(banner->isVisible());
    EXPECT_LT(banner->messageLabel()->text().size(), 4096);
    // Zero-width spaces are taken out because they are break points added for wrapping, not part
    // of the message. The last character is left out of the comparison, so a mark at the cut may
    // differ; what remains must be the message's exact beginning.
    EXPECT_TRUE(message.startsWith(QString(banner->messageLabel()->text()).remove(QChar(0x200B)).chopped(1)));
    // A wrapped label is at least as wide as its longest unbreakable run, so without break points
    // the message would push the form's minimum width far past this.
    EXPECT_LT(form->minimumSizeHint().width(), 1000);
}

TEST_F(EditorAIFlowsTest, FillAndTagRequestsNeverSignOutEither) {
    auto form = formWithBody("Summarise");
    // Two answers are queued, one for each of the two calls that follow.
    fake.answerNext(2, 401, R"({"error":"Invalid or expired token"})");
    awaitTask(form->controller().fillMetadata());
    awaitTask(form->controller().suggestTags());
    EXPECT_EQ(form->model().metaFillError, "Invalid or expired token");
    EXPECT_EQ(form->model().tagSuggestError, "Invalid or expired token");
    EXPECT_EQ(api->currentToken(), account.token);
    EXPECT_FALSE(sessionEndedNotice());

    // The tag request has no size text of its own; the fill has.
    fake.answerNext(2, 413, R"({"error":"Payload too large"})");
    awaitTask(form->controller().fillMetadata());
    awaitTask(form->controller().suggestTags());
    EXPECT_EQ(form->model().metaFillError, "Prompt is too long for AI metadata fill.");
    EXPECT_EQ(form->model().tagSuggestError, "Payload too large");

    // The canned answers go through the strict records and fill the form.
    awaitTask(form->controller().fillMetadata());
    EXPECT_EQ(form->model().title, "Clear summary");
    EXPECT_EQ(form->model().tags, (QStringList{"writing", "summary"}));
    // QJsonObject::keys() is sorted, so the expected list is alphabetical. The output keys and the
    // title are sent even though only the body was filled in.
    EXPECT_EQ(requestsTo("POST", "/api/ai/enrich-prompt").last().json().toObject().keys(),
              (QStringList{"description", "outputText", "outputType", "promptText", "title"}));
    awaitTask(form->controller().suggestTags());
    ASSERT_TRUE(form->model().tagSuggestResult);
    EXPECT_EQ(form->model().tagSuggestResult->tags, (QStringList{"writing", "summary"}));
}

// What the service answers with a key of the wrong type is a failure, not a partial answer.
TEST_F(EditorAIFlowsTest, AnswersOfTheWrongShapeChangeNothing) {
    auto form = formWithBody("Summarise");
    // "true" is a string where a boolean is expected. The title beside it is well formed, yet it
    // must not reach the form, which stays at "".
    fake.answerNext(1, 200, R"({"improvedTitle":"New title","noChangesNeeded":"true"})");
    awaitTask(form->controller().fillMetadata());
    EXPECT_TRUE(form->model().metaFillError);
    EXPECT_EQ(form->model().title, "");

    // One number among the tags rejects the whole list; "writing" is not kept on its own.
    fake.answerNext(1, 200, R"({"tags":["writing",1]})");
    awaitTask(form->controller().suggestTags());
    EXPECT_TRUE(form->model().tagSuggestError);
    EXPECT_FALSE(form->model().tagSuggestResult);

    // Here the count is the string "3", so the valid issues list is not shown either.
    fake.answerNext(1, 200, R"({"issues":["Vague"],"remaining":"3"})");
    awaitTask(form->controller().suggestImprovements());
    EXPECT_TRUE(form->suggestError()->isVisible());
    EXPECT_FALSE(form->suggestionsPanel());
}

TEST_F(EditorAIFlowsTest, WithoutASessionNothingIsSent) {
    auto form = formWithBody("Summarise");
    // The token is dropped after the form is built, and the record is cleared after that, so the
    // count of 0 below covers just the three actions. "Session expired" therefore comes from the
    // client, with no answer from the service.
    api->setToken(std::nullopt);
    fake.clearRequests();
    awaitTask(form->controller().fillMetadata());
    awaitTask(form->controller().suggestImprovements());
    awaitTask(form->controller().suggestTags());
    EXPECT_EQ(fake.requestCount(), 0);
    EXPECT_EQ(form->model().metaFillError, "Session expired");
    EXPECT_EQ(form->suggestError()->message(), "Session expired");
    EXPECT_EQ(form->model().tagSuggestError, "Session expired");
}

} // namespace
} // namespace cadrel::test
