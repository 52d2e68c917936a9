#include "app/common/AppNotifications.h"
#include "app/playground/PlaygroundNotifications.h"
#include "core/api/NotificationCenter.h"
#include "core/openrouter/OpenRouterStream.h"
#include "core/store/WriteOp.h"
#include "tests/playground/PlaygroundFixture.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <functional>

using namespace cadrel;
using namespace std::chrono_literals;
using test::FakeOpenRouter;

namespace {

class PlaygroundRunTest : public test::PlaygroundFixture {
protected:
    // The center is shared by the whole process, so the spy also records posts with other names.
    // It connects after the base fixture is constructed, and posts made before that are not in it.
    QSignalSpy historyPosts{&core::NotificationCenter::instance(), &core::NotificationCenter::posted};

    // The first argument of a recorded post is its name. A post with another name adds 0, so the
    // result counts history changes and not notifications in general.
    int historyChangedCount() const {
        int count = 0;
        for (const QList<QVariant>& post : historyPosts)
            count += post.at(0).toString() == app::PlaygroundNotifications::historyChanged ? 1 : 0;
        return count;
    }
    // Gives one more chunk than asked for: slowDeltas(2) is "w0 ", "w1 " and the closing [DONE].
    // The numbered words show how far the answer had come when it was interrupted.
    QList<QByteArray> slowDeltas(int count) {
        QList<QByteArray> chunks;
        for (int i = 0; i < count; ++i)
            chunks.append(FakeOpenRouter::deltaEvent(QStringLiteral("w%1 ").arg(i)));
        chunks.append("data: [DONE]\n\n");
        return chunks;
    }
};

TEST_F(PlaygroundRunTest, ARunStreamsTextIntoTheModelAndIsRecorded) {
    // The blanks around the text are there to be trimmed: the request checked below carries "Be
    // brief." without them.
    model.setSystemMessage("  Be brief. ");
    model.setUserMessage("Say hi");
    // No [DONE] is queued, so this run ends because the answer ends, and it must still count as a
    // completed one.
    openRouter.queueChat(200, {FakeOpenRouter::deltaEvent("Hel"), FakeOpenRouter::deltaEvent("lo")}, 20ms);
    controller.run();
    // run() returns before the answer has come in; the text arrives later, while waitForRunEnd()
    // turns the event loop.
    EXPECT_TRUE(model.isRunning());
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(model.responseText(), "Hello");
    EXPECT_FALSE(model.error().has_value());
    EXPECT_TRUE(model.completedAt().has_value());

    // Both texts are expected in the content of the first message, each under its own heading,
    // rather than in a system and a user message.
    const QJsonObject body = openRouter.requests().last().json().toObject();
    EXPECT_EQ(body.value("messages").toArray().first().toObject().value("content").toString(),
              "[System]\nBe brief.\n\n[User]\nSay hi");
    // The test sets neither number, so these are the values the fixture's model starts with.
    EXPECT_DOUBLE_EQ(body.value("temperature").toDouble(), 0.7);
    EXPECT_EQ(body.value("max_tokens").toInteger(), 2048);

    const QList<app::PlaygroundHistoryEntry> entries = history.load();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().responseText, "Hello");
    EXPECT_EQ(entries.first().userMessage, "Say hi");
    // Said once the entry is in the file, which a later turn of the event loop hears of.
    EXPECT_TRUE(QTest::qWaitFor([&] { return historyChangedCount() == 1; }, 10000));
    // Waiting until the count is 1 would also pass if a second post came a moment later. The extra
    // 50 ms give such a post time to arrive before the count is taken again.
    QTest::qWait(50);
    EXPECT_EQ(historyChangedCount(), 1);
}

TEST_F(PlaygroundRunTest, StopAbortsTheRequestKeepsAndRecordsWhatArrived) {
    model.setUserMessage("Tell a long story");
    openRouter.queueChat(200, slowDeltas(40), 80ms);
    controller.run();
    // Each of the first words is three characters long, so six characters are "w0 w1 ". The stop
    // then falls early in an answer of forty words.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.responseText().size() >= 6; }, 10000));
    controller.run(); // the Run/Stop control while running: Stop
    EXPECT_FALSE(model.isRunning());
    // Taken directly after the stop, with no turn of the event loop between, so a word that
    // arrives later shows up as a difference.
    const QString stoppedText = model.responseText();
    EXPECT_TRUE(QTest::qWaitFor([&] { return openRouter.abandonedStreams() == 1; }, 10000));
    // Longer than two of the 80 ms steps of the answer, so a stream that was still connected would
    // have delivered more by now.
    QTest::qWait(200);
    EXPECT_EQ(model.responseText(), stoppedText);
    ASSERT_EQ(history.load().size(), 1);
    EXPECT_EQ(history.load().first().responseText, stoppedText);
}

