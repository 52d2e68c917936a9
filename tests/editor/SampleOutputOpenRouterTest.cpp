// Sample output from OpenRouter over real HTTP: the fake OpenRouter on 127.0.0.1 streams the
// answer into the form, and Stop closes the connection.
#include "app/editor/OpenRouterSampleOutput.h"
#include "app/editor/PromptFormController.h"
#include "app/editor/PromptFormModel.h"
#include "core/openrouter/ModelCatalog.h"
#include "core/openrouter/OpenRouterClient.h"
#include "core/openrouter/OpenRouterKey.h"
#include "tests/editor/PromptFormFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeOpenRouter.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace cadrel::test {
namespace {

class SampleOutputOpenRouterTest : public PromptFormFixture {
protected:
    // The three lambdas read, write and clear one heap string they own together, so it outlives
    // this call and a write or clear shows up in the next read. Clearing empties the string but
    // the read lambda still returns a filled optional, not nullopt.
    static core::OpenRouterKey::Backend keyBackend(QString stored) {
        auto key = std::make_shared<QString>(std::move(stored));
        return {[key] { return std::optional<QString>(*key); }, [key](const QString& k) { *key = k; },
                [key] { key->clear(); }};
    }

    // The order of these members matters: client and catalog are built from network and
    // router.root(), and generation from client, catalog and key. C++ initialises members in
    // declaration order, so moving one above what it uses would hand over an unbuilt object.
    FakeOpenRouter router;
    QNetworkAccessManager network;
    core::OpenRouterClient client{network, router.root()};
    core::ModelCatalog catalog{network, router.root()};
    core::OpenRouterKey key{keyBackend("sk-or-test")};
    app::OpenRouterSampleOutput generation{client, catalog, key};
};

TEST_F(SampleOutputOpenRouterTest, StreamedAnswerIsAppendedAsItArrives) {
    router.queueChat(
        200, {FakeOpenRouter::deltaEvent("Hel"), FakeOpenRouter::deltaEvent("lo"), "data: [DONE]\n\n"},
        std::chrono::milliseconds(30));
    app::PromptFormView form(app::NewPromptSeed::blank(), services(generation));
    form.bodyEditor()->setPlainText("Write about {{topic}}");
    // The form is never shown in this test, so isVisible() would be false; isVisibleTo() asks
    // whether the button would appear if the form did.
    ASSERT_TRUE(form.generateButton()->isVisibleTo(&form));
    form.model().generateModel = "openai/gpt-4o-mini";
    form.controller().startGeneration();
    // This wait relies on startGeneration() having set aiGenerating before it returns. Otherwise
    // the condition would hold at once and the checks would run before the answer came.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.model().aiGenerating; }, kWaitMs));
    EXPECT_EQ(form.outputEditor()->toPlainText(), "Hello");
    EXPECT_FALSE(form.model().aiGenerateError);
    const QJsonObject body = router.requests().last().json().toObject();
    EXPECT_EQ(body.value("model").toString(), "openai/gpt-4o-mini");
    // The prompt goes out as typed: {{topic}} is sent literally, not filled in.
    EXPECT_EQ(body.value("messages").toArray().at(0).toObject().value("content").toString(),
              "Write about {{topic}}");
    // Unset options have to be missing from the JSON altogether, as contains() would be true for a
    // null value too.
    EXPECT_FALSE(body.contains("temperature"));
    EXPECT_FALSE(body.contains("max_tokens"));
}

TEST_F(SampleOutputOpenRouterTest, StopAbortsTheRequest) {
    // The long pause between pieces leaves time to see "first" and stop before " second" is due.
    router.queueChat(200,
                     {FakeOpenRouter::deltaEvent("first"), FakeOpenRouter::deltaEvent(" second"),
                      FakeOpenRouter::deltaEvent(" third"), "data: [DONE]\n\n"},
                     std::chrono::milliseconds(400));
    app::PromptFormView form(app::NewPromptSeed::blank(), services(generation));
    form.model().promptBody = "body";
    form.model().generateModel = "x/y";
    form.controller().startGeneration();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.model().outputText == "first"; }, kWaitMs));
    form.controller().toggleGeneration(); // Stop
    // Checked with no event loop turn in between, so stopping has to clear the flag within the
    // call itself.
    EXPECT_FALSE(form.model().aiGenerating);
    // The server learns of the closed connection only after the call returns, so this has to be
    // waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return router.abandonedStreams() == 1; }, kWaitMs));
    // The text received before the stop is kept, and stopping on purpose does not count as an
    // error.
    EXPECT_EQ(form.model().outputText, "first");
    EXPECT_FALSE(form.model().aiGenerateError);
}

