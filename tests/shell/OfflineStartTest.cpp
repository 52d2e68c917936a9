#include "app/common/FocusedValues.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/PromptListView.h"
#include "app/shell/RootView.h"
#include "core/api/APIClient.h"
#include "core/api/AuthService.h"
#include "core/models/Prompt.h"
#include "core/store/LibraryStore.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

using namespace std::chrono_literals;
using cadrel::app::FocusedValues;
using cadrel::app::LibrarySplitView;
using cadrel::app::RootView;
using cadrel::test::ShellFixture;
using cadrel::test::waitUntil;
using Content = cadrel::app::RootViewModel::Content;

namespace {

// A user who synced a prompt, then pinned it while the service was down and quit: the token and
// the library stay on disk, the pin waits in the outbox, and the service is still down.
struct QueuedWhileDown {
    ShellFixture f;
    qint64 promptId = 0;

    QueuedWhileDown() {
        promptId = f.service.addPrompt(f.userId, QJsonObject{{"title", "Kept offline"}, {"prompt", "Body"}});
        auto services = f.makeServices();
        f.signIn(*services);
        QCoro::waitFor(services->sync()->pullDeltas());
        f.service.stop();
        const auto prompt = services->libraryStore()->prompt(promptId);
        EXPECT_TRUE(prompt && services->localWrites().togglePin(prompt));
        QCoro::waitFor(services->sync()->drainSettled());
        EXPECT_EQ(services->libraryStore()->pendingWriteOps().size(), 1);
    }

    bool pinnedOnService() const {
        const auto record = f.service.prompt(f.userId, promptId);
        return record && record->value("pinned").toBool();
    }

    int signInRequests() const {
        int count = 0;
        for (const auto& request : f.service.requests())
            count += request.path.startsWith("/api/auth/login");
        return count;
    }
};

// The application started again over the kept token and library, its window shown.
struct Restarted {
    std::unique_ptr<cadrel::app::RootServices> services;
    FocusedValues focused{false};
    std::unique_ptr<RootView> view;

    Restarted(ShellFixture& f, std::chrono::milliseconds backoff) : services(f.makeServices()) {
        services->auth()->setRecheckBackoff(backoff, backoff * 4);
        view = std::make_unique<RootView>(services.get(), &focused);
        view->show();
    }

    Content content() const { return view->model()->content(); }
    bool drained() const { return services->libraryStore()->pendingWriteOps().isEmpty(); }
};

QString syncStatusText(RootView& view) {
    auto* library = qobject_cast<LibrarySplitView*>(view.content());
    return library ? library->promptList()->syncStatus()->text() : QString();
}

} // namespace

// The service comes back while the library is shown offline: the backoff timer finds it, the
// session is confirmed with the kept token and the pin reaches the service; nobody signs in again.
TEST(OfflineStart, ShowsTheKeptLibraryThenSendsQueuedEditsWhenTheServiceReturns) {
    QueuedWhileDown q;
    const std::optional<QString> token = *q.f.token;
    const int signInsBefore = q.signInRequests();
    Restarted app(q.f, 100ms);
    auto& services = app.services;

    ASSERT_TRUE(waitUntil([&] { return app.content() == Content::library; }));
    EXPECT_TRUE(services->auth()->isOffline());
    EXPECT_EQ(services->auth()->currentUser()->id, q.f.userId);
    EXPECT_EQ(syncStatusText(*app.view), "Offline");
    ASSERT_TRUE(services->libraryStore()->prompt(q.promptId));
    EXPECT_TRUE(services->libraryStore()->prompt(q.promptId)->pinned());
    EXPECT_EQ(*q.f.token, token);

    q.f.service.restart();
    ASSERT_TRUE(waitUntil([&] { return app.drained(); }, 15000));
    EXPECT_TRUE(q.pinnedOnService());
    EXPECT_FALSE(services->auth()->isOffline());
    EXPECT_EQ(app.content(), Content::library);
    EXPECT_TRUE(waitUntil([&] { return syncStatusText(*app.view) == "Synced"; }));
    EXPECT_EQ(q.signInRequests(), signInsBefore);
    EXPECT_EQ(*q.f.token, token);
}

// The Sync button asks the service at once instead of waiting for the next timer.
TEST(OfflineStart, TheSyncButtonChecksTheSessionAtOnce) {
    QueuedWhileDown q;
    Restarted app(q.f, 10min);
    ASSERT_TRUE(waitUntil([&] { return app.content() == Content::library; }));
    ASSERT_TRUE(app.services->auth()->isOffline());

    q.f.service.restart();
    qobject_cast<LibrarySplitView*>(app.view->content())->promptList()->syncButton()->click();
    ASSERT_TRUE(waitUntil([&] { return app.drained(); }, 15000));
    EXPECT_TRUE(q.pinnedOnService());
}

// A token the service refuses once it answers still ends the session; the queued pin is not sent.
TEST(OfflineStart, ATokenRefusedWhenTheServiceReturnsSignsOut) {
    QueuedWhileDown q;
    Restarted app(q.f, 100ms);
    ASSERT_TRUE(waitUntil([&] { return app.content() == Content::library; }));

    q.f.service.revokeToken(**q.f.token);
    q.f.service.restart();
    ASSERT_TRUE(waitUntil([&] { return app.content() == Content::signIn; }, 15000));
    EXPECT_FALSE(app.services->auth()->isOffline());
    EXPECT_FALSE(q.f.token->has_value());
    EXPECT_FALSE(q.pinnedOnService());
}

// Only the token the kept library was confirmed for opens it without the service.
TEST(OfflineStart, AnUnconfirmedTokenStillShowsTheSignInScreen) {
    QueuedWhileDown q;
    *q.f.token = QStringLiteral("a-token-this-library-never-saw");
    Restarted app(q.f, 100ms);
    ASSERT_TRUE(waitUntil([&] { return app.content() == Content::signIn; }));
    EXPECT_FALSE(app.services->auth()->isOffline());
    EXPECT_TRUE(q.f.token->has_value()); // not refused, only unchecked: kept for the next start
}

// A service that answers but fails (503) cannot vouch for the token either: the same offline start.
TEST(OfflineStart, AServerErrorAtStartCountsAsUnreachable) {
    QueuedWhileDown q;
    q.f.service.restart();
    q.f.service.failNext(100000, 503);
    Restarted app(q.f, 100ms);
    ASSERT_TRUE(waitUntil([&] { return app.content() == Content::library; }));
    EXPECT_TRUE(app.services->auth()->isOffline());

    q.f.service.clearFaults();
    ASSERT_TRUE(waitUntil([&] { return app.drained(); }, 15000));
    EXPECT_TRUE(q.pinnedOnService());
}

// A request of the session that succeeds while "Offline" shows (a prompt created online) puts the
// footer back at once, with no wait for the next timer.
TEST(OfflineStart, ASuccessfulRequestEndsTheOfflineState) {
    QueuedWhileDown q;
    Restarted app(q.f, 10min);
    ASSERT_TRUE(waitUntil([&] { return app.content() == Content::library; }));
    ASSERT_TRUE(app.services->auth()->isOffline());
    ASSERT_EQ(syncStatusText(*app.view), "Offline");

    q.f.service.restart();
    QCoro::waitFor(app.services->api()->createPrompt(QJsonObject{{"title", "Made online"}, {"prompt", "B"}}));
    EXPECT_TRUE(waitUntil([&] { return !app.services->auth()->isOffline(); }));
    EXPECT_TRUE(waitUntil([&] { return syncStatusText(*app.view) == "Synced"; }));
    EXPECT_TRUE(waitUntil([&] { return app.drained(); }));
}
