/*
 * Tests the onboarding steps and the report they send, without any widgets, against a fake service
 * that records requests and can delay, drop or fail them. The first advance() leaves the welcome
 * step, the second sends the report, and a third after success asks for the sheet to be closed. A
 * successful report is followed by one pull of the starter prompts, which the fixture replaces
 * with a counter; the last test uses the real sync engine and store instead. Tasks are either
 * awaited at once or kept, so that a test can act while a report is on its way.
 */
#include "app/auth/OnboardingModel.h"
#include "app/auth/OnboardingRequest.h"
#include "core/store/LibraryStore.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/auth/AuthFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TemporaryStore.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>

using cadrel::app::OnboardingModel;
using cadrel::app::OnboardingRequest;
using cadrel::app::OnboardingServices;
using cadrel::test::awaitTask;
using cadrel::test::ClientFixture;
using cadrel::test::FakeService;
using cadrel::test::TemporaryStore;
using Step = OnboardingModel::Step;

namespace {

class OnboardingModelTest : public ::testing::Test {
protected:
    // The client is built in the constructor body because it needs the address of the service and
    // the token of the account, both of which are members initialised before.
    OnboardingModelTest() { client = std::make_unique<ClientFixture>(service.baseUrl(), account.token); }

    // The pull only counts its calls. It captures the fixture and not the model, so it may still
    // run after a model has been destroyed.
    OnboardingServices services() {
        return {client->client.get(),
                [this]() -> QCoro::Task<> {
                    ++pulls;
                    co_return;
                },
                &client->network};
    }

    // Walks the sheet to the point where "Continue" sends the report.
    std::unique_ptr<OnboardingModel> readyToContinue(const QStringList& useCases = {"coding"}) {
        auto model = std::make_unique<OnboardingModel>(services());
        // Moves from the welcome step to the personalize step and sends nothing, so answers
        // arranged on the service before or after this call are still there for the report.
        awaitTask(model->advance());
        for (const QString& id : useCases)
            model->toggleUseCase(id);
        return model;
    }

    // Filters by the end of the path, so requests of other kinds do not disturb the counts.
    QList<cadrel::test::FakeRequest> reports() const {
        QList<cadrel::test::FakeRequest> found;
        for (const auto& request : service.requests()) {
            if (request.path.endsWith("/api/onboarding/complete"))
                found.append(request);
        }
        return found;
    }

    FakeService service;
    FakeService::Account account = service.addSignedInUser();
    std::unique_ptr<ClientFixture> client;
    int pulls = 0;
};

} // namespace

TEST_F(OnboardingModelTest, StepsTitlesAndButtons) {
    const QList<std::tuple<Step, QString, QString, QString>> steps{
        {Step::welcome, "Welcome to Cadrel", "Your prompt library, native on Linux.", "Get Started"},
        {Step::personalize, "What brings you here?", "Pick the areas you'd like starter prompts for.",
         "Continue"},
        {Step::finishing, QString::fromUtf8("Setting things up…"),
         "Seeding a few prompts so you have something to play with.", "Done"},
    };
    // The texts depend on the step alone and are asked for without a model, so every step can be
    // checked without walking through the sheet.
    for (const auto& [step, title, subtitle, button] : steps) {
        EXPECT_EQ(OnboardingModel::title(step), title);
        EXPECT_EQ(OnboardingModel::subtitle(step), subtitle);
        EXPECT_EQ(OnboardingModel::primaryButtonTitle(step), button);
    }
    QStringList ids;
    for (const auto& useCase : OnboardingModel::useCases())
        ids.append(useCase.id);
    EXPECT_EQ(ids, (QStringList{"writing", "coding", "research", "learning", "creative", "business"}));
}