TEST_F(PlaygroundRunTest, AStoppedRunNeverReachesTheNextOne) {
    model.setUserMessage("first");
    openRouter.queueChat(200, slowDeltas(30), 60ms);
    // The second answer is the slower one, which leaves time for a late word of the first run to
    // land in the model and spoil the comparison below.
    openRouter.queueChat(200, {FakeOpenRouter::deltaEvent("second run"), "data: [DONE]\n"}, 300ms);
    controller.run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.responseText().isEmpty(); }, 10000));
    controller.stop();
    // Follows the stop without a turn of the event loop, so whatever the first request still has
    // to deliver or tidy up happens while the second run is under way.
    controller.run();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(model.responseText(), "second run");
    // The stopped run is recorded as well, which makes two entries, and the list starts with the
    // newest.
    EXPECT_EQ(history.load().size(), 2);
    EXPECT_EQ(history.load().first().responseText, "second run");
}

TEST_F(PlaygroundRunTest, AFailedRunKeepsItsTextShowsTheErrorAndRecordsNothing) {
    model.setUserMessage("x");
    // A stream cut off without "[DONE]" still ends normally with what arrived.
    openRouter.queueChat(200, {FakeOpenRouter::deltaEvent("partial"), "data: "});
    controller.run();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(model.responseText(), "partial");
    // The run above ended normally and may have left an entry, so the failed run is measured
    // against this count and not against zero.
    const int recorded = history.load().size();

    // The status and the message nested in the body both end up in the text shown to the user.
    openRouter.queueChat(401, {R"({"error":{"message":"No auth credentials found"}})"});
    controller.run();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(model.error(), "OpenRouter (401) — No auth credentials found");
    EXPECT_EQ(history.load().size(), recorded);

    // No answer is queued for the next run: without a key it ends with a request to add one.
    key.remove();
    controller.run();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(model.error(), "Add your OpenRouter API key in Settings → AI.");
}

TEST_F(PlaygroundRunTest, ARunWithoutOutputIsNotRecorded) {
    model.setUserMessage("x");
    openRouter.queueChat(200, {"data: [DONE]\n"});
    controller.run();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_TRUE(model.responseText().isEmpty());
    // The run does count as completed. It is the missing text that keeps it out of the history,
    // and with no entry written there is no change to post either.
    EXPECT_TRUE(model.completedAt().has_value());
    EXPECT_TRUE(history.load().isEmpty());
    EXPECT_EQ(historyChangedCount(), 0);
}

TEST_F(PlaygroundRunTest, ParametersFollowTheCatalogAndImageModelsSendNone) {
    // The catalog entry names top_p as the parameter this model takes, so temperature and
    // max_tokens must be left out of its request.
    model.setAvailableModels({{"m/plain", "M: Plain", "Plain", "M", {"top_p"}, {"text"}, {}, {}}});
    model.setModel("m/plain");
    model.setUserMessage("x");
    // Set by hand, so that max_tokens is missing from the body because of the catalog and not for
    // want of a value.
    model.setMaxTokens(2048.9);
    openRouter.queueChat(200, {"data: [DONE]\n"});
    controller.run();
    ASSERT_TRUE(waitForRunEnd());
    QJsonObject body = openRouter.requests().last().json().toObject();
    EXPECT_FALSE(body.contains("temperature"));
    EXPECT_FALSE(body.contains("max_tokens"));

    // This id is not in the catalog set above and is still handled as an image model: the answer
    // is one JSON object and not a stream of events.
    model.setModel("black-forest-labs/flux-pro");
    openRouter.queueChat(200, {R"({"choices":[{"message":{"content":"done","images":[]}}]})"});
    controller.run();
    ASSERT_TRUE(waitForRunEnd());
    body = openRouter.requests().last().json().toObject();
    // The default of true makes a missing "stream" fail too: the request has to say false
    // outright.
    EXPECT_FALSE(body.value("stream").toBool(true));
    EXPECT_FALSE(body.contains("temperature"));
    // The answer holds text but an empty list of images, which for an image model is an error and
    // not a result.
    EXPECT_EQ(model.error(), "OpenRouter returned no image data.");
}

