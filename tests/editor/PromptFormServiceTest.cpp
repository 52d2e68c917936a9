// The prompt form over the real client, store, write path and sync engine, against the fake
// service on 127.0.0.1: creating, editing local-first (also while the service is down), the AI
// requests, and sample-output generation through a test source.
#include "app/editor/EditorServices.h"
#include "app/editor/PromptFormController.h"
#include "app/editor/PromptFormModel.h"
#include "app/editor/PromptFormView.h"
#include "app/model-picker/ModelPickerField.h"
#include "app/model-picker/ModelPickerList.h"
#include "app/model-picker/ModelPickerRows.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/api/TokenStore.h"
#include "core/models/ContentLimits.h"
#include "core/models/Prompt.h"
#include "core/store/LibraryStore.h"
#include "core/store/WriteOp.h"
#include "core/sync/HandedOverCreate.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/OnlineCreate.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/editor/FakeSampleOutputSource.h"
#include "tests/editor/PromptFormFixture.h"
#include "tests/support/AnswerLosingProxy.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeService.h"
#include "tests/support/StoreRoom.h"
#include "tests/support/WaitUntil.h"
#include "tests/theme/Contrast.h"
#include "theme/Appearance.h"
#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace cadrel::test {
namespace {

using PromptFormServiceTest = PromptFormFixture;

TEST_F(PromptFormServiceTest, NewPromptIsCreatedOnTheServiceThenCached) {
    auto form = newForm();
    form->show();
    EXPECT_EQ(form->heading()->text(), "New Prompt");
    EXPECT_FALSE(form->versionSection()->isVisibleTo(form.get()));
    EXPECT_FALSE(form->saveButton()->isEnabled());
    type(form->titleField(), "  Summary ");
    form->bodyEditor()->setPlainText("Summarise {{topic}} for {{audience}}");
    EXPECT_EQ(form->bodyStatus()->text(), "2 variables");
    type(form->tagField(), "Work,");
    type(form->tagField(), "#Notes");
    EXPECT_EQ(form->shownTags(), QStringList{"work"});
    QSignalSpy saved(form.get(), &app::PromptFormView::saved);
    ASSERT_TRUE(form->saveButton()->isEnabled());
    form->saveButton()->click();
    ASSERT_TRUE(saved.wait(kWaitMs));
    const qint64 id = saved.first().at(0).toLongLong();

    const QJsonObject onService = fake.prompt(account.userId, id).value_or(QJsonObject());
    EXPECT_EQ(onService.value("title").toString(), "Summary");
    EXPECT_EQ(onService.value("prompt").toString(), "Summarise {{topic}} for {{audience}}");
    EXPECT_EQ(onService.value("tags").toArray(), (QJsonArray{"work", "notes"}));
    const QJsonObject sent = requestsTo("POST", "/api/prompts").first().json().toObject();
    EXPECT_FALSE(sent.contains("model"));
    EXPECT_EQ(sent.value("output"), QJsonValue(QString()));
    const core::CachedPromptPtr cached = store->prompt(id);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->syncState(), core::SyncState::synced);
    EXPECT_TRUE(cached->hasVariables());
    EXPECT_TRUE(store->allWriteOps().isEmpty());
}

TEST_F(PromptFormServiceTest, TagFieldIsEmptyAfterReturnWhateverTheTagsBecame) {
    auto form = newForm();
    form->show();
    // A new tag, an entry that is no tag at all, and a tag already present: the field empties each time.
    for (const QString& entry : {QStringLiteral("work"), QStringLiteral("###"), QStringLiteral("Work")}) {
        type(form->tagField(), entry);
        QTest::keyClick(form->tagField(), Qt::Key_Return);
        EXPECT_EQ(form->tagField()->text(), QString()) << entry.toStdString();
        EXPECT_EQ(form->shownTags(), QStringList{"work"}) << entry.toStdString();
    }
}

TEST_F(PromptFormServiceTest, ANewPromptReachesTheCollectionNewPromptsGoTo) {
    const qint64 collection = fake.addCollection(account.userId, QJsonObject{{"name", "Work"}});
    QCoro::waitFor(sync->pullDeltas());
    ASSERT_TRUE(store->collection(collection));
    settings->setDefaultCollectionID(collection);
    auto form = newForm();
    form->show();
    type(form->titleField(), "Filed");
    form->bodyEditor()->setPlainText("Body");
    QSignalSpy saved(form.get(), &app::PromptFormView::saved);
    form->saveButton()->click();
    ASSERT_TRUE(saved.wait(kWaitMs));
    const qint64 id = saved.first().at(0).toLongLong();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return fake.collectionPromptIds(account.userId, collection).contains(id); }, kWaitMs));
}

TEST_F(PromptFormServiceTest, ReturnInAnEmptyTitleOnlyShowsTheRequiredMessages) {
    auto form = newForm();
    form->show();
    form->titleField()->setFocus();
    QTest::keyClick(form->titleField(), Qt::Key_Return);
    EXPECT_TRUE(form->model().attempted);
    EXPECT_EQ(form->bodyStatus()->text(), "Prompt text is required.");
    EXPECT_TRUE(form->titleField()->property("invalid").toBool());
    QTest::qWait(50);
    EXPECT_TRUE(requestsTo("POST", "/api/prompts").isEmpty());
}