TEST_F(SampleOutputOpenRouterTest, ClosingTheFormAbortsTheRequest) {
    router.queueChat(200,
                     {FakeOpenRouter::deltaEvent("a"), FakeOpenRouter::deltaEvent("b"), "data: [DONE]\n\n"},
                     std::chrono::milliseconds(400));
    // Held by pointer so that the test can destroy the form while the answer is still streaming.
    auto form = std::make_unique<app::PromptFormView>(app::NewPromptSeed::blank(), services(generation));
    form->model().promptBody = "body";
    form->model().generateModel = "x/y";
    form->controller().startGeneration();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->model().outputText == "a"; }, kWaitMs));
    // The generation service belongs to the fixture and outlives the form, so the abort has to
    // come from the form's own teardown. From here on only the router may be read.
    form.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return router.abandonedStreams() == 1; }, kWaitMs));
}

// A model that never stops, answering as fast as loopback carries it: the editor keeps what fits
// under the answer limit, the run ends there (the request is closed) and the form says why.
TEST_F(SampleOutputOpenRouterTest, AnEndlessFastAnswerIsCutOffAtTheAnswerLimit) {
    core::StreamLimits limits;
    limits.maxAnswerCharacters = 200'000; // the default's million takes seconds to lay out
    client.setStreamLimits(limits);
    // With nothing queued, a chat request now gets an answer that does not end by itself.
    router.setEndlessUnscriptedChats(true);
    app::PromptFormView form(app::NewPromptSeed::blank(), services(generation));
    form.resize(720, 640);
    form.show();
    form.bodyEditor()->setPlainText("Go on forever");
    form.generateButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.generateSetup()->isVisible(); }, kWaitMs));
    // This run goes through the widgets: the first click opens the setup panel, and its own
    // button, found by object name, starts the run.
    form.generateSetup()->findChild<QPushButton*>("generate")->click();
    // Proves that the run has begun; without it the next wait could succeed before the start,
    // while aiGenerating is still false.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form.model().aiGenerating && !form.model().outputText.isEmpty(); }, kWaitMs));

    // Streaming and laying out 200,000 characters takes longer than the usual wait allows for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.model().aiGenerating; }, 60000));
    const qsizetype limit = limits.maxAnswerCharacters;
    // The size must match exactly, so a piece that crosses the limit has to be cut to fit, neither
    // dropped nor kept whole.
    EXPECT_EQ(form.model().outputText.size(), limit);
    EXPECT_EQ(form.outputEditor()->text(), form.model().outputText);
    EXPECT_TRUE(form.model().outputText.startsWith("w0 w1 "));
    EXPECT_TRUE(form.generateButton()->text().contains("AI Generate"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return router.abandonedStreams() == 1; }, kWaitMs));
    // Reaching the limit is reported through the message label, not as an error.
    EXPECT_FALSE(form.model().aiGenerateError);
    EXPECT_TRUE(form.generateMessage()->isVisible());
    EXPECT_EQ(form.generateMessage()->text().toStdString(),
              app::PromptFormController::outputCutMessage(limit).toStdString());

    // The next run starts afresh, without the note.
    router.setEndlessUnscriptedChats(false);
    router.queueChat(200, {FakeOpenRouter::deltaEvent("short"), "data: [DONE]\n\n"});
    form.controller().startGeneration();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.model().aiGenerating; }, kWaitMs));
    EXPECT_EQ(form.outputEditor()->toPlainText(), "short");
    EXPECT_FALSE(form.generateMessage()->isVisible());
}

TEST_F(SampleOutputOpenRouterTest, ErrorStatusShowsTheClientsMessageAndKeyIsHeldInMemory) {
    router.queueChat(402, {R"({"error":{"message":"Insufficient credits"}})"});
    app::PromptFormView form(app::NewPromptSeed::blank(), services(generation));
    form.model().promptBody = "body";
    form.model().generateModel = "x/y";
    form.controller().startGeneration();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.model().aiGenerating; }, kWaitMs));
    // An ASSERT, because the lines below dereference the optional.
    ASSERT_TRUE(form.model().aiGenerateError);
    // The message has to carry both the HTTP status and the text from the server's JSON error.
    EXPECT_TRUE(form.model().aiGenerateError->contains("402"));
    EXPECT_TRUE(form.model().aiGenerateError->contains("Insufficient credits"));

    // Removing the key in Settings hides the button at once.
    EXPECT_TRUE(form.controller().canGenerate());
    // canGenerate() is asked again straight away, so its answer has to follow the key's present
    // state and not a value saved when the form was built.
    key.remove();
    EXPECT_FALSE(form.controller().canGenerate());
}

} // namespace
} // namespace cadrel::test