TEST_F(PlaygroundRunTest, ALoadRequestWaitsForThePaneAndFollowsTheRules) {
    cachePrompt(7, "", "Summarise {{text}}", "You are terse.", "anthropic/claude-3.5-haiku");
    cachePrompt(8, "Gone", "trashed");
    store.markPromptDeleted(8, "2026-12-02T00:00:00Z");
    model.setError(QString("old"));

    core::NotificationCenter& center = core::NotificationCenter::instance();
    // The load is asked for before the pane is opened. With the pane still hidden the id is kept
    // as pending and the model stays as it was.
    app::AppNotifications::postLoadPromptIntoPlayground(7);
    app::AppNotifications::post(app::AppNotification::openPlaygroundPane);
    EXPECT_EQ(controller.pendingLoad(), 7);
    EXPECT_TRUE(model.userMessage().isEmpty());

    // Showing the pane carries out the pending load: it fills the model, clears the old error and
    // uses up the id, so that showing the pane again does not load it a second time.
    controller.setPaneVisible(true);
    EXPECT_EQ(model.loadedPromptID(), 7);
    EXPECT_EQ(model.loadedPromptTitle(), "Untitled");
    EXPECT_EQ(model.systemMessage(), "You are terse.");
    EXPECT_EQ(model.userMessage(), "Summarise {{text}}");
    EXPECT_EQ(model.model(), "anthropic/claude-3.5-haiku");
    EXPECT_FALSE(model.error().has_value());
    EXPECT_FALSE(controller.pendingLoad().has_value());

    // While on screen, requests load at once; a string object or a trashed prompt change nothing.
    const QString load = app::AppNotifications::name(app::AppNotification::loadPromptIntoPlayground);
    center.post(load, {{"object", QString("7")}});
    // Here the id has the right type, but prompt 8 was marked deleted above, so prompt 7 stays
    // loaded.
    center.post(load, {{"object", qint64(8)}});
    EXPECT_EQ(model.loadedPromptID(), 7);
}

TEST_F(PlaygroundRunTest, KeyIsSavedTrimmedAndTested) {
    EXPECT_FALSE(controller.saveKey(" \n"));
    EXPECT_EQ(storedKey, "sk-or-v1-test");
    // Created after the refused save, so the single change counted below belongs to the accepted
    // one.
    QSignalSpy changed(&controller, &app::PlaygroundController::apiKeyChanged);
    EXPECT_TRUE(controller.saveKey("  sk-or-v1-new\n"));
    EXPECT_EQ(storedKey, "sk-or-v1-new");
    EXPECT_EQ(controller.apiKey(), "sk-or-v1-new");
    EXPECT_EQ(changed.size(), 1);

    QSignalSpy tested(&controller, &app::PlaygroundController::keyTested);
    openRouter.setKeyAnswer(200, R"({"data":{"label":"Work","limit_remaining":12.5}})");
    // Turns the event loop until the coroutine is done, so the result has been signalled by the
    // time the spy is read.
    QCoro::waitFor(controller.testKey());
    ASSERT_EQ(tested.size(), 1);
    EXPECT_TRUE(tested.at(0).at(0).toBool());
    EXPECT_EQ(tested.at(0).at(1).toString(), "Label: Work\nCredits remaining: $12.50");
    EXPECT_EQ(openRouter.requests().last().header("Authorization"), "Bearer sk-or-v1-new");

    using app::PlaygroundController;
    EXPECT_EQ(PlaygroundController::keyTestMessage({true, {}, {}, {}, {}}),
              "OpenRouter recognized this key.");
    // Zero credits are a known amount and are shown as such. In the case above the amount is not
    // set at all, and the line about credits is left out.
    EXPECT_EQ(PlaygroundController::keyTestMessage({true, {}, 0.0, {}, {}}), "Credits remaining: $0.00");
    EXPECT_EQ(PlaygroundController::keyTestMessage({false, {}, {}, {}, {}}),
              "OpenRouter did not recognize this key.");
    EXPECT_EQ(PlaygroundController::keyTestMessage({false, {}, {}, "", {}}), "");

    controller.removeKey();
    EXPECT_TRUE(controller.apiKey().isEmpty());
}