TEST_F(PromptFormServiceTest, CreateFailureKeepsTheFormOpenWithTheMessageAsPlainText) {
    fake.failNext(1, 400, R"({"error":"<b>Title</b> taken"})");
    auto form = newForm();
    form->show();
    type(form->titleField(), "T");
    form->bodyEditor()->setPlainText("B");
    QSignalSpy saved(form.get(), &app::PromptFormView::saved);
    form->controller().submit();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form->model().error.has_value() && !form->model().saving; }, kWaitMs));
    EXPECT_EQ(*form->model().error, "<b>Title</b> taken");
    const QList<QLabel*> errors = form->findChildren<QLabel*>("error");
    bool shown = false;
    for (QLabel* label : errors) {
        if (label->text() == "<b>Title</b> taken") {
            shown = label->isVisibleTo(form.get());
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(saved.count(), 0);
    EXPECT_TRUE(store->allPrompts().isEmpty());
}

// The message sits under the last section: a failed save scrolls it into view, so a form taller
// than its window does not look as if the save did nothing.
TEST_F(PromptFormServiceTest, CreateFailureScrollsItsMessageIntoView) {
    fake.failNext(1, 503, R"({"error":"Service unavailable"})");
    auto form = newForm();
    form->resize(480, 380);
    form->show();
    type(form->titleField(), "T");
    form->bodyEditor()->setPlainText("B");
    form->controller().submit();
    QLabel* message = nullptr;
    const auto messageInView = [&] {
        for (QLabel* label : form->findChildren<QLabel*>("error")) {
            if (label->isVisibleTo(form.get()) && label->text() == "Service unavailable")
                message = label;
        }
        if (!message)
            return false;
        const QRect shown = form->rect();
        const QRect place(message->mapTo(form.get(), QPoint(0, 0)), message->size());
        return shown.contains(place) && !message->visibleRegion().isEmpty();
    };
    EXPECT_TRUE(QTest::qWaitFor(messageInView, kWaitMs));
}

TEST_F(PromptFormServiceTest, CreateWithoutASessionSaysSessionExpired) {
    api->setToken(std::nullopt);
    auto form = newForm();
    form->model().title = "T";
    form->model().promptBody = "B";
    form->controller().submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->model().saving; }, kWaitMs));
    EXPECT_EQ(form->model().error, "Session expired");
    EXPECT_TRUE(store->allPrompts().isEmpty());
}

// A create answered after its account signed out and another signed in tells whoever reads the form
// now what happened, under the form, and stores nothing.
TEST_F(PromptFormServiceTest, ACreateAnsweredAfterItsAccountSignedOutSaysSoToWhoeverReadsIt) {
    const FakeService::Account other = fake.addSignedInUser("other");
    fake.holdRequest(1);
    auto form = newForm();
    form->show();
    type(form->titleField(), "Started before the sign-out");
    form->bodyEditor()->setPlainText("B");
    form->controller().submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.isHoldingRequest(); }, kWaitMs));
    ASSERT_TRUE(sync->resetForSignOut());
    ASSERT_TRUE(cadrel::test::awaitTask(sync->prepareForUser(other.userId)));
    fake.releaseHeldRequest(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->model().saving; }, kWaitMs));
    const QString words = QStringLiteral("Not saved: the account it was started from was signed out before the "
                                         "save could finish, so nothing of it was added here.");
    EXPECT_EQ(form->model().error, words);
    EXPECT_EQ(notesShown(*form), QStringList{words});
    EXPECT_TRUE(store->allPrompts(true).isEmpty());
}

// Once the service has created the prompt the save has succeeded, even when caching it fails: the
// form says it is being confirmed (the outbox adopts the service's copy) and a second save cannot
// create a duplicate.
TEST_F(PromptFormServiceTest, CreatedPromptCountsAsSavedWhenCachingItFails) {
    execSql("CREATE TRIGGER fail_insert BEFORE INSERT ON \"CachedPrompt\" BEGIN SELECT RAISE(ABORT, "
            "'planted'); END");
    auto form = newForm();
    form->model().title = "T";
    form->model().promptBody = "B";
    form->controller().submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->model().saving; }, kWaitMs));
    EXPECT_FALSE(form->model().error.has_value());
    EXPECT_EQ(form->model().saveNote, core::OnlineCreate::confirmingText());
    form->controller().submit();
    QCoro::waitFor(sync->drainSettled());
    EXPECT_EQ(requestsTo("POST", "/api/prompts").size(), 1);
    EXPECT_EQ(fake.prompts(account.userId).size(), 1);
}

// The service made the prompt but its answer was lost on the way: the form says the prompt is being
// confirmed instead of inviting a second Save, pressing Save again sends nothing, and the outbox
// confirms the one copy (found on the service, not sent again).
TEST_F(PromptFormServiceTest, ASaveWhoseAnswerIsLostLeavesOnePromptAndSaysSo) {
    AnswerLosingProxy proxy(fake.port());
    core::APIClientConfig config = api->config();
    config.baseURL = proxy.baseUrl();
    api->updateConfig(config);
    sync->setServiceRequestTimeout(std::chrono::milliseconds(300));
    proxy.loseNextWriteAnswers(1);
    auto form = newForm();
    form->show();
    type(form->titleField(), "Lost on the way");
    form->bodyEditor()->setPlainText("Body");
    QSignalSpy saved(form.get(), &app::PromptFormView::saved);
    form->saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->model().saving; }, kWaitMs));
    EXPECT_FALSE(form->model().error.has_value());
    bool said = false;
    for (QLabel* label : form->findChildren<QLabel*>()) {
        if (label->isVisibleTo(form.get()) && label->text() == core::OnlineCreate::confirmingText())
            said = true;
    }
    EXPECT_TRUE(said);
    EXPECT_FALSE(form->saveButton()->isEnabled());
    form->saveButton()->click();
    form->controller().submit();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return store->allWriteOps().isEmpty() && store->allPrompts().size() == 1 && !sync->isDraining();
        },
        kWaitMs));
    EXPECT_EQ(requestsTo("POST", "/api/prompts").size(), 1);
    EXPECT_EQ(fake.prompts(account.userId).size(), 1);
    EXPECT_EQ(store->allPrompts().first()->title(), "Lost on the way");
    EXPECT_EQ(saved.count(), 0);
    // Confirmed: the form says so, and still offers no second Save.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return notesShown(*form) == QStringList{core::OnlineCreate::confirmedText()}; }, kWaitMs))
        << notesShown(*form).join(" | ").toStdString();
    EXPECT_FALSE(form->saveButton()->isEnabled());
}

