/*
 * Checks how the model turns user actions into requests and what state it holds afterwards,
 * including failed, slow and abandoned ones. Simple cases run one task to its end and then compare
 * the recorded requests with the model's selection, stitch, list and error. Timing cases have the
 * fake delay an answer, start tasks without waiting for them and poll until the outcome is known.
 * Requests are usually cleared after the preparation, so the counts cover only the action under
 * test.
 */
#include "StitchesFixture.h"

#include <QPointer>

#include <chrono>

using namespace std::chrono_literals;

namespace cadrel::test {
namespace {

class StitchesModelTest : public StitchesFixture {};

// Sets the flag once the chain change has fully finished, which a task started without waiting
// cannot otherwise show. The ids are taken by value so they live in the coroutine's frame across
// the suspension; the flag is a reference, so the caller's variable must outlive the task.
QCoro::Task<> setPromptsThenFlag(app::StitchesModel* m, core::APIClient* c, qint64 id, QList<qint64> ids,
                                 bool& flag) {
    co_await m->setPrompts(*c, id, ids);
    flag = true;
}

TEST_F(StitchesModelTest, CreateSendsIdsInOrderWithoutTitleThenSelectsAfterOneListReload) {
    const std::optional<qint64> id = run(model->create(*api, {outro, intro}));
    ASSERT_TRUE(id);
    const QList<FakeRequest> posts = received("POST", "/api/stitches");
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject sent = posts.first().json().toObject();
    EXPECT_FALSE(sent.contains("title"));
    EXPECT_EQ(sent.value("promptIds").toArray(), (QJsonArray{outro, intro}));
    // One load in total: creating and then selecting the new stitch must not each fetch the list.
    EXPECT_EQ(listLoads(), 1);
    EXPECT_EQ(model->selectedStitchID(), id);
    ASSERT_TRUE(model->shownStitch());
    EXPECT_EQ(model->shownStitch()->prompts.size(), 2);
    ASSERT_EQ(model->stitches().size(), 1);
    EXPECT_EQ(model->stitches().first().promptCount, 2);
}

TEST_F(StitchesModelTest, RenameSendsTitleOnlyAndSeparatorIsSentEvenWhenUnchanged) {
    const qint64 id = fake.addStitch(account.userId, "Draft", {intro});
    model->setSelectedStitchID(id);
    fake.clearRequests();
    // An argument left as nullopt is missing from the body rather than sent as null, so the
    // service sees only the field that changes.
    EXPECT_TRUE(run(model->update(*api, id, QStringLiteral("Launch"), std::nullopt)));
    QList<FakeRequest> puts = received("PUT", stitchPath(id));
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts.first().json().toObject(), (QJsonObject{{"title", "Launch"}}));
    EXPECT_EQ(model->shownStitch()->title, "Launch");
    EXPECT_EQ(listLoads(), 1);

    const QString unchanged = model->shownStitch()->separator;
    // The model does not compare with the current separator: the same value still causes a second
    // PUT and a second list load.
    EXPECT_TRUE(run(model->update(*api, id, std::nullopt, unchanged)));
    puts = received("PUT", stitchPath(id));
    ASSERT_EQ(puts.size(), 2);
    EXPECT_EQ(puts.last().json().toObject(), (QJsonObject{{"separator", unchanged}}));
    EXPECT_EQ(listLoads(), 2);
}

TEST_F(StitchesModelTest, ChainChangesSendTheWholeOrderAndReloadTheListOnce) {
    const qint64 id = fake.addStitch(account.userId, "Chain", {intro, body});
    model->setSelectedStitchID(id);
    fake.clearRequests();
    // The request carries the complete new order, not a difference, so adding outro and swapping
    // the first two is a single PUT.
    run(model->setPrompts(*api, id, {body, intro, outro}));
    const QList<FakeRequest> puts = received("PUT", stitchPath(id) + "/prompts");
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts.first().json().toObject().value("promptIds").toArray(), (QJsonArray{body, intro, outro}));
    ASSERT_TRUE(model->shownStitch());
    EXPECT_EQ(model->shownStitch()->prompts.first().id, body);
    EXPECT_EQ(listLoads(), 1);
    // An empty chain is a valid order: it is sent like the others and leaves the stitch without
    // prompts.
    run(model->setPrompts(*api, id, {}));
    EXPECT_TRUE(model->shownStitch()->prompts.isEmpty());
    EXPECT_EQ(listLoads(), 2);
}

TEST_F(StitchesModelTest, DeletingTheSelectedStitchClearsItAfterTheReloadAnotherLeavesIt) {
    const qint64 kept = fake.addStitch(account.userId, "Kept", {intro});
    const qint64 other = fake.addStitch(account.userId, "Other", {body});
    model->setSelectedStitchID(kept);
    run(model->loadDetail(kept, *api));
    run(model->loadList(*api));
    fake.clearRequests();
    // Deleting a stitch that is not selected shortens the list but leaves the selection and the
    // shown stitch alone.
    run(model->remove(*api, other));
    EXPECT_EQ(received("DELETE", stitchPath(other)).size(), 1);
    EXPECT_EQ(listLoads(), 1);
    EXPECT_EQ(model->selectedStitchID(), kept);
    EXPECT_TRUE(model->shownStitch());
    EXPECT_EQ(model->stitches().size(), 1);
    // Deleting the selected one clears both the selection and the loaded stitch, so nothing refers
    // to a stitch that is gone.
    run(model->remove(*api, kept));
    EXPECT_FALSE(model->selectedStitchID());
    EXPECT_FALSE(model->loadedStitch());
    EXPECT_TRUE(model->stitches().isEmpty());
}