TEST_F(OnboardingModelTest, ContinueNeedsAUseCaseAndBackKeepsTheAnswers) {
    OnboardingModel model(services());
    EXPECT_FALSE(model.showsBack());
    EXPECT_TRUE(model.isPrimaryEnabled());
    awaitTask(model.advance());
    EXPECT_EQ(model.step(), Step::personalize);
    EXPECT_FALSE(model.isPrimaryEnabled());
    model.toggleUseCase("writing");
    EXPECT_TRUE(model.isPrimaryEnabled());
    // A second toggle of the same area takes it out again, which empties the selection and
    // disables the button once more.
    model.toggleUseCase("writing");
    EXPECT_FALSE(model.isPrimaryEnabled());
    EXPECT_TRUE(model.selectedUseCases().isEmpty());
    awaitTask(model.advance()); // disabled: nothing happens
    EXPECT_EQ(model.step(), Step::personalize);
    EXPECT_TRUE(reports().isEmpty());

    model.toggleUseCase("research");
    model.setExperience("advanced");
    awaitTask(model.advance());
    EXPECT_EQ(model.step(), Step::finishing);
    // Going back works from the finishing step too, even after a report was sent, and leaves the
    // areas and the experience as they were.
    model.goBack();
    EXPECT_EQ(model.step(), Step::personalize);
    EXPECT_EQ(model.selectedUseCases(), QSet<QString>{"research"});
    EXPECT_EQ(model.experience(), "advanced");
    model.goBack();
    EXPECT_EQ(model.step(), Step::welcome);
    // The welcome step is the first one, so going back from it changes nothing.
    model.goBack();
    EXPECT_EQ(model.step(), Step::welcome);
}