// The form's sentence follows the outbox whatever ends the wait: a create whose request never
// reached the service is found missing and sent again, one queued behind an earlier create is sent
// after it; either way the form then says it is saved. One the service refuses says why and may be
// saved again (the refused one is never sent).
TEST_F(PromptFormServiceTest, TheSaveNoteFollowsTheOutboxUntilTheCreateIsSettled) {
    sync->setServiceRequestTimeout(std::chrono::milliseconds(300));
    const auto save = [&](const QString& title) {
        auto form = newForm();
        form->show();
        type(form->titleField(), title);
        form->bodyEditor()->setPlainText("Body of " + title);
        form->saveButton()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->model().saving; }, kWaitMs));
        return form;
    };

    fake.dropNext(1);
    auto sentAgain = save("Sent again");
    EXPECT_EQ(notesShown(*sentAgain), QStringList{core::OnlineCreate::confirmingText()});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return notesShown(*sentAgain) == QStringList{core::OnlineCreate::confirmedText()}; }, kWaitMs))
        << notesShown(*sentAgain).join(" | ").toStdString();
    EXPECT_EQ(requestsTo("POST", "/api/prompts").size(), 2);
    EXPECT_EQ(fake.prompts(account.userId).size(), 1);

    // An import's create waits in the outbox: the form's save is queued behind it.
    ASSERT_TRUE(writes->queuePromptCreate({{"title", "Imported"}, {"prompt", "Body of Imported"}}));
    auto queued = save("Queued");
    EXPECT_EQ(notesShown(*queued), QStringList{core::OnlineCreate::queuedText()});
    sync->requestDrain();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return notesShown(*queued) == QStringList{core::OnlineCreate::confirmedText()}; }, kWaitMs))
        << notesShown(*queued).join(" | ").toStdString();
    EXPECT_EQ(fake.prompts(account.userId).size(), 3);

    ASSERT_TRUE(writes->queuePromptCreate({{"title", "Imported too"}, {"prompt", "Body"}}));
    auto refused = save("Refused");
    EXPECT_FALSE(refused->saveButton()->isEnabled());
    fake.failNext(2, 400, R"({"error":"Titles like this are not allowed"})");
    sync->requestDrain();
    const QString said = core::HandedOverCreate::refusedText("Titles like this are not allowed");
    ASSERT_TRUE(QTest::qWaitFor([&] { return notesShown(*refused) == QStringList{said}; }, kWaitMs))
        << notesShown(*refused).join(" | ").toStdString();
    EXPECT_TRUE(refused->saveButton()->isEnabled());
    EXPECT_EQ(refused->saveButton()->text(), "Save Prompt");
    refused->saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.prompts(account.userId).size() == 4; }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !refused->model().saving; }, kWaitMs));
}

// A save whose form is closed while the request runs still caches the created prompt.
TEST_F(PromptFormServiceTest, SaveOutlivingItsFormStillCompletes) {
    fake.delayNext(1, std::chrono::milliseconds(300));
    auto form = newForm();
    form->model().title = "Late";
    form->model().promptBody = "B";
    form->controller().submit();
    EXPECT_TRUE(form->model().saving);
    form.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->allPrompts().size() == 1; }, kWaitMs));
    EXPECT_EQ(store->allPrompts().first()->title(), "Late");
}

// AI requests whose form closes before the answer arrives end without touching it.
TEST_F(PromptFormServiceTest, AIRequestsOutlivingTheirFormLeaveItAlone) {
    fake.delayNext(3, std::chrono::milliseconds(100));
    fake.answerNext(3, 200, R"({"improvedTitle":"Late","tags":["late"]})");
    auto form = newForm();
    form->model().promptBody = "body";
    form->controller().fillMetadata();
    form->controller().suggestImprovements();
    form->controller().suggestTags();
    EXPECT_TRUE(form->model().metaFilling);
    form.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.requestCount() >= 3; }, kWaitMs));
    // A later, slower request ends after the three answers have arrived and found no form.
    fake.delayNext(1, std::chrono::milliseconds(1000));
    fake.answerNext(1, 200, "{}");
    EXPECT_EQ(awaitTask(ai->post<core::SuggestImprovementsResult>("api/prompts/suggest", {})),
              core::SuggestImprovementsResult{});
    EXPECT_TRUE(store->allPrompts().isEmpty());
}