TEST_F(PlaygroundRunTest, SaveAsSampleStoresTheChangeAndItsOperationTogether) {
    cachePrompt(5, "Greeter", "Say hi");
    controller.setPaneVisible(true);
    controller.requestLoad(5);
    // The text is put into the model directly, without a run. Its quotes and its line break make
    // the stored form differ from the plain one.
    model.appendResponseText("Hi \"there\"\n");
    controller.saveAsSample();
    EXPECT_TRUE(model.responseSaved());
    // One save asks once for the outbox to be sent.
    EXPECT_EQ(sync.drains, 1);
    const core::CachedPromptPtr prompt = store.prompt(5);
    // The store keeps the sample as a JSON string, with quotes around it and escapes inside, while
    // the payload of the operation checked below carries the plain text.
    EXPECT_EQ(prompt->outputJSON(), R"("Hi \"there\"\n")");
    EXPECT_EQ(prompt->syncState(), core::SyncState::pendingUpdate);
    const QList<core::WriteOpPtr> ops = store.pendingWriteOps();
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops.first()->kind(), core::WriteOpKind::promptUpdate);
    EXPECT_EQ(ops.first()->targetId(), 5);
    EXPECT_EQ(ops.first()->payload().value("output").toString(), "Hi \"there\"\n");
    EXPECT_EQ(ops.first()->payload().value("title").toString(), "Greeter");
    EXPECT_EQ(ops.first()->lastSeenContentUpdatedAt(), "2026-12-01T10:00:00Z");
}

TEST_F(PlaygroundRunTest, ASampleThatCannotBeStoredLeavesNothingBehindAndIsNotSaved) {
    cachePrompt(5, "Greeter", "Say hi");
    controller.setPaneVisible(true);
    controller.requestLoad(5);
    model.appendResponseText("answer");
    {
        // The connection and its query live in this block because Qt wants both destroyed before
        // removeDatabase() is called for their name.
        QSqlDatabase locker = QSqlDatabase::addDatabase("QSQLITE", "locker");
        locker.setDatabaseName(dir.filePath("Cadrel.store"));
        ASSERT_TRUE(locker.open());
        QSqlQuery lock(locker);
        // SQLite lets one connection at a time write to a file. While this transaction is open the
        // store cannot write, and the save below has to fail.
        ASSERT_TRUE(lock.exec("BEGIN EXCLUSIVE"));
        controller.saveAsSample();
        lock.exec("ROLLBACK");
        locker.close();
    }
    QSqlDatabase::removeDatabase("locker");
    EXPECT_FALSE(model.responseSaved());
    // The sample, the sync state and the queued operation belong together, so after the failure
    // all three must look as they did before the save.
    EXPECT_FALSE(store.prompt(5)->outputJSON().has_value());
    EXPECT_EQ(store.prompt(5)->syncState(), core::SyncState::synced);
    EXPECT_TRUE(store.allWriteOps().isEmpty());
}

TEST_F(PlaygroundRunTest, ModelListFillsTheModelAndFailuresKeepIt) {
    QCoro::waitFor(controller.loadModels(false));
    ASSERT_FALSE(model.availableModels().isEmpty());
    // A copy taken before the failing request, so the comparison covers the content of the list
    // and not just whether it is empty.
    const QList<core::AvailableModel> loaded = model.availableModels();
    openRouter.setModelsAnswer(500, "down");
    QCoro::waitFor(controller.loadModels(true));
    EXPECT_EQ(model.availableModels(), loaded);
}

} // namespace

