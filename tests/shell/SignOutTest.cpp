#include "core/sync/SignOut.h"
#include "app/common/FocusedValues.h"
#include "app/library/LibrarySplitView.h"
#include "app/settings/AccountPane.h"
#include "app/shell/RootView.h"
#include "app/sidebar/SidebarView.h"
#include "core/api/AuthService.h"
#include "core/store/LibraryStore.h"
#include "core/store/OwedWipe.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/StoreEraseRetry.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LibraryFileReader.h"
#include "tests/support/LibraryFileWriter.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <memory>
#include <optional>
#include <utility>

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
        EXPECT_EQ(cadrel::core::SignOut::run(*graph->sync(), *graph->auth()), QString());
        EXPECT_FALSE(graph->auth()->isAuthenticated());
        EXPECT_TRUE(graph->libraryStore()->allPrompts(true).isEmpty());
        // The emptying, made on a thread of its own, is refused and stays owed.
        ASSERT_TRUE(cadrel::test::waitUntil([&] { return !graph->libraryStore()->emptyingRuns(); }));
        EXPECT_TRUE(graph->libraryStore()->lastEmptying().emptyFailure);
        EXPECT_TRUE(cadrel::core::OwedWipe::owed(graph->libraryStore()->config()));
        EXPECT_TRUE(graph->libraryStore()->allPrompts(true).isEmpty()) << "read back in";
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

namespace {

QMessageBox* shownUnsentQuestion() {
    const auto shown = [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (box && box->objectName() == QStringLiteral("unsentChangesQuestion") && box->isVisible())
                return box;
        }
        return static_cast<QMessageBox*>(nullptr);
    };
    cadrel::test::waitUntil([&] { return shown() != nullptr; });
    return shown();
}

void answer(QMessageBox* box, const QString& text) {
    QPointer<QMessageBox> guard = box;
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text)
            button->click();
    }
    EXPECT_TRUE(cadrel::test::waitUntil([&] { return guard.isNull(); }));
}

// Signed in with the service's prompts stored and nothing left to send: the library shown.
std::unique_ptr<RootView> shownLibrary(ShellFixture& f, RootServices& services, FocusedValues& focused) {
    using cadrel::test::waitUntil;
    f.signIn(services);
    auto view = std::make_unique<RootView>(&services, &focused);
    view->resize(1024, 700);
    view->show();
    EXPECT_TRUE(waitUntil([&] { return view->model()->content() == RootViewModel::Content::library; }));
    EXPECT_TRUE(waitUntil([&] { return !services.libraryStore()->allPrompts().isEmpty(); }));
    QCoro::waitFor(services.sync()->drainSettled());
    // The window as the user meets it: the Stitches and Playground panes are made once the list
    // has painted, and the Playground's first read of its key from the keyring turns the event loop.
    // A sign-out this test starts from outside any event would let the window's deferred deletion
    // run inside that read, which the application's own event loop never allows.
    EXPECT_TRUE(waitUntil([&] { return view->findChild<QWidget*>(QStringLiteral("PlaygroundEditorPane")); }));
    return view;
}

} // namespace