TEST_F(PromptFormServiceTest, EditIsLocalFirstAndReachesTheServiceAfterItComesBack) {
    const core::CachedPromptPtr prompt = cachedFromService({{"title", "Old"},
                                                            {"prompt", "Body"},
                                                            {"outputType", "json"},
                                                            {"output", QJsonObject{{"b", 1}, {"a", 2}}}});
    app::PromptFormView form(prompt, services());
    form.show();
    EXPECT_EQ(form.heading()->text(), "Edit Prompt");
    EXPECT_TRUE(form.versionSection()->isVisibleTo(&form));
    EXPECT_EQ(form.outputEditor()->toPlainText(), "{\n    \"a\": 2,\n    \"b\": 1\n}");

    // The service is unreachable for the first attempts.
    fake.dropNext(1000);
    form.titleField()->selectAll();
    type(form.titleField(), "New title");
    type(form.versionNoteField(), "  Better wording ");
    QSignalSpy saved(&form, &app::PromptFormView::saved);
    form.saveButton()->click();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.first().at(0).toLongLong(), prompt->id());
    EXPECT_EQ(store->prompt(prompt->id())->title(), "New title");
    EXPECT_EQ(store->prompt(prompt->id())->syncState(), core::SyncState::pendingUpdate);
    const QList<core::WriteOpPtr> ops = store->allWriteOps();
    ASSERT_EQ(ops.size(), 1);
    const QJsonObject payload = ops.first()->payload();
    EXPECT_EQ(payload.value("title").toString(), "New title");
    EXPECT_EQ(payload.value("versionMessage").toString(), "Better wording");
    // The untouched output goes out exactly as stored.
    EXPECT_EQ(payload.value("output"), QJsonValue(QJsonObject{{"a", 2}, {"b", 1}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.faultsInjected() > 0 && !sync->isDraining(); }, kWaitMs));
    EXPECT_EQ(fake.prompt(account.userId, prompt->id())->value("title").toString(), "Old");

    // Back again: the next drain delivers the queued edit.
    fake.clearFaults();
    sync->requestDrain();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fake.prompt(account.userId, prompt->id())->value("title").toString() == "New title"; },
        kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->allWriteOps().isEmpty(); }, kWaitMs));
    const QList<FakeRequest> puts =
        requestsTo("PUT", QByteArray("/api/prompts/") + QByteArray::number(prompt->id()));
    ASSERT_FALSE(puts.isEmpty());
    EXPECT_EQ(puts.last().json().toObject().value("versionMessage").toString(), "Better wording");
}

// Only a change from elsewhere under the open form makes its save a conflict. The user's own
// earlier edit, sent while the form is open, is no such change: the form's save goes through. Another
// device's change brought in by a pull is: saving does not silently put back what the form read over
// it; the service refuses the update and keeps that text until the user chooses.
TEST_F(PromptFormServiceTest, OnlyAChangeFromElsewhereUnderTheOpenFormMakesItsSaveAConflict) {
    const core::CachedPromptPtr prompt = cachedFromService({{"title", "Tone"}, {"prompt", "Body"}});
    const qint64 id = prompt->id();
    const auto onService = [&](const char* key) {
        return fake.prompt(account.userId, id)->value(key).toString();
    };
    const auto settled = [&] { return store->allWriteOps().isEmpty() && !sync->isDraining(); };
    fake.dropNext(1000);
    core::PromptEdit earlier;
    earlier.promptText = QStringLiteral("Body, edited offline");
    ASSERT_TRUE(writes->updatePrompt(prompt, earlier));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.faultsInjected() > 0 && !sync->isDraining(); }, kWaitMs));
    app::PromptFormView form(prompt, services());
    form.show();
    QSignalSpy saved(&form, &app::PromptFormView::saved);

    fake.clearFaults();
    fake.setClockOffset(60'000);
    sync->requestDrain();
    ASSERT_TRUE(QTest::qWaitFor(settled, kWaitMs));
    form.titleField()->end(false);
    type(form.titleField(), " here");
    form.saveButton()->click();
    ASSERT_EQ(saved.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return onService("title") == "Tone here"; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor(settled, kWaitMs));
    EXPECT_FALSE(sync->conflict({core::SyncKind::prompt, id}).has_value());
    EXPECT_EQ(onService("prompt"), "Body, edited offline");

    fake.setClockOffset(120'000);
    ASSERT_TRUE(fake.updatePrompt(account.userId, id, {{"prompt", "Written elsewhere"}}));
    QCoro::waitFor(sync->pullDeltas());
    ASSERT_EQ(store->prompt(id)->promptText(), "Written elsewhere");
    type(form.titleField(), " again");
    form.saveButton()->click();
    ASSERT_EQ(saved.count(), 2);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return sync->conflict({core::SyncKind::prompt, id}).has_value();
        },
        kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sync->isDraining(); }, kWaitMs));
    EXPECT_EQ(onService("prompt"), "Written elsewhere");
    EXPECT_EQ(onService("title"), "Tone here");
}