namespace {

// Runs against a stand-in that misbehaves, with limits small enough to reach in a test.
class PlaygroundHostileStreamTest : public PlaygroundRunTest {
protected:
    void SetUp() override {
        // The sizes are chosen against the answers below: a line of 100 KiB passes the 64 KiB
        // allowed, and an image answer of 512 KiB passes the 256 KiB allowed.
        core::StreamLimits limits;
        limits.maxAnswerCharacters = 20'000;
        limits.maxLineBytes = 64 * 1024;
        limits.maxImageAnswerBytes = 256 * 1024;
        // Long enough for a busy machine; the stall comes well after the transfer time-out, so a
        // silent peer and a trickle are told apart.
        limits.stallTimeoutMs = 5000;
        limits.textTransferTimeoutMs = 2000;
        limits.imageTransferTimeoutMs = 2000;
        client.setStreamLimits(limits);
        model.setUserMessage("Go on forever");
    }
    static QByteArray endlessWords(int index) {
        return FakeOpenRouter::deltaEvent(QStringLiteral("w%1 ").arg(index));
    }
};

TEST_F(PlaygroundHostileStreamTest, AnEndlessAnswerIsCutOffAtTheLimitWithANoticeAndABoundedHistory) {
    // Forty words a piece, so the limit is reached in a hundred-odd pieces however slowly a busy
    // machine fires the stand-in's timer.
    const auto endlessSentences = [](int index) {
        // The numbering runs on from piece to piece: piece 2 holds w80 to w119. The words up to
        // w999 take 4,890 characters and later ones six each, so the 88th piece crosses 20,000.
        QString words;
        for (int k = 0; k < 40; ++k)
            words += QStringLiteral("w%1 ").arg(index * 40 + k);
        return FakeOpenRouter::deltaEvent(words);
    };
    openRouter.queueEndlessChat(endlessSentences, 1ms);
    controller.run();
    ASSERT_TRUE(waitForRunEnd(60'000));
    // Exactly the limit: the piece that crosses it is cut, neither dropped nor kept whole.
    EXPECT_EQ(model.responseText().size(), 20'000);
    // Reaching the limit is not a failure. The user gets a notice, and the shortened answer is
    // recorded like any other.
    EXPECT_FALSE(model.error().has_value()) << model.error().value_or(QString()).toStdString();
    EXPECT_EQ(model.notice(), app::PlaygroundController::answerCutMessage(20'000));
    ASSERT_EQ(history.load().size(), 1);
    EXPECT_EQ(history.load().first().responseText.size(), 20'000);
}

TEST_F(PlaygroundHostileStreamTest, StopEndsAnEndlessStreamAtOnce) {
    // This stream does not end by itself, so an abandoned stream further down can only come from
    // the client closing it.
    openRouter.queueEndlessChat(endlessWords, 5ms);
    controller.run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.responseText().size() >= 200; }, 10000));
    controller.stop();
    EXPECT_FALSE(model.isRunning());
    const QString stopped = model.responseText();
    EXPECT_TRUE(QTest::qWaitFor([&] { return openRouter.abandonedStreams() == 1; }, 10000));
    EXPECT_EQ(model.responseText(), stopped);
}

TEST_F(PlaygroundHostileStreamTest, BrokenStreamsEndWithASentence) {
    // Without a line break the line goes on growing with each chunk, and the first chunk is
    // already past the limit.
    const QByteArray longLine = "data: " + QByteArray(100 * 1024, 'x');
    const QString stalled = core::OpenRouterStream::stalledMessage();
    const QString timedOut = core::OpenRouterStream::timedOutMessage();
    const struct {
        const char* what;
        std::function<QByteArray(int)> chunk;
        std::chrono::milliseconds pause;
        QStringList messages; // either one will do
    } cases[] = {
        {"one line that never ends",
         [&](int) { return longLine; },
         5ms,
         {core::OpenRouterStream::lineTooLongMessage()}},
        // Whether Qt's own transfer time-out counts such bytes as progress depends on how they
        // arrive; either way the run ends with a sentence.
        {"a trickle that completes no line",
         [](int) { return QByteArray("xxxxxxxx"); },
         20ms,
         {stalled, timedOut}},
        {"a stand-in that says nothing after its headers",
         [](int) { return QByteArray(); },
         20ms,
         {timedOut}},
    };
    for (const auto& c : cases) {
        openRouter.queueEndlessChat(c.chunk, c.pause);
        controller.run();
        // Leaves ample room for the 5 s stall limit and the 2 s transfer limit, so a run still
        // going after 20 s was stopped by neither.
        ASSERT_TRUE(waitForRunEnd(20000)) << c.what;
        EXPECT_TRUE(c.messages.contains(model.error().value_or(QString())))
            << c.what << ": " << model.error().value_or(QString()).toStdString();
        // None of the three streams completes an event, so nothing may have reached the text.
        EXPECT_TRUE(model.responseText().isEmpty()) << c.what;
    }
}

TEST_F(PlaygroundHostileStreamTest, AnImageAnswerPastTheLimitIsNotRead) {
    model.setModel(QStringLiteral("google/gemini-2.5-flash-image-preview"));
    // Well-formed JSON with a text in it, so it is the size alone that makes the run fail.
    openRouter.queueChat(
        200, {"{\"choices\":[{\"message\":{\"content\":\"" + QByteArray(512 * 1024, 'a') + "\"}}]}"});
    controller.run();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(model.error(), core::OpenRouterStream::imageAnswerTooLargeMessage());
    EXPECT_TRUE(history.load().isEmpty());
}

} // namespace