TEST_F(StitchesModelTest, FailuresKeepStateAndTheLastTextStaysAfterALaterSuccess) {
    const qint64 id = fake.addStitch(account.userId, "One", {intro});
    run(model->loadList(*api));
    ASSERT_EQ(model->stitches().size(), 1);
    fake.failNext(1, 500, R"({"error":"Service down"})");
    // The failed reload keeps the old list of one stitch and only adds an error text.
    run(model->loadList(*api));
    EXPECT_EQ(model->stitches().size(), 1);
    ASSERT_TRUE(model->error());
    EXPECT_FALSE(model->error()->isEmpty());
    const QString text = *model->error();
    EXPECT_FALSE(model->isLoadingList());
    // A later success does not clear the error: the last text stays until something else replaces
    // it.
    run(model->loadList(*api));
    EXPECT_EQ(model->error(), text);

    fake.failNext(1, 404, R"({"error":"Stitch not found"})");
    run(model->loadDetail(id, *api));
    EXPECT_FALSE(model->loadedStitch());
    EXPECT_FALSE(model->isLoadingDetail());
    fake.failNext(1, 400, R"({"error":"Bad ids"})");
    // A failed create gives no id and selects nothing.
    EXPECT_FALSE(run(model->create(*api, {intro})));
    EXPECT_FALSE(model->selectedStitchID());
}

// Selecting A then B while A's answer is slow: B is shown and stays shown.
TEST_F(StitchesModelTest, ASlowAnswerForAnEarlierSelectionDoesNotReplaceTheNewerOne) {
    const qint64 a = fake.addStitch(account.userId, "A", {intro});
    const qint64 b = fake.addStitch(account.userId, "B", {body});
    // The delay applies to the next request to arrive, so it has to be set just before A is
    // selected and B must not overtake A.
    fake.delayNext(1, 800ms);
    model->select(a, *api);
    QTest::qWait(50); // A's request reaches the service first
    model->select(b, *api);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return received("GET", stitchPath(a)).size() == 1 && !model->isLoadingDetail(); },
        kStitchWaitMs));
    // The stitch that is loaded and the one that is shown are checked separately, since a late
    // answer could disturb either.
    ASSERT_TRUE(model->shownStitch());
    EXPECT_EQ(model->shownStitch()->id, b);
    EXPECT_EQ(model->loadedStitch()->id, b);
}

TEST_F(StitchesModelTest, ASlowChainAnswerForAnotherStitchStillReloadsTheList) {
    const qint64 a = fake.addStitch(account.userId, "A", {intro});
    const qint64 b = fake.addStitch(account.userId, "B", {body});
    model->setSelectedStitchID(a);
    fake.clearRequests();
    fake.delayNext(1, 400ms);
    bool done = false;
    // Started without waiting, so the selection can move to B while the change to A is still
    // unanswered.
    model->start(setPromptsThenFlag(model, api.get(), a, QList<qint64>{outro}, done));
    model->select(b, *api);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done && !model->isLoadingDetail(); }, kStitchWaitMs));
    ASSERT_TRUE(model->loadedStitch());
    EXPECT_EQ(model->loadedStitch()->id, b);
    // The late answer must not replace B in the detail, but A's entry in the list may have
    // changed, so the list is still loaded once.
    EXPECT_EQ(listLoads(), 1);
}

// A failed load of the selected stitch is not left spinning: clicking its row again reloads it.
TEST_F(StitchesModelTest, ClickingTheSelectedRowAfterAFailedLoadLoadsItAgain) {
    const qint64 id = fake.addStitch(account.userId, "A", {intro});
    fake.failNext(1, 500, R"({"error":"Try later"})");
    model->select(id, *api);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isLoadingDetail(); }, kStitchWaitMs));
    EXPECT_FALSE(model->shownStitch());
    model->select(id, *api);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->shownStitch() != nullptr; }, kStitchWaitMs));
    // One GET for the failed attempt and one for the retry.
    EXPECT_EQ(received("GET", stitchPath(id)).size(), 2);
    // With the stitch shown, another click loads nothing.
    model->select(id, *api);
    // Gives an unwanted request time to reach the service; checking at once could miss it.
    QTest::qWait(50);
    EXPECT_EQ(received("GET", stitchPath(id)).size(), 2);
}

// The window (and its model) may close while a request runs.
TEST_F(StitchesModelTest, AModelDeletedMidRequestIsNotTouchedWhenTheAnswerArrives) {
    const qint64 id = fake.addStitch(account.userId, "A", {intro});
    fake.delayNext(1, 300ms);
    // The removal is started first so that it is the request held back for 300 ms.
    model->start(model->remove(*api, id));
    model->start(model->loadList(*api));
    QTest::qWait(50);
    delete model;
    // Keeps TearDown from deleting the model again.
    model = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return received("GET", "/api/stitches").size() >= 1 &&
                   fake.stitches(account.userId, false).isEmpty();
        },
        kStitchWaitMs));
    // Longer than the 300 ms delay, so the late answers can come back and resume their tasks with
    // the model gone. The test passes by getting through this wait without a crash.
    QTest::qWait(400);
    SUCCEED();
}

} // namespace
} // namespace cadrel::test