// Two forms open on one prompt (two windows): what the second saved, once the service took it and
// a pull brought it back, is the user's own, so the first form's save goes through, after it, on the
// stamp the service gave it. Another device's change under the first form, before or after the
// user's own, is met as a conflict, and the service keeps that change.
TEST_F(PromptFormServiceTest, TheUsersOwnSavesFromAnotherFormNeverMakeAnOpenFormsSaveAConflict) {
    enum class Step { ownForm, elsewhere };
    const struct {
        const char* name;
        QList<Step> steps;
        bool conflict;
    } cases[] = {
        {"own save", {Step::ownForm}, false},
        {"two own saves", {Step::ownForm, Step::ownForm}, false},
        {"own save, then another device's change", {Step::ownForm, Step::elsewhere}, true},
        {"another device's change, then an own save", {Step::elsewhere, Step::ownForm}, true},
    };
    const auto retitle = [&](app::PromptFormView& form, const QString& title) {
        form.titleField()->setFocus();
        form.titleField()->selectAll();
        QTest::keyClicks(form.titleField(), title);
        QSignalSpy saved(&form, &app::PromptFormView::saved);
        form.saveButton()->click();
        return saved.count() == 1;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const core::CachedPromptPtr prompt = cachedFromService({{"title", "Tone"}, {"prompt", "Body"}});
        const qint64 id = prompt->id();
        const QByteArray path = "/api/prompts/" + QByteArray::number(id);
        const auto onService = [&](const char* key) {
            return fake.prompt(account.userId, id)->value(key).toString();
        };
        const auto settled = [&] {
            const QList<core::WriteOpPtr> ops = store->allWriteOps();
            return !sync->isDraining() &&
                   std::all_of(ops.cbegin(), ops.cend(), [](const core::WriteOpPtr& op) {
                       return op->status() == core::WriteOpStatus::conflict;
                   });
        };
        fake.clearRequests();
        app::PromptFormView first(prompt, services());
        first.show();
        QStringList titlesSent;
        for (int i = 0; i < c.steps.size(); ++i) {
            if (c.steps[i] == Step::ownForm) {
                app::PromptFormView second(prompt, services());
                second.show();
                titlesSent << QStringLiteral("Second window %1").arg(i);
                ASSERT_TRUE(retitle(second, titlesSent.last()));
            } else {
                ASSERT_TRUE(fake.updatePrompt(account.userId, id, {{"prompt", "Written elsewhere"}}));
            }
            ASSERT_TRUE(waitUntil(settled));
            QCoro::waitFor(sync->pullDeltas());
        }
        const QString stampBefore = onService("content_updated_at");
        titlesSent << QStringLiteral("First window");
        ASSERT_TRUE(retitle(first, titlesSent.last()));
        const auto heldBack = [&] {
            const QList<core::WriteOpPtr> ops = store->writeOpsNaming(false, id);
            return !ops.isEmpty();
        };
        ASSERT_TRUE(waitUntil([&] { return settled() && heldBack() == c.conflict; }));

        EXPECT_EQ(sync->conflict({core::SyncKind::prompt, id}).has_value(), c.conflict);
        QStringList titlesReceived;
        const QList<FakeRequest> puts = requestsTo("PUT", path);
        for (const FakeRequest& put : puts)
            titlesReceived << put.json().toObject().value("title").toString();
        EXPECT_EQ(titlesReceived, titlesSent) << "each save reaches the service once, in the order made";
        ASSERT_FALSE(puts.isEmpty());
        EXPECT_EQ(puts.last().header("If-Unmodified-Since") == stampBefore.toUtf8(), !c.conflict);
        if (c.conflict) {
            EXPECT_EQ(onService("prompt"), "Written elsewhere");
            EXPECT_NE(onService("title"), "First window");
        } else {
            EXPECT_EQ(onService("title"), "First window");
        }
    }
}

// An edit the disk has no room for is not lost: the form stays open with the typed text and says
// why, and the same form saves it once there is room again.
TEST_F(PromptFormServiceTest, AnEditTheDiskHasNoRoomForStaysInTheFormWithTheReason) {
    const core::CachedPromptPtr prompt = cachedFromService({{"title", "Old"}, {"prompt", "Body"}});
    app::PromptFormView form(prompt, services());
    form.show();
    ASSERT_TRUE(leaveNoRoom(storePath()));
    const QString body = QString("A long body that needs pages of its own. ").repeated(5000);
    form.bodyEditor()->setPlainText(body);
    QSignalSpy saved(&form, &app::PromptFormView::saved);
    form.saveButton()->click();
    EXPECT_EQ(saved.count(), 0);
    ASSERT_TRUE(form.model().error.has_value());
    EXPECT_EQ(*form.model().error, "Couldn't save: the disk is full");
    bool shown = false;
    for (QLabel* label : form.findChildren<QLabel*>("error"))
        shown = shown || (label->text() == *form.model().error && label->isVisibleTo(&form));
    EXPECT_TRUE(shown);
    EXPECT_EQ(form.bodyEditor()->toPlainText(), body);
    EXPECT_EQ(prompt->promptText(), "Body") << "the cache keeps what is stored";
    EXPECT_TRUE(store->allWriteOps().isEmpty());

    ASSERT_TRUE(giveRoomBack(storePath()));
    form.saveButton()->click();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_FALSE(form.model().error.has_value());
    EXPECT_EQ(store->prompt(prompt->id())->promptText(), body);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fake.prompt(account.userId, prompt->id())->value("prompt").toString() == body; },
        kWaitMs));
}