TEST_F(OnboardingModelTest, TheReportIsSentOutsideTheClientWithOnlyTwoHeaders) {
    auto model = readyToContinue({"writing", "business"});
    awaitTask(model->advance());
    const auto sent = reports();
    ASSERT_EQ(sent.size(), 1);
    const auto& request = sent[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/onboarding/complete");
    EXPECT_EQ(request.header("Authorization"), "Bearer " + account.token.toUtf8());
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_FALSE(request.hasHeader("X-App-Version"));
    EXPECT_FALSE(request.hasHeader("X-App-Platform"));
    // The report must not carry the client's own user agent, another sign that it was sent outside
    // the client's request path.
    EXPECT_NE(request.header("User-Agent"), client->client->config().userAgent.toUtf8());
    EXPECT_FALSE(request.body.contains('\n')); // compact
    const QJsonObject body = request.json().toObject();
    // QJsonObject returns its keys sorted, so this list shows which keys exist and says nothing
    // about their order in the body.
    EXPECT_EQ(body.keys(), (QStringList{"experience", "templateIds", "useCases"}));
    // No experience was chosen in this test, so this is the model's default. The empty templateIds
    // array below is still sent, not left out.
    EXPECT_EQ(body["experience"].toString(), "comfortable");
    EXPECT_EQ(body["templateIds"].toArray(), QJsonArray());
    QStringList useCases;
    for (const auto& id : body["useCases"].toArray())
        useCases.append(id.toString());
    // The selection is a QSet, which has no fixed order, so the ids are sorted before the
    // comparison.
    useCases.sort();
    EXPECT_EQ(useCases, (QStringList{"business", "writing"}));

    // Success: the starter prompts are pulled, and "Done" closes the sheet.
    EXPECT_EQ(pulls, 1);
    EXPECT_FALSE(model->error());
    EXPECT_FALSE(model->isSubmitting());
    EXPECT_TRUE(model->isPrimaryEnabled());
    QSignalSpy dismissed(model.get(), &OnboardingModel::dismissRequested);
    // In the finishing step without an error, advancing only emits the signal; the count of
    // reports below stays at one.
    awaitTask(model->advance());
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(reports().size(), 1);
}

TEST_F(OnboardingModelTest, TheAddressKeepsTheBaseURLsPath) {
    const QList<std::pair<QString, QString>> cases{
        {"http://h:1", "http://h:1/api/onboarding/complete"},
        {"http://h:1/", "http://h:1/api/onboarding/complete"},
        {"http://h:1/prefix", "http://h:1/prefix/api/onboarding/complete"},
        {"http://h:1/prefix/", "http://h:1/prefix/api/onboarding/complete"},
    };
    for (const auto& [base, expected] : cases)
        EXPECT_EQ(OnboardingRequest::url(QUrl(base)).toString(), expected) << base.toStdString();
}

TEST_F(OnboardingModelTest, OutcomesByStatus) {
    struct Case {
        int status;
        std::optional<QString> message;
    };
    const QList<Case> cases{
        {200, std::nullopt},
        {204, std::nullopt},
        {500, "Couldn't complete onboarding"},
        {401, "Couldn't complete onboarding"},
        {404, "Couldn't complete onboarding"},
    };
    for (const Case& c : cases) {
        pulls = 0;
        // Each status gets a new model and a pull count of zero, so an error or a pull from the
        // case before cannot pass for this one.
        auto model = readyToContinue();
        service.answerNext(1, c.status);
        awaitTask(model->advance());
        EXPECT_EQ(model->error(), c.message) << c.status;
        // The pull depends on the outcome: 204 gives no message and one pull, 500 gives a message
        // and none. The step is finishing in both cases.
        EXPECT_EQ(pulls, c.message ? 0 : 1) << c.status;
        EXPECT_EQ(model->step(), Step::finishing);
        EXPECT_FALSE(model->isSubmitting());
        // Not the client's request core: even a 401 leaves the session alone.
        EXPECT_EQ(client->client->currentToken(), account.token) << c.status;
        EXPECT_EQ(client->expiryNotifications(), 0);
    }
}

TEST_F(OnboardingModelTest, WithoutATokenNothingIsSent) {
    // Replaces the signed-in client with one that has no token. The model must take its services
    // from this one, so the swap comes before readyToContinue().
    client = std::make_unique<ClientFixture>(service.baseUrl());
    auto model = readyToContinue();
    awaitTask(model->advance());
    EXPECT_EQ(model->error(), "Session expired");
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_EQ(pulls, 0);
    EXPECT_FALSE(model->isSubmitting());
}

TEST_F(OnboardingModelTest, ATransferFailureShowsTheNetworkLayersDescription) {
    service.dropNext(1);
    auto model = readyToContinue();
    awaitTask(model->advance());
    ASSERT_TRUE(model->error());
    EXPECT_FALSE(model->error()->isEmpty());
    // The wording belongs to the network layer and is not fixed here; it only has to be present
    // and differ from the message used for a bad status.
    EXPECT_NE(model->error(), "Couldn't complete onboarding");
    EXPECT_EQ(pulls, 0);
}

TEST_F(OnboardingModelTest, BackDuringAnAttemptThenRetry) {
    auto model = readyToContinue();
    service.delayNext(1, std::chrono::milliseconds(300));
    // The delay and the failure apply to the same request, the first report: it stays open for 300
    // ms and then fails with 500, which leaves time to go back in between.
    service.failNext(1, 500);
    // The task is kept and not awaited. It runs up to its first suspension at once, so the model
    // is already submitting on the next line.
    auto attempt = model->advance();
    EXPECT_TRUE(model->isSubmitting());
    EXPECT_FALSE(model->isPrimaryEnabled());
    model->goBack();
    EXPECT_EQ(model->step(), Step::personalize);
    // An area is still selected, so it is the open report alone that keeps the button disabled
    // here and prevents a second one from being sent beside it.
    EXPECT_FALSE(model->isPrimaryEnabled());
    awaitTask(std::move(attempt));
    EXPECT_EQ(model->error(), "Couldn't complete onboarding");
    EXPECT_TRUE(model->isPrimaryEnabled());
    // The retry starts from the personalize step and gets the normal answer, which makes two
    // reports but only one pull, since the failed attempt did not reach it.
    awaitTask(model->advance());
    EXPECT_EQ(reports().size(), 2);
    EXPECT_EQ(pulls, 1);
}

TEST_F(OnboardingModelTest, ClosingTheSheetDuringTheReportStillPulls) {
    auto model = readyToContinue();
    service.delayNext(1, std::chrono::milliseconds(300));
    auto attempt = model->advance();
    // The model is destroyed while its task waits for the delayed reply. What follows the reply
    // must therefore not touch the model, and the pull has to run from what the task itself holds.
    model.reset();
    awaitTask(std::move(attempt));
    EXPECT_EQ(reports().size(), 1);
    EXPECT_EQ(pulls, 1);
}

TEST_F(OnboardingModelTest, StarterPromptsArriveInTheStoreThroughTheSyncEngine) {
    const TemporaryStore temp;
    cadrel::core::LibraryStore store(temp.config());
    cadrel::core::SyncCoordinator sync(client->client.get(), &store);
    // The coordinator uses both the client and the store, and the model works through the
    // coordinator, so they are declared in that order and destroyed in reverse.
    OnboardingModel model(OnboardingServices::from(&sync));
    awaitTask(model.advance());
    model.toggleUseCase("coding");
    model.toggleUseCase("research");
    awaitTask(model.advance());
    ASSERT_FALSE(model.error());
    QStringList titles;
    for (const auto& prompt : store.allPrompts())
        titles.append(prompt->title());
    // The order in which the store lists its prompts is not under test, so the titles are sorted
    // first.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Explain this code", "Summarise a paper"}));
}
