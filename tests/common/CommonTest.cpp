// What features share without knowing each other: notifications, the prompt copier and the
// coroutine guard.
#include "app/common/AppNotifications.h"
#include "app/common/CoroutineGuard.h"
#include "app/common/PromptCopier.h"
#include "core/api/NotificationCenter.h"
#include "core/store/LibraryStore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

using app::AppNotification;
using app::AppNotifications;

TEST(AppNotificationsTest, PostAndObserveByTypeOnTheProcessWideCentre) {
    QObject context;
    QList<AppNotification> seen;
    std::optional<qint64> promptId;
    AppNotifications::observe(&context, [&](AppNotification n, const QVariantMap& info) {
        seen.append(n);
        // The id is read for this notification alone; opening the pane is posted without one.
        if (n == AppNotification::loadPromptIntoPlayground)
            promptId = AppNotifications::promptId(info);
    });
    QSignalSpy raw(&core::NotificationCenter::instance(), &core::NotificationCenter::posted);
    AppNotifications::post(AppNotification::openPlaygroundPane);
    AppNotifications::postLoadPromptIntoPlayground(42);
    // A name outside AppNotification goes through the same centre. The raw spy therefore counts 3
    // posts while the typed observer sees 2.
    core::NotificationCenter::instance().post(QStringLiteral("SomethingElse"));
    EXPECT_EQ(seen, (QList<AppNotification>{AppNotification::openPlaygroundPane,
                                            AppNotification::loadPromptIntoPlayground}));
    EXPECT_EQ(promptId, 42);
    ASSERT_EQ(raw.count(), 3);
    // The names other processes and older code know stay as they were.
    EXPECT_EQ(raw.at(0).at(0).toString(), "CadrelOpenPlaygroundPane");
    // Second emission, second argument: the info map, which carries the prompt id under "object".
    EXPECT_EQ(raw.at(1).at(1).toMap().value("object").toLongLong(), 42);
    // Converts each value to its name and back, so a name that fromName does not know, or that two
    // of these values share, fails here.
    for (const AppNotification n :
         {AppNotification::showKeyboardShortcuts, AppNotification::quickPanelDidShow,
          AppNotification::quickPanelDidEnterFillMode, AppNotification::quickPanelRequestNewPrompt,
          AppNotification::quickPanelRequestNewFromAI, AppNotification::openPlaygroundPane,
          AppNotification::loadPromptIntoPlayground})
        EXPECT_EQ(AppNotifications::fromName(AppNotifications::name(n)), n);
}

// Gives each test an on-disk store holding one prompt, id 7. The members depend on their order:
// the store's file lies in dir, and the copier refers to the store. Destruction runs the other
// way, so the store is gone before its directory is removed.
class PromptCopierTest : public ::testing::Test {
protected:
    PromptCopierTest() {
        core::CachedPrompt::Attributes a;
        a.id = 7;
        a.title = "Seven";
        a.promptText = QStringLiteral("Body of seven");
        a.createdAt = "2026-01-01T00:00:00Z";
        a.localModifiedAt = QDateTime::currentDateTimeUtc();
        store.insert(std::make_shared<core::CachedPrompt>(a));
        store.save();
    }

    QTemporaryDir dir;
    core::LibraryStore store{core::LibraryStoreConfig::onDisk(dir.filePath("Cadrel.store"))};
    QList<qint64> reported;
    // Stands in for the caller's report hook and notes the ids it is given.
    app::PromptCopier copier{store, [this](qint64 id) { reported.append(id); }};
};

// Each caller says what a copy is: the tray's and the list's are a use, the palette's is not.
TEST_F(PromptCopierTest, CopiesTheTextAndRecordsWhatTheCallerAsks) {
    // Default options both record a use and report the copy; the other rows switch these off one
    // after the other.
    const struct {
        const char* caller;
        app::CopyOptions options;
        bool used;
        bool reports;
    } cases[] = {
        {"tray, list", {}, true, true},
        {"palette", {.recordUse = false, .reportCopy = true}, false, true},
        {"neither", {.recordUse = false, .reportCopy = false}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caller);
        // Undoes the use recorded by the previous case. Without it the palette row would find the
        // tray row's time and fail.
        store.prompt(7)->setLastUsedAt(std::nullopt);
        store.save();
        reported.clear();
        QGuiApplication::clipboard()->clear();
        QSignalSpy copied(&copier, &app::PromptCopier::copied);
        EXPECT_TRUE(copier.copy(7, c.options));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "Body of seven");
        EXPECT_EQ(store.prompt(7)->lastUsedAt().has_value(), c.used);
        EXPECT_EQ(reported, c.reports ? QList<qint64>{7} : QList<qint64>{});
        // The signal is emitted in all three cases, even where neither a use nor a report is
        // wanted.
        EXPECT_EQ(copied.count(), 1);
    }
    EXPECT_FALSE(copier.copy(8)) << "no such prompt";
}

// A prompt's text with its variables filled is copied and counted as a use of that prompt.
TEST_F(PromptCopierTest, CopiesAFilledTextAsAUseOfThePrompt) {
    QSignalSpy copied(&copier, &app::PromptCopier::copied);
    copier.copyText(7, "Body of seven, filled");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Body of seven, filled");
    // Nothing needs clearing first, because the fixture builds a new prompt for each test.
    EXPECT_TRUE(store.prompt(7)->lastUsedAt().has_value());
    EXPECT_EQ(reported, QList<qint64>{7});
    EXPECT_EQ(copied.count(), 1);
}

// Suspends for about 50 ms before answering, which gives a caller time to destroy the owner. The
// timer lives in the coroutine's frame and so survives the suspension.
QCoro::Task<int> slowAnswer() {
    QTimer timer;
    timer.start(50);
    co_await timer;
    co_return 5;
}

TEST(CoroutineGuardTest, AResultReachesOnlyAnOwnerThatStillExists) {
    auto owner = std::make_unique<QObject>();
    EXPECT_EQ(QCoro::waitFor(app::whileAlive(owner.get(), slowAnswer())), std::optional<int>(5));

    // The coroutine reaches owner through the lambda's captures, so the lambda has to outlive the
    // call; keeping it in a named variable ensures that.
    const auto gone = [&]() -> QCoro::Task<std::optional<int>> {
        auto task = app::whileAlive(owner.get(), slowAnswer());
        // The task has already started and is suspended on its timer, so the owner goes away in
        // mid-wait. The 5 arrives afterwards and is dropped, giving nullopt.
        owner.reset();
        co_return co_await std::move(task);
    };
    EXPECT_EQ(QCoro::waitFor(gone()), std::nullopt);

    QObject widget;
    // The guard can also be used directly: it tests true and hands back the pointer while the
    // object exists.
    app::CoroutineGuard<QObject> guard(&widget);
    EXPECT_TRUE(guard);
    EXPECT_EQ(guard.get(), &widget);
}

} // namespace
} // namespace cadrel::test
