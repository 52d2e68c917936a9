#include "core/sync/SignOut.h"
#include "core/api/AuthService.h"
#include "core/store/LibraryStore.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/shell/ShellFixture.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace cadrel::app;
using cadrel::test::ShellFixture;

TEST(SignOut, EmptiesTheStoreBeforeEndingTheSession) {
    ShellFixture f;
    f.service.addPrompt(f.userId, QJsonObject{{"title", "Mine"}, {"prompt", "text"}});
    auto graph = f.makeServices();
    f.signIn(*graph);
    QCoro::waitFor(graph->sync()->pullDeltas());
    ASSERT_EQ(graph->libraryStore()->allPrompts().size(), 1);

    bool storeWasEmptyAtLogout = false;
    QObject::connect(graph->auth(), &cadrel::core::AuthService::isAuthenticatedChanged,
                     [&] { storeWasEmptyAtLogout = graph->libraryStore()->allPrompts(true).isEmpty(); });
    EXPECT_EQ(cadrel::core::SignOut::run(*graph->sync(), *graph->auth()), QString());
    EXPECT_FALSE(graph->auth()->isAuthenticated());
    EXPECT_TRUE(storeWasEmptyAtLogout);
    EXPECT_FALSE(f.token->has_value());
}

// When the store cannot be emptied at sign-out, the next account must still never see the
// previous one's prompts.
TEST(SignOut, AFailedClearLeavesNothingForTheNextAccount) {
    ShellFixture f;
    f.service.addPrompt(f.userId, QJsonObject{{"title", "First account's"}, {"prompt", "secret"}});
    auto graph = f.makeServices();
    f.signIn(*graph);
    QCoro::waitFor(graph->sync()->pullDeltas());
    ASSERT_EQ(graph->libraryStore()->allPrompts().size(), 1);

    // Another connection holds the database's write lock while the sign-out tries to empty it.
    {
        QSqlDatabase locker = QSqlDatabase::addDatabase("QSQLITE", "locker");
        locker.setDatabaseName(f.dir.filePath("Cadrel.store"));
        ASSERT_TRUE(locker.open());
        QSqlQuery lock(locker);
        ASSERT_TRUE(lock.exec("BEGIN EXCLUSIVE"));
        EXPECT_FALSE(cadrel::core::SignOut::run(*graph->sync(), *graph->auth()).isEmpty());
        EXPECT_FALSE(graph->auth()->isAuthenticated());
        lock.exec("ROLLBACK");
        locker.close();
    }
    QSqlDatabase::removeDatabase("locker");

    f.service.addUser("second@cadrel.local", "second@cadrel.local", "second-password");
    QCoro::waitFor(graph->auth()->login("second@cadrel.local", "second-password"));
    ASSERT_TRUE(graph->auth()->isAuthenticated());
    QCoro::waitFor(graph->sync()->pullDeltas());
    EXPECT_TRUE(graph->libraryStore()->allPrompts(true).isEmpty());
    for (const auto& prompt : graph->libraryStore()->allPrompts(true))
        EXPECT_NE(prompt->title(), "First account's");
}
