/*
 * Checks that a forwarded link ends up with the right receiver. For each row the test may start a
 * web sign-in wait, then plays a second start of the program, which forwards the link to the
 * running instance. That instance signals the inbox and the deep-link handler alike, and the test
 * looks at which of them reacted. The token and the wait are shared between rows, so both are
 * reset for each one.
 */
#include "app/auth/WebAuthCallbackInbox.h"
#include "app/platform/LocalSingleInstance.h"
#include "app/shell/DeepLinkHandler.h"
#include "tests/support/FakeSelectionReader.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using cadrel::app::DeepLinkHandler;
using cadrel::app::InstanceRequest;
using cadrel::app::LocalSingleInstance;
using cadrel::app::WebAuthCallbackInbox;

namespace {

// Every cadrel:// link reaches the running instance the same way: the URL-scheme handler starts the
// program with the link, and that start forwards it. The sign-in's inbox and the deep-link handler
// both listen; each takes only its own links.
class AppLinkRoutingTest : public ::testing::Test {
protected:
    AppLinkRoutingTest() {
        running.start();
        inbox.receiveFrom(&running);
        QObject::connect(&running, &LocalSingleInstance::requestReceived, &deepLinks,
                         [this](const InstanceRequest& request) {
                             // A request can carry several links, and each is handed over in fully
                             // encoded form.
                             for (const QUrl& link : request.links)
                                 deepLinks.handle(link.toString(QUrl::FullyEncoded));
                         });
    }

    // Plays the start made by the URL-scheme handler. It returns false when the new instance
    // doesn't become secondary, or when forwarding reports failure.
    bool open(const QString& link) {
        LocalSingleInstance launched(running.serverName());
        if (launched.start() != LocalSingleInstance::Role::secondary)
            return false;
        const cadrel::test::FakeSelectionReader noSelection;
        // Both instances live in this thread, so waitFor has to keep the event loop turning for
        // the running one to receive the request.
        return bool(QCoro::waitFor(
            launched.forward(InstanceRequest::fromCommandLine({"CadrelMac", link}, noSelection))));
    }

    QTemporaryDir dir;
    // Declared before its two listeners, so it outlives them, and its server name lies in the
    // temporary directory, away from a real instance.
    LocalSingleInstance running{dir.filePath("instance")};
    WebAuthCallbackInbox inbox;
    DeepLinkHandler deepLinks;
};

} // namespace

TEST_F(AppLinkRoutingTest, EachLinkReachesItsOwnReceiver) {
    struct Case {
        QString link;
        bool waiting; // a web sign-in waits for its answer
        bool takenBySignIn;
        std::optional<QString> resetToken;
    };
    // The same callback link appears twice: it is taken only while a sign-in waits. Another path
    // or another host is left alone even then, and a reset link goes to its handler whether or not
    // someone waits.
    const QList<Case> cases{
        {"cadrel://reset?token=abc", false, false, QString("abc")},
        {"cadrel://reset?token=abc", true, false, QString("abc")},
        {"cadrel://auth/callback?code=c&state=s&client_nonce=n", true, true, std::nullopt},
        {"cadrel://auth/callback?code=c&state=s&client_nonce=n", false, false, std::nullopt},
        {"cadrel://auth/other?code=c", true, false, std::nullopt},
        {"cadrel://elsewhere/callback?code=c", true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Without this, the token "abc" of an earlier row would satisfy or spoil the next one.
        deepLinks.setPendingPasswordResetToken(std::nullopt);
        std::optional<WebAuthCallbackInbox::Outcome> outcome;
        QCoro::Task<> waiting;
        if (c.waiting) {
            // The lambda object is gone after this statement while its coroutine lives on, so
            // inbox and outcome are passed as parameters and not captured.
            waiting = [](WebAuthCallbackInbox& inbox,
                         std::optional<WebAuthCallbackInbox::Outcome>& outcome) -> QCoro::Task<> {
                outcome = co_await inbox.waitForCallback(std::chrono::minutes(1));
            }(inbox, outcome);
        }
        ASSERT_TRUE(open(c.link)) << c.link.toStdString();
        // The running instance has handled the link by the time the start that forwarded it returns.
        const bool taken = c.waiting && !inbox.isWaiting();
        EXPECT_EQ(taken, c.takenBySignIn) << c.link.toStdString();
        EXPECT_EQ(deepLinks.pendingPasswordResetToken(), c.resetToken) << c.link.toStdString();
        // Ends the wait in rows whose link was not for the sign-in; their outcome is then
        // "cancelled".
        inbox.cancel();
        if (c.waiting) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 5'000));
            EXPECT_EQ(outcome->kind, taken ? WebAuthCallbackInbox::Outcome::Kind::callback
                                           : WebAuthCallbackInbox::Outcome::Kind::cancelled);
            if (taken) {
                EXPECT_EQ(outcome->url, QUrl(c.link));
            }
        }
    }
}