// Signing out empties this computer's copy of the library, outbox included: with changes the
// service has not received yet, the user is told and asked, whichever way the sign-out starts.
// "Stay Signed In" keeps the session and the changes, which go out once the service is back;
// "Sign Out Anyway" (and never Return) ends the session.
TEST(SignOut, WithChangesNotSentYetTheUserIsToldAndAsked) {
    using cadrel::test::waitUntil;
    for (const bool fromSettings : {false, true}) {
        SCOPED_TRACE(fromSettings ? "Settings' Account pane" : "the sidebar's account menu");
        ShellFixture f;
        const qint64 id = f.service.addPrompt(f.userId, QJsonObject{{"title", "Mine"}, {"prompt", "text"}});
        auto services = f.makeServices();
        f.signIn(*services);
        FocusedValues focused{false};
        RootView view(services.get(), &focused);
        view.resize(1024, 700);
        view.show();
        ASSERT_TRUE(waitUntil([&] { return view.model()->content() == RootViewModel::Content::library; }));
        auto* library = qobject_cast<LibrarySplitView*>(view.content());
        ASSERT_NE(library, nullptr);
        AccountPane pane(services->settingsServices());
        const auto signOut = [&] {
            if (fromSettings)
                pane.signOutButton()->click();
            else
                emit library->sidebar()->signOutRequested();
        };
        cadrel::core::LibraryStore& store = *services->libraryStore();
        ASSERT_TRUE(waitUntil([&] { return store.prompt(id) != nullptr; }));

        f.service.stop();
        ASSERT_TRUE(services->localWrites().togglePin(store.prompt(id)));
        ASSERT_TRUE(waitUntil([&] { return !services->sync()->isDraining(); }));
        ASSERT_EQ(cadrel::core::SignOut::unsentChanges(store), 1);

        signOut();
        QMessageBox* box = shownUnsentQuestion();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->informativeText().contains(QStringLiteral("1 change you made here")));
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_TRUE(box->isVisible()) << "Return chose for the user";
        answer(box, QStringLiteral("Stay Signed In"));
        EXPECT_TRUE(services->auth()->isAuthenticated());
        EXPECT_TRUE(f.token->has_value());
        EXPECT_EQ(cadrel::core::SignOut::unsentChanges(store), 1);

        f.service.restart();
        services->sync()->requestSync();
        EXPECT_TRUE(waitUntil(
            [&] {
                const auto record = f.service.prompt(f.userId, id);
                return cadrel::core::SignOut::unsentChanges(store) == 0 && record &&
                       record->value("pinned").toBool();
            },
            60000));

        // Owed again, and this time thrown away by name.
        f.service.stop();
        ASSERT_TRUE(services->localWrites().togglePin(store.prompt(id)));
        ASSERT_TRUE(waitUntil([&] { return !services->sync()->isDraining(); }));
        signOut();
        box = shownUnsentQuestion();
        ASSERT_NE(box, nullptr);
        answer(box, QStringLiteral("Sign Out Anyway"));
        EXPECT_TRUE(waitUntil([&] { return !services->auth()->isAuthenticated(); }));
        EXPECT_FALSE(f.token->has_value());
    }
}

// A sign-out while another program reads the library file: the store is emptied, but the file keeps
// the account's text until the reader lets go. The sign-in screen says so, and the wipe is
// finished once the reader is gone: in this run, or by the next start after a quit.
TEST(SignOut, AWipeAnotherProgramHoldsUpIsSaidAndFinishedOnceItLetsGo) {
    using cadrel::test::filesHolding;
    using cadrel::test::waitUntil;
    for (const bool quitFirst : {false, true}) {
        SCOPED_TRACE(quitFirst ? "quit while the reader held the file" : "the reader lets go while running");
        ShellFixture f;
        f.service.addPrompt(f.userId, QJsonObject{{"title", "Marisol-title"}, {"prompt", "Marisol-words"}});
        auto services = f.makeServices();
        FocusedValues focused{false};
        auto view = shownLibrary(f, *services, focused);
        ASSERT_EQ(services->libraryStore()->allPrompts().size(), 1);
        EXPECT_FALSE(view->eraseNotice()->isVisible());
        cadrel::test::LibraryFileReader reader(f.dir.filePath("Cadrel.store"));

        auto* library = qobject_cast<LibrarySplitView*>(view->content());
        ASSERT_NE(library, nullptr);
        emit library->sidebar()->signOutRequested();
        ASSERT_TRUE(waitUntil([&] { return view->model()->content() == RootViewModel::Content::signIn; }));
        EXPECT_FALSE(f.token->has_value());
        ASSERT_TRUE(waitUntil([&] { return view->eraseNotice()->isVisible(); }));
        EXPECT_TRUE(view->eraseNotice()->text().contains("another program is reading"))
            << view->eraseNotice()->text().toStdString();

        if (quitFirst) {
            view.reset();
            services.reset();
            reader.letGo();
            ASSERT_FALSE(filesHolding(f.dir.path(), "Marisol-words").isEmpty()) << "nothing left to finish";
            services = f.makeServices();
            view = std::make_unique<RootView>(services.get(), &focused);
            view->show();
            EXPECT_FALSE(view->eraseNotice()->isVisible());
            // The erase goes on on a thread of its own from the start.
            ASSERT_TRUE(waitUntil([&] { return !services->eraseRetry()->owed(); }));
        } else {
            reader.letGo();
            EXPECT_TRUE(waitUntil([&] { return !view->eraseNotice()->isVisible(); }));
        }
        for (const QByteArray& text : {QByteArray("Marisol-words"), QByteArray("Marisol-title")}) {
            const QStringList holding = filesHolding(f.dir.path(), text);
            EXPECT_TRUE(holding.isEmpty()) << holding.join(' ').toStdString();
        }
    }
}