// The edit's update always carries the whole record with the overrides on top, also for a record
// the service decoding would refuse (an output type this version does not know).
TEST_F(PromptFormServiceTest, EditUpdateIsTheWholeRecordWithTheOverrides) {
    const core::CachedPromptPtr prompt = cachedFromService({{"title", "Old"}, {"prompt", "Body"}});
    prompt->setOutputTypeRaw("hologram");
    core::PromptEdit edit;
    edit.title = "T2";
    ASSERT_TRUE(writes->updatePrompt(prompt, edit, QJsonObject{{"output", ""}, {"versionMessage", "why"}}));
    const QList<core::WriteOpPtr> ops = store->allWriteOps();
    ASSERT_EQ(ops.size(), 1);
    const QJsonObject payload = ops.first()->payload();
    EXPECT_EQ(payload.value("title").toString(), "T2");
    EXPECT_EQ(payload.value("prompt").toString(), "Body");
    EXPECT_EQ(payload.value("outputType").toString(), "hologram");
    EXPECT_EQ(payload.value("output"), QJsonValue(QString()));
    EXPECT_EQ(payload.value("versionMessage").toString(), "why");
    EXPECT_EQ(payload.size(), 12);
    // The edit's drain ends before the test does, not suspended in a client that is gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sync->isDraining(); }, kWaitMs));
}

// With a blank body the AI buttons are off; a running action keeps its button readable.
TEST_F(PromptFormServiceTest, AIButtonsFollowTheBodyAndTheirRuns) {
    auto form = newForm();
    const auto button = [&](const QString& start) {
        for (QToolButton* b : form->findChildren<QToolButton*>()) {
            if (b->text().contains(start))
                return b;
        }
        return static_cast<QToolButton*>(nullptr);
    };
    ASSERT_TRUE(button("AI Fill Metadata"));
    EXPECT_FALSE(button("AI Fill Metadata")->isEnabled());
    EXPECT_FALSE(button("Suggest")->isEnabled());
    form->bodyEditor()->setPlainText("\n");
    EXPECT_TRUE(button("AI Fill Metadata")->isEnabled());
    form->model().metaFilling = true;
    form->model().suggestResult = core::SuggestImprovementsResult{};
    form->model().notify();
    ASSERT_TRUE(button("Filling"));
    EXPECT_TRUE(button("Filling")->isEnabled());
    EXPECT_TRUE(button("Re-suggest"));
}

TEST_F(PromptFormServiceTest, AIFillSuggestAndTagSuggestions) {
    auto form = newForm();
    form->show();
    form->model().promptBody = "  Summarise this \t";
    form->model().notify();

    fake.answerNext(1, 200,
                    R"({"improvedTitle":"Summariser","tags":["#Work"],"suggestedOutputType":"text"})");
    awaitTask(form->controller().fillMetadata());
    EXPECT_EQ(form->model().title, "Summariser");
    EXPECT_EQ(form->model().tags, QStringList{"work"});
    EXPECT_EQ(form->model().metaFillNote, "Updated: title, tags, output type");
    const FakeRequest enrich = fake.requests().last();
    EXPECT_EQ(enrich.path, "/api/ai/enrich-prompt");
    EXPECT_EQ(enrich.json().toObject().value("promptText").toString(), "Summarise this");
    EXPECT_EQ(enrich.header("Authorization"), "Bearer " + account.token.toUtf8());

    fake.answerNext(1, 413, R"({"error":"too big"})");
    awaitTask(form->controller().fillMetadata());
    EXPECT_EQ(form->model().metaFillError, "Prompt is too long for AI metadata fill.");
    EXPECT_FALSE(form->model().metaFilling);

    fake.answerNext(1, 200, R"({"issues":["vague"],"improved":"Summarise this clearly","cached":true})");
    awaitTask(form->controller().suggestImprovements());
    ASSERT_TRUE(form->model().suggestResult);
    EXPECT_EQ(form->model().suggestSourceText, "  Summarise this \t");
    fake.answerNext(1, 429, R"({"error":"Slow down"})");
    awaitTask(form->controller().suggestImprovements());
    EXPECT_EQ(form->model().suggestError, "Slow down");
    EXPECT_TRUE(form->model().suggestResult); // the earlier answer stays

    fake.answerNext(1, 200, R"({"tags":["Research","#research","work","notes"],"cached":true})");
    awaitTask(form->controller().suggestTags());
    EXPECT_EQ(form->model().visibleTagSuggestions(), (QStringList{"research", "notes"}));
    EXPECT_EQ(fake.requests().last().path, "/api/prompts/suggest-tags");
}

TEST_F(PromptFormServiceTest, StreamedSampleOutputIsAppendedAndStopAbortsTheRun) {
    app::PromptFormView form(app::NewPromptSeed::blank(), services());
    form.show();
    EXPECT_FALSE(form.generateButton()->isVisibleTo(&form)); // no body yet
    form.bodyEditor()->setPlainText("Write about {{topic}}");
    ASSERT_TRUE(form.generateButton()->isVisibleTo(&form));
    form.outputEditor()->setPlainText("old sample");

    settings->setAiDefaultModel("openai/gpt-4o-mini");
    form.generateButton()->click();
    ASSERT_TRUE(form.generateSetup()->isVisible());
    EXPECT_EQ(form.model().generateModel, "openai/gpt-4o-mini");
    EXPECT_EQ(form.generateModelPicker()->selection(), "openai/gpt-4o-mini");
    form.generateSetup()->findChild<QPushButton*>("generate")->click();
    EXPECT_EQ(source.lastPrompt, "Write about {{topic}}");
    EXPECT_EQ(form.outputEditor()->toPlainText(), ""); // replaced, not appended to
    EXPECT_EQ(form.generateButton()->text().right(4), "Stop");
    EXPECT_FALSE(form.saveButton()->isEnabled());

    source.run()->send("Hello");
    // Typing meanwhile is allowed; the next piece goes at the end of what the editor holds.
    QTextCursor cursor(form.outputEditor()->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(" (typed)");
    source.run()->send(" world");
    EXPECT_EQ(form.model().outputText, "Hello (typed) world");
    // After a slow insertion the editor paces the next pieces, so on a busy machine this one may
    // arrive a moment later.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return form.outputEditor()->toPlainText() == "Hello (typed) world"; }, kWaitMs))
        << form.outputEditor()->toPlainText().toStdString();

    form.generateButton()->click(); // Stop
    EXPECT_TRUE(source.lastAborted());
    EXPECT_FALSE(form.model().aiGenerating);
    EXPECT_FALSE(form.model().aiGenerateError);
    EXPECT_EQ(form.outputEditor()->toPlainText(), "Hello (typed) world");
    EXPECT_EQ(form.generateButton()->text().right(11), "AI Generate");
}

// The popover picks the model with the Playground's picker: provider groups, search by provider,
// the IMAGE badge, and the chosen model is what generation runs with.
TEST_F(PromptFormServiceTest, GenerationPopoverPicksFromTheModelList) {
    app::PromptFormView form(app::NewPromptSeed::blank(), services());
    form.show();
    form.bodyEditor()->setPlainText("Draw a cat");
    settings->setAiDefaultModel("openai/gpt-4o-mini");
    form.generateButton()->click();
    app::ModelPickerField* picker = form.generateModelPicker();
    ASSERT_TRUE(picker);
    picker->showPopup();
    const QAbstractItemModel* rows = picker->list()->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->rowCount() == 4; }, kWaitMs))
        << "two provider headers and two models";
    EXPECT_EQ(rows->index(0, 0).data().toString(), "OPENAI");
    picker->setQuery("x labs");
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_TRUE(rows->index(1, 0).data(app::ModelPickerRows::imageRole).toBool()) << "the IMAGE badge";
    picker->setQuery("nothing like it");
    EXPECT_EQ(picker->emptyLabel()->text(),
              QString::fromUtf8("No models match \u201Cnothing like it\u201D."));

    picker->choose("x/flux-image");
    EXPECT_EQ(form.model().generateModel, "x/flux-image");
    EXPECT_TRUE(form.generateSetup()->isVisible()) << "choosing closes only the picker";
    form.generateSetup()->findChild<QPushButton*>("generate")->click();
    EXPECT_EQ(source.lastModel, "x/flux-image");
}

