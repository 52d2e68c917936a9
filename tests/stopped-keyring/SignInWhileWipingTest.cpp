// Another account signing in while the signed-out account's library is still being wiped (a disk
// far slower than the program) waits for the wipe with the window answering: the sign-in screen
// says what it waits for, the event loop turns, and the new account's library shows once the wipe
// is done, with nothing of the first account in it or in any file. The application runs as the user
// starts it, with the keyring and the fake service.
#include "app/auth/AuthView.h"
#include "core/store/LibraryStore.h"
#include "core/sync/StoreEraseRetry.h"
#include "tests/stopped-keyring/KeyringApplication.h"
#include "tests/support/FakeService.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FullDisk.h"
#include "tests/support/WaitUntil.h"

#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using cadrel::core::KeychainHelper;
using cadrel::test::Content;
using cadrel::test::FakeService;
using cadrel::test::filesHolding;
using cadrel::test::Started;
using cadrel::test::waitUntil;
namespace FullDisk = cadrel::test::FullDisk;

namespace {

const QByteArray firstTitles = "Wren's own title";
const QString secondTitle = QStringLiteral("Finch's own title");

// The stalled disk, let go by the test; should the program never give the event loop back while
// it is stalled (the fault this test is about), let go after a minute so the test ends and fails
// rather than hanging.
class Stall {
public:
    Stall() {
        FullDisk::setStalled(true);
        m_guard = std::thread([this] {
            std::unique_lock lock(m_lock);
            if (!m_ended.wait_for(lock, std::chrono::minutes(1), [this] { return m_over; }))
                FullDisk::setStalled(false);
        });
    }
    ~Stall() { end(); }
    void end() {
        FullDisk::setStalled(false);
        {
            const std::lock_guard lock(m_lock);
            m_over = true;
        }
        m_ended.notify_all();
        if (m_guard.joinable())
            m_guard.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_over = false;
    std::thread m_guard;
};

QString screenSays(const Started& app) {
    auto* screen = qobject_cast<cadrel::app::AuthView*>(app.window->rootView()->content());
    const QLabel* info = screen ? screen->findChild<QLabel*>("info") : nullptr;
    return info && info->isVisible() ? info->text() : QString();
}

} // namespace

TEST(SignInWhileWiping, AnotherAccountWaitsForTheWipeWithTheWindowAnsweringThenSeesOnlyItsOwnLibrary) {
    FullDisk::install();
    QTemporaryDir place;
    FakeService service;
    const FakeService::Account first = service.addSignedInUser(QStringLiteral("wren"), "wren-password");
    for (int i = 0; i < 20; ++i)
        service.addPrompt(first.userId, {{"title", QString::fromUtf8(firstTitles) + QStringLiteral(" %1").arg(i)},
                                         {"prompt", QStringLiteral("Text of prompt %1").arg(i)}});
    const FakeService::Account second = service.addSignedInUser(QStringLiteral("finch"), "finch-password");
    for (int i = 0; i < 3; ++i)
        service.addPrompt(second.userId, {{"title", secondTitle + QStringLiteral(" %1").arg(i)},
                                          {"prompt", QStringLiteral("Finch's text %1").arg(i)}});
    ASSERT_FALSE(KeychainHelper::saveToken(first.token));

    Started started(place.path(), service.baseUrl().toString());
    cadrel::core::LibraryStore& store = *started.app->services()->libraryStore();
    ASSERT_TRUE(waitUntil([&] {
        return started.content() == Content::library && store.allPrompts(true).size() == 20;
    }));
    ASSERT_TRUE(waitUntil([&] { return !filesHolding(place.path(), firstTitles).isEmpty(); }));

    Stall stall;
    started.signOut();
    ASSERT_TRUE(waitUntil([&] { return started.content() == Content::signIn; }));
    // The sign-out's emptying is held at the disk.
    ASSERT_TRUE(waitUntil([&] { return store.emptyingRuns() && FullDisk::syncsHeld() > 0; }));

    started.signInThroughTheScreen(QStringLiteral("finch"), QStringLiteral("finch-password"));
    // The window goes on answering while the wipe is held: the screen says what the sign-in waits
    // for, and a timer started now fires again and again.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticks += FullDisk::stalled() ? 1 : 0; });
    ticker.start(5);
    ASSERT_TRUE(waitUntil([&] {
        return screenSays(started).contains("Wiping the signed-out account's library") && ticks >= 5 &&
               FullDisk::stalled();
    })) << screenSays(started).toStdString();
    EXPECT_TRUE(store.emptyingRuns());
    EXPECT_EQ(started.content(), Content::signIn);
    EXPECT_FALSE(started.auth().isAuthenticated());

    stall.end();
    ASSERT_TRUE(waitUntil([&] {
        return started.content() == Content::library && store.allPrompts(true).size() == 3;
    }));
    for (const cadrel::core::CachedPromptPtr& prompt : store.allPrompts(true))
        EXPECT_TRUE(prompt->title().startsWith(secondTitle)) << prompt->title().toStdString();
    EXPECT_TRUE(screenSays(started).isEmpty());
    // The wipe finishes, the erase too: nothing of the first account is left in any file.
    ASSERT_TRUE(waitUntil([&] { return !started.app->services()->eraseRetry()->owed(); }));
    EXPECT_EQ(filesHolding(place.path(), firstTitles), QStringList());
    EXPECT_FALSE(filesHolding(place.path(), secondTitle.toUtf8()).isEmpty());
}