// A sign-out from Settings whose emptying another program's write lock holds up: the Account pane
// says so in the sign-in screen's words (no database's words), and stops once the wipe is done.
TEST(SignOut, TheAccountPaneSaysAWipeHeldUpInWordsUntilItIsDone) {
    using cadrel::test::filesHolding;
    using cadrel::test::waitUntil;
    ShellFixture f;
    f.service.addPrompt(f.userId, QJsonObject{{"title", "Marisol-title"}, {"prompt", "Marisol-words"}});
    auto services = f.makeServices();
    FocusedValues focused{false};
    auto view = shownLibrary(f, *services, focused);
    AccountPane pane(services->settingsServices());
    pane.show();
    std::optional<cadrel::test::LibraryFileWriter> writer(std::in_place, f.dir.filePath("Cadrel.store"));
    ASSERT_TRUE(writer->held());

    pane.signOutButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !services->auth()->isAuthenticated(); }));
    ASSERT_TRUE(waitUntil([&] { return !pane.errorText().isEmpty(); }));
    EXPECT_TRUE(pane.errorText().contains("couldn't wipe your library")) << pane.errorText().toStdString();
    EXPECT_TRUE(pane.errorText().contains("another program is writing")) << pane.errorText().toStdString();
    EXPECT_FALSE(pane.errorText().contains("database")) << pane.errorText().toStdString();

    writer.reset();
    ASSERT_TRUE(waitUntil([&] { return pane.errorText().isEmpty(); }));
    EXPECT_FALSE(services->eraseRetry()->owed());
    EXPECT_EQ(filesHolding(f.dir.path(), "Marisol-words"), QStringList());
}

// The wipe notice names the library as the person at the screen meets it: right after their own
// sign-out it is theirs; at a later start whoever is there may be someone else.
TEST(SignOut, TheWipeNoticeNamesTheLibraryAsTheUserMeetsIt) {
    using cadrel::test::waitUntil;
    const QString held =
        QStringLiteral("Cadrel couldn't wipe %1 from this computer yet because another program "
                       "is reading its file. It will finish as soon as that program lets go of it.");
    ShellFixture f;
    f.service.addPrompt(f.userId, QJsonObject{{"title", "Marisol-title"}, {"prompt", "Marisol-words"}});
    auto services = f.makeServices();
    FocusedValues focused{false};
    auto view = shownLibrary(f, *services, focused);
    cadrel::test::LibraryFileReader reader(f.dir.filePath("Cadrel.store"));

    auto* library = qobject_cast<LibrarySplitView*>(view->content());
    ASSERT_NE(library, nullptr);
    emit library->sidebar()->signOutRequested();
    ASSERT_TRUE(waitUntil([&] { return view->model()->content() == RootViewModel::Content::signIn; }));
    ASSERT_TRUE(waitUntil([&] { return view->eraseNotice()->isVisible(); }));
    EXPECT_EQ(view->eraseNotice()->text(), held.arg("your library"));

    view.reset();
    services.reset();
    services = f.makeServices();
    view = std::make_unique<RootView>(services.get(), &focused);
    view->show();
    ASSERT_TRUE(waitUntil([&] { return view->eraseNotice()->isVisible(); }));
    EXPECT_EQ(view->eraseNotice()->text(), held.arg("the signed-out account's library"));
    reader.letGo();
    EXPECT_TRUE(waitUntil([&] { return !view->eraseNotice()->isVisible(); }));
}