TEST_F(PromptFormServiceTest, AFailedRunKeepsItsTextAndShowsTheMessage) {
    app::PromptFormView form(app::NewPromptSeed::blank(), services());
    form.model().promptBody = "body";
    form.model().generateModel = "x/y";
    form.controller().startGeneration();
    source.run()->send("part");
    source.run()->fail("OpenRouter (402) \u2014 Insufficient credits");
    EXPECT_EQ(form.model().outputText, "part");
    EXPECT_EQ(form.model().aiGenerateError, "OpenRouter (402) \u2014 Insufficient credits");
    EXPECT_FALSE(form.model().aiGenerating);
}

TEST_F(PromptFormServiceTest, CancelAndClosingTheFormAbortGeneration) {
    auto form = newForm();
    form->model().promptBody = "body";
    form->model().generateModel = "x/y";
    form->controller().startGeneration();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QSignalSpy cancelled(form.get(), &app::PromptFormView::cancelled);
    form->titleField()->setFocus();
    QTest::keyClick(form->titleField(), Qt::Key_Escape);
    // The body holds text the form would lose: the run goes on until the user chooses to discard.
    QMessageBox* question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        question = form->findChild<QMessageBox*>(QStringLiteral("discardQuestion"));
        return question && question->isVisible();
    }));
    EXPECT_FALSE(source.lastAborted());
    EXPECT_EQ(cancelled.count(), 0);
    for (QAbstractButton* button : question->buttons()) {
        if (button->text() == "Discard")
            button->click();
    }
    ASSERT_TRUE(waitUntil([&] { return cancelled.count() == 1; }));
    EXPECT_TRUE(source.lastAborted());
    EXPECT_FALSE(form->model().aiGenerating);
    QCoreApplication::processEvents();
    EXPECT_EQ(cancelled.count(), 1);

    form->controller().startGeneration();
    EXPECT_FALSE(source.lastAborted());
    form.reset();
    EXPECT_TRUE(source.lastAborted());
}

// Switching light and dark at run time restyles the form with the other colours.
TEST_F(PromptFormServiceTest, FormFollowsAnAppearanceSwitch) {
    QWidget host;
    QPalette light = host.palette();
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    host.setPalette(light);
    auto* form = new app::PromptFormView(app::NewPromptSeed::blank(), services(), &host);
    const QString lightSheet = form->currentStyleSheet();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    host.setPalette(dark);
    EXPECT_NE(form->currentStyleSheet(), lightSheet);
    host.setPalette(light);
    EXPECT_EQ(form->currentStyleSheet(), lightSheet);
}

// A blank form on a host tall enough that its texts stand clear of the bottom bar.
struct ShownForm {
    explicit ShownForm(app::EditorServices services)
        : form(new app::PromptFormView(app::NewPromptSeed::blank(), services, &host)) {
        form->resize(600, 1000);
        host.resize(600, 1000);
        host.show();
    }
    // How well the text of `part` reads as the host paints it, `inset` in from its edges.
    double painted(const QWidget* part, int inset = 0) {
        const QImage image = host.grab().toImage();
        const QRect area(part->mapTo(&host, QPoint(0, 0)), part->size());
        return textContrast(image, area.adjusted(inset, inset, -inset, -inset));
    }
    // The colour `label` takes reads on the window and on the surfaces a sheet may stand on.
    void expectReadsOnSurfaces(QLabel* label, theme::Appearance appearance) {
        label->ensurePolished();
        const QColor colour = label->palette().color(QPalette::WindowText);
        for (const QColor& surface :
             {host.palette().color(QPalette::Window), theme::MacDesignTokens::surface().resolve(appearance),
              theme::MacDesignTokens::surfaceRaised().resolve(appearance)})
            EXPECT_GE(contrast(colour, surface), 4.5)
                << label->objectName().toStdString() << " on " << surface.name().toStdString();
    }
    QLabel* label(const QString& name) const {
        for (QLabel* label : form->findChildren<QLabel*>())
            if (label->objectName() == name)
                return label;
        return nullptr;
    }
    QWidget host;
    app::PromptFormView* form;
};

// The form's small coloured texts read at 4.5:1 in both appearances: the blue notes ("Updated:
// title, tags") on the window and on the surfaces a sheet may stand on; the indigo variable count and
// Save Prompt, white on the blue, as painted.
TEST_F(PromptFormServiceTest, SmallColouredTextsReadInBothAppearances) {
    const QPalette original = QApplication::palette();
    ShownForm shown(services());
    app::PromptFormView* form = shown.form;
    type(form->titleField(), "Summary");
    form->bodyEditor()->setPlainText("Summarise {{topic}} for {{audience}}");
    ASSERT_TRUE(form->saveButton()->isEnabled());
    QLabel* note = shown.label("note");
    ASSERT_TRUE(note);
    for (const auto appearance : {theme::Appearance::light, theme::Appearance::dark}) {
        SCOPED_TRACE(appearance == theme::Appearance::dark ? "dark" : "light");
        QApplication::setPalette(theme::SystemColors::palette(appearance));
        QApplication::processEvents();
        shown.expectReadsOnSurfaces(note, appearance);
        EXPECT_EQ(form->bodyStatus()->text(), "2 variables");
        EXPECT_GE(shown.painted(form->bodyStatus()), 4.5) << "variable count";
        EXPECT_GE(shown.painted(form->saveButton(), 4), 4.5) << "Save Prompt";
    }
    QApplication::setPalette(original);
}

// The form's pink and orange small texts read at 4.5:1 in both appearances: the error under the text
// as painted; the "required" marks (a star too thin for any pixel of it to take its full colour) and
// the hint that suggestions are outdated in their colour, on the window and on the surfaces a sheet
// may stand on.
TEST_F(PromptFormServiceTest, RequiredMarksErrorsAndHintsReadInBothAppearances) {
    const QPalette original = QApplication::palette();
    ShownForm shown(services());
    app::PromptFormView* form = shown.form;
    form->titleField()->setFocus();
    QTest::keyClick(form->titleField(), Qt::Key_Return);
    ASSERT_EQ(form->bodyStatus()->text(), "Prompt text is required.");
    QLabel* hint = shown.label("hint");
    QLabel* required = shown.label("required");
    ASSERT_TRUE(hint);
    ASSERT_TRUE(required);
    for (const auto appearance : {theme::Appearance::light, theme::Appearance::dark}) {
        SCOPED_TRACE(appearance == theme::Appearance::dark ? "dark" : "light");
        QApplication::setPalette(theme::SystemColors::palette(appearance));
        QApplication::processEvents();
        EXPECT_GE(shown.painted(form->bodyStatus()), 4.5) << "error";
        shown.expectReadsOnSurfaces(required, appearance);
        shown.expectReadsOnSurfaces(hint, appearance);
    }
    QApplication::setPalette(original);
}

// More text than a prompt may hold is never sent nor queued, whether the form makes a prompt or
// edits one: the save says why and the form keeps what was typed. (The form's logic without its
// widgets, which would lay out a text document of that size.)
TEST_F(PromptFormServiceTest, APromptTooLargeToHoldIsRefusedWithTheReason) {
    const core::CachedPromptPtr cached = cachedFromService({{"title", "Old"}, {"prompt", "Body"}});
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "edit" : "new");
        auto model = editing ? std::make_unique<app::PromptFormModel>(cached)
                             : std::make_unique<app::PromptFormModel>(app::NewPromptSeed::blank());
        app::PromptFormController controller(*model, services());
        model->title = QStringLiteral("T");
        // A title of one byte on top of a body at the limit is one byte too many.
        model->promptBody = QString(core::ContentLimits::promptBytes, QLatin1Char('x'));
        const int requests = fake.requestCount();
        QSignalSpy saved(&controller, &app::PromptFormController::saved);
        controller.submit();
        QCoreApplication::processEvents();
        ASSERT_TRUE(model->error.has_value());
        EXPECT_EQ(*model->error, "This prompt is too large to save: a prompt holds at most 64 MB of text.");
        EXPECT_FALSE(model->saving);
        EXPECT_EQ(saved.count(), 0);
        EXPECT_EQ(model->promptBody.size(), core::ContentLimits::promptBytes);
        EXPECT_EQ(fake.requestCount(), requests);
        EXPECT_TRUE(store->allWriteOps().isEmpty());
        EXPECT_EQ(store->prompt(cached->id())->promptText(), "Body");
    }
}

} // namespace
} // namespace cadrel::test
