// The library window over the real sync engine, client and session, against the fake service on
// 127.0.0.1: the first pull fills the list, and every local-first action reaches the service.
#include "app/auth/OnboardingView.h"
#include "app/common/LibraryIndex.h"
#include "app/common/PromptCopier.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryViewRegistry.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/PromptFilterPopover.h"
#include "app/library/PromptListModel.h"
#include "app/library/PromptListView.h"
#include "app/library/SyncLibraryBackend.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "app/shell/ShellLibraryViews.h"
#include "app/sidebar/SidebarView.h"
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/api/AuthService.h"
#include "core/store/LibraryStore.h"
#include "core/store/WriteOp.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/DeleteQuestion.h"
#include "tests/support/FakeService.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/StoreRoom.h"
#include "tests/support/TemporaryStore.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <qcoro/qcorotask.h>

namespace cadrel::test {
namespace {

constexpr int kWaitMs = 10000;

// The service client, with a pause after a collection's members came back and before the window
// takes them: what the user does meanwhile happens while the answer is on its way.
class PausingClient : public core::APIClient {
public:
    using APIClient::APIClient;

    std::function<QCoro::Task<>()> afterMembersRead;

    QCoro::Task<QList<core::Prompt>> getCollectionPrompts(qint64 id) override {
        QList<core::Prompt> members = co_await APIClient::getCollectionPrompts(id);
        if (const std::function<QCoro::Task<>()> pause = std::exchange(afterMembersRead, nullptr))
            co_await pause();
        co_return members;
    }
};

class LibraryAgainstServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        account = fake.addSignedInUser();
        alpha = fake.addPrompt(account.userId, {{"title", "Alpha notes"},
                                                {"prompt", "Summarise {{topic}}"},
                                                {"tags", QJsonArray{"Work"}},
                                                {"model", "gpt-4o"}});
        beta = fake.addPrompt(account.userId,
                              {{"title", "Beta email"}, {"prompt", "Write an email"}, {"favorite", true}});
        gamma = fake.addPrompt(
            account.userId,
            {{"title", "Gamma plan"}, {"prompt", "Plan the week"}, {"tags", QJsonArray{"work", "home"}}});
        store = temp.open();
        const core::APIClientConfig config{fake.baseUrl(), "macos", "CadrelTest/1.0", "1.0"};
        api = std::make_unique<PausingClient>(config, nullptr,
                                              std::make_unique<MemoryTokenStore>(account.token));
        auth = std::make_unique<core::AuthService>(api.get());
        sync = std::make_unique<core::SyncCoordinator>(api.get(), store.get());
        ASSERT_TRUE(cadrel::test::awaitTask(sync->prepareForUser(account.userId)));

        writes = std::make_unique<core::LocalWrites>(*store, *sync);
        index = std::make_unique<app::LibraryIndex>(store.get());
        copier = std::make_unique<app::PromptCopier>(*store, [this](qint64 id) { api->trackCopy(id); });
        backend = std::make_unique<app::SyncLibraryBackend>(*sync, *auth);
        defaults = std::make_unique<app::UserDefaults>(temp.filePath("defaults.json"));
        settings = std::make_unique<app::AppSettings>(*defaults);
        app::ShellLibraryViews::registerInto(views, sync.get(), nullptr);
        view = std::make_unique<app::LibrarySplitView>(app::LibraryServices{.store = *store,
                                                                            .index = *index,
                                                                            .sync = *sync,
                                                                            .writes = *writes,
                                                                            .copier = *copier,
                                                                            .backend = *backend,
                                                                            .settings = *settings,
                                                                            .views = views,
                                                                            .auth = auth.get()});
        view->resize(1100, 700);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    void TearDown() override {
        // As the application ends: requests still out end first, while what their tasks touch
        // still exists (a save whose answer is on its way reads the sync engine as it resumes).
        if (api)
            api->shutDown();
        view.reset();
        backend.reset();
        copier.reset();
        index.reset();
        writes.reset();
        sync.reset();
        auth.reset();
        api.reset();
        store.reset();
    }

    app::LibraryWindowState& state() { return view->controller().state(); }
    app::PromptListView* list() { return view->promptList(); }
    QStringList titles() {
        QStringList t;
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            t << list()->model()->index(row).data().toString();
        return t;
    }
    // The list shows exactly these rows once the views have caught up with the cache.
    void expectTitles(const QStringList& expected) {
        const bool shown = QTest::qWaitFor([&] { return titles() == expected; }, kWaitMs);
        EXPECT_TRUE(shown) << "shows: " << titles().join(", ").toStdString()
                           << " expected: " << expected.join(", ").toStdString();
    }
    QJsonObject service(qint64 id) { return fake.prompt(account.userId, id).value_or(QJsonObject()); }
    void chooseInMenu(qint64 id, const QString& entry) {
        std::unique_ptr<QMenu> menu(list()->contextMenuFor(id, nullptr));
        ASSERT_TRUE(menu);
        for (QAction* action : menu->actions()) {
            if (action->text() == entry) {
                action->trigger();
                return;
            }
        }
        FAIL() << "no menu entry " << entry.toStdString();
    }
    bool outboxEmpty() { return store->allWriteOps().isEmpty() && !sync->isDraining(); }

    FakeService fake;
    FakeService::Account account;
    qint64 alpha = 0, beta = 0, gamma = 0;
    TemporaryStore temp;
    std::unique_ptr<core::LibraryStore> store;
    std::unique_ptr<PausingClient> api;
    std::unique_ptr<core::AuthService> auth;
    std::unique_ptr<core::SyncCoordinator> sync;
    std::unique_ptr<core::LocalWrites> writes;
    std::unique_ptr<app::LibraryIndex> index;
    std::unique_ptr<app::PromptCopier> copier;
    std::unique_ptr<app::SyncLibraryBackend> backend;
    std::unique_ptr<app::UserDefaults> defaults;
    std::unique_ptr<app::AppSettings> settings;
    app::LibraryViewRegistry views;
    std::unique_ptr<app::LibrarySplitView> view;
};

TEST_F(LibraryAgainstServiceTest, PullFillsTheListAndActionsReachTheService) {
    // The window pulled when it was shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list()->model()->rowCount() == 3; }, kWaitMs));
    EXPECT_EQ(list()->syncStatus()->text(), "Synced");
    // The pull cached them within moments of each other: order by title to compare.
    state().setListSort(app::PromptSort::alphabetical);
    expectTitles(QStringList{"Alpha notes", "Beta email", "Gamma plan"});

    // Search with a tag term, ignoring case; then a word.
    list()->searchField()->setText("#work");
    expectTitles(QStringList{"Alpha notes", "Gamma plan"});
    list()->searchField()->setText("#work plan");
    expectTitles(QStringList{"Gamma plan"});
    list()->searchField()->clear();

    // Filter by model; another sort and back.
    app::PromptListFilters filters;
    filters.model = "gpt-4o";
    state().setListFilters(filters);
    expectTitles(QStringList{"Alpha notes"});
    state().setListFilters({});
    state().setListSort(app::PromptSort::oldest);
    EXPECT_EQ(titles().size(), 3);
    state().setListSort(app::PromptSort::alphabetical);

    // Favourite and pin: the list changes at once, the service follows after the drain.
    chooseInMenu(alpha, "Favorite");
    chooseInMenu(gamma, "Pin");
    expectTitles(QStringList{"Gamma plan", "Alpha notes", "Beta email"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return service(alpha).value("favorite").toBool(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service(gamma).value("pinned").toBool(); }, kWaitMs));

    // Archive: gone from All Prompts, listed under Archived.
    chooseInMenu(beta, "Archive");
    expectTitles(QStringList{"Gamma plan", "Alpha notes"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return service(beta).value("archived").toBool(); }, kWaitMs));
    state().setSelectedScope(app::LibraryScope::archived);
    expectTitles(QStringList{"Beta email"});
    state().setSelectedScope(app::LibraryScope::all);

    // Trash and restore.
    chooseInMenu(alpha, "Move to Trash");
    ASSERT_TRUE(answerDeleteQuestion(view.get(), true));
    expectTitles(QStringList{"Gamma plan"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service(alpha).value("deletedAt").isNull(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outboxEmpty(); }, kWaitMs));
    state().setSelectedScope(app::LibraryScope::trash);
    expectTitles(QStringList{"Alpha notes"});
    chooseInMenu(alpha, "Restore");
    expectTitles({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return service(alpha).value("deletedAt").isNull(); }, kWaitMs));
    state().setSelectedScope(app::LibraryScope::all);
    expectTitles(QStringList{"Gamma plan", "Alpha notes"});
    EXPECT_TRUE(service(gamma).value("pinned").toBool());

    ASSERT_TRUE(QTest::qWaitFor([&] { return outboxEmpty(); }, kWaitMs));
    EXPECT_EQ(store->prompt(alpha)->syncState(), core::SyncState::synced);
}

// Selecting a collection loads its members from the service. A member whose change is still owed
// keeps the user's version: the next edit of another field carries it, and the service ends with
// both changes.
TEST_F(LibraryAgainstServiceTest, SelectingACollectionKeepsChangesStillOwed) {
    const qint64 folder = fake.addCollection(account.userId, {{"name", "Folder"}});
    fake.addPromptToCollection(folder, alpha);
    fake.addPromptToCollection(folder, beta);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list()->model()->rowCount() == 3 && !sync->isPulling(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outboxEmpty(); }, kWaitMs));

    fake.failNext(1, 503); // the title edit stays owed
    core::PromptEdit title;
    title.title = QStringLiteral("Alpha, renamed here");
    ASSERT_TRUE(writes->updatePrompt(store->prompt(alpha), title));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sync->isDraining(); }, kWaitMs));
    ASSERT_EQ(store->pendingWriteOps().size(), 1);

    state().setSelectedCollectionID(folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().hasCollectionMembers(folder); }, kWaitMs));
    expectTitles(QStringList{"Alpha, renamed here", "Beta email"});
    EXPECT_EQ(store->prompt(alpha)->title(), "Alpha, renamed here");
    EXPECT_EQ(store->prompt(alpha)->syncState(), core::SyncState::pendingUpdate);

    core::PromptEdit description;
    description.promptDescription = QStringLiteral("Added later");
    ASSERT_TRUE(writes->updatePrompt(store->prompt(alpha), description));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outboxEmpty(); }, kWaitMs));
    EXPECT_EQ(service(alpha).value("title").toString(), "Alpha, renamed here");
    EXPECT_EQ(service(alpha).value("description").toString(), "Added later");
    EXPECT_EQ(store->prompt(alpha)->title(), "Alpha, renamed here");
}

// The members were read before a favourite the user set meanwhile reached the service: the copy
// they bring is older than what the favourite's answer stored, and never replaces it. The next
// change of the prompt goes out on the stamp the service gave, without a conflict.
TEST_F(LibraryAgainstServiceTest, MembersReadBeforeAConfirmedChangeDoNotUndoIt) {
    const qint64 folder = fake.addCollection(account.userId, {{"name", "Folder"}});
    fake.addPromptToCollection(folder, alpha);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list()->model()->rowCount() == 3 && !sync->isPulling(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outboxEmpty(); }, kWaitMs));

    bool paused = false;
    api->afterMembersRead = [&]() -> QCoro::Task<> {
        paused = true;
        chooseInMenu(alpha, "Favorite");
        while (!outboxEmpty())
            co_await sync->drainSettled();
    };
    state().setSelectedCollectionID(folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().hasCollectionMembers(folder); }, kWaitMs));
    ASSERT_TRUE(paused);
    ASSERT_TRUE(service(alpha).value("favorite").toBool());
    EXPECT_TRUE(store->prompt(alpha)->favorite());
    EXPECT_EQ(store->prompt(alpha)->contentUpdatedAt().value_or(QString()).toStdString(),
              service(alpha).value("content_updated_at").toString().toStdString());

    chooseInMenu(alpha, "Unfavorite");
    ASSERT_TRUE(QTest::qWaitFor([&] { return outboxEmpty(); }, kWaitMs));
    EXPECT_FALSE(service(alpha).value("favorite").toBool());
    EXPECT_TRUE(sync->conflicts().isEmpty());
    EXPECT_FALSE(store->prompt(alpha)->favorite());
}

// A change whose answer was lost may still be under way at the service: the footer says the
// window waits for the service to confirm it (not that the service can't be reached), and the
// change is sent on by itself once the service's time-out for it has passed.
TEST_F(LibraryAgainstServiceTest, ALostAnswerIsWaitedOutInWordsAndSentOnByItself) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return list()->model()->rowCount() == 3; }, kWaitMs));
    sync->setServiceRequestTimeout(std::chrono::seconds(1));
    fake.dropNext(1); // a write goes once
    chooseInMenu(gamma, "Pin");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync->isWaitingOnEarlierSend(); }, kWaitMs));
    EXPECT_EQ(list()->syncStatus()->text(), "Waiting for the service to confirm an earlier change…");
    EXPECT_TRUE(list()->syncStatus()->toolTip().contains("may still be applying it"));
    EXPECT_FALSE(list()->syncStatus()->toolTip().contains("reach"));

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return outboxEmpty() && service(gamma).value("pinned").toBool(); }, kWaitMs));
    EXPECT_EQ(list()->syncStatus()->text(), "Synced");
}

// A store that cannot take what a sync brings (the disk is full; another program wrote the same
// prompt into the library file) is said in the footer in words the user understands, and none of
// SQLite's own text reaches the footer or its help.
TEST_F(LibraryAgainstServiceTest, AStoreThatCannotTakeASyncIsSaidInWordsInTheFooter) {
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list()->model()->rowCount() == 3 && !sync->isPulling(); }, kWaitMs));
    const struct {
        const char* name;
        std::function<void(qint64 id)> spoil;
        std::function<void()> mend;
        QString said;
    } cases[] = {
        {"a full disk", [&](qint64) { ASSERT_TRUE(leaveNoRoom(temp.storePath())); },
         [&] { giveRoomBack(temp.storePath()); }, "Couldn't save: the disk is full"},
        {"a second writer",
         [&](qint64 id) {
             {
                 QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-writer");
                 other.setDatabaseName(temp.storePath());
                 ASSERT_TRUE(other.open());
                 QSqlQuery q(other);
                 ASSERT_TRUE(q.exec(
                     QStringLiteral("INSERT INTO CachedPrompt (id, title) VALUES (%1, 'Taken')").arg(id)))
                     << q.lastError().text().toStdString();
             }
             QSqlDatabase::removeDatabase("other-writer");
         },
         [] {},
         "Couldn't save: another copy of Cadrel changed the library file at the same time. Quit the other "
         "copy, then try again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id =
            fake.addPrompt(account.userId, {{"title", QStringLiteral("Long one %1").arg(c.name)},
                                            {"prompt", QString(400000, 'x')}});
        c.spoil(id);
        list()->syncButton()->click();
        const bool said = QTest::qWaitFor(
            [&] { return !sync->isPulling() && list()->syncStatus()->text() == "Sync error"; }, kWaitMs);
        c.mend();
        ASSERT_TRUE(said) << list()->syncStatus()->text().toStdString();
        EXPECT_EQ(list()->syncButton()->toolTip(), c.said);
        for (const QString& shown : {list()->syncStatus()->text(), list()->syncStatus()->toolTip(),
                                     list()->syncButton()->toolTip()}) {
            EXPECT_FALSE(shown.contains("database")) << shown.toStdString();
            EXPECT_FALSE(shown.contains("constraint")) << shown.toStdString();
            EXPECT_FALSE(shown.contains("Unable to")) << shown.toStdString();
        }
    }
}

// Waiting out a lost answer is no error at any moment: the error the menu bar's sync row reads
// stays empty, the footer never reads "Sync error" nor "Syncing…", and its help never says the
// service can't be reached, from the lost answer until the change is confirmed (the drain the wait
// starts again included).
TEST_F(LibraryAgainstServiceTest, WaitingOnALostAnswerIsNeverShownAsAnError) {
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list()->model()->rowCount() == 3 && !sync->isPulling(); }, kWaitMs));
    sync->setServiceRequestTimeout(std::chrono::seconds(1));
    struct Seen {
        QString text;
        QString help;
        bool error;
    };
    QList<Seen> seen;
    bool watching = false;
    const auto look = [&] {
        if (watching && !store->allWriteOps().isEmpty())
            seen.append(
                {list()->syncStatus()->text(), list()->syncStatus()->toolTip(), !sync->lastError().isNull()});
    };
    // After the footer's own connections, so each look finds the footer already told.
    QObject::connect(sync.get(), &core::SyncEngine::isDrainingChanged, list(), look);
    QObject::connect(sync.get(), &core::SyncEngine::isPullingChanged, list(), look);
    QObject::connect(sync.get(), &core::SyncEngine::isWaitingOnEarlierSendChanged, list(), look);
    QObject::connect(sync.get(), &core::SyncEngine::lastErrorChanged, list(), look);
    fake.dropNext(1); // a write goes once
    chooseInMenu(gamma, "Pin");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync->isWaitingOnEarlierSend(); }, kWaitMs));
    watching = true;
    look();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return outboxEmpty() && service(gamma).value("pinned").toBool(); }, kWaitMs));
    watching = false;
    ASSERT_FALSE(seen.isEmpty());
    for (const Seen& s : std::as_const(seen)) {
        EXPECT_FALSE(s.error) << "the menu bar would read Sync error";
        EXPECT_NE(s.text, "Sync error");
        EXPECT_NE(s.text, "Syncing…");
        EXPECT_FALSE(s.help.contains("reach")) << s.help.toStdString();
    }
    EXPECT_TRUE(sync->lastError().isNull());
}

// A lost answer that the next drain settles at once (a toggle carrying its stamp is checked right
// away) ends the wait there: the footer says "Synced", not that it still waits out the time-out.
TEST_F(LibraryAgainstServiceTest, AWaitSettledByTheNextDrainEndsInTheFooterAtOnce) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return list()->model()->rowCount() == 3; }, kWaitMs));
    sync->setServiceRequestTimeout(std::chrono::minutes(10));
    fake.dropNext(1);
    chooseInMenu(gamma, "Favorite");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync->isWaitingOnEarlierSend(); }, kWaitMs));
    const bool favourite = store->prompt(gamma)->favorite();
    chooseInMenu(beta, "Pin");
    ASSERT_TRUE(QTest::qWaitFor([&] { return outboxEmpty() && !sync->isDraining(); }, kWaitMs));
    EXPECT_TRUE(service(beta).value("pinned").toBool());
    EXPECT_EQ(service(gamma).value("favorite").toBool(), favourite);
    EXPECT_FALSE(sync->isWaitingOnEarlierSend());
    EXPECT_EQ(list()->syncStatus()->text(), "Synced");
}

TEST_F(LibraryAgainstServiceTest, SignOutStopsSyncEmptiesTheStoreAndEndsTheSession) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return list()->model()->rowCount() == 3; }, kWaitMs));
    // A local change still queued when the user signs out is discarded with the cache.
    fake.delayNext(1, std::chrono::milliseconds(300));
    chooseInMenu(beta, "Pin");
    chooseInMenu(gamma, "Pin"); // queued behind the running drain, to be sent when it ends
    QAction* signOut = view->sidebar()->accountMenuButton()->menu()->actions().last();
    ASSERT_EQ(signOut->text(), "Sign out");
    signOut->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !api->currentToken(); }, kWaitMs));
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_TRUE(store->allPrompts(true).isEmpty());
    EXPECT_TRUE(store->allWriteOps().isEmpty());
    EXPECT_FALSE(store->metadata("sync.lastSince"));
    // The drain that was in flight does not write into the emptied store afterwards.
    QTest::qWait(600);
    EXPECT_TRUE(store->allPrompts(true).isEmpty());
}

TEST_F(LibraryAgainstServiceTest, AccountMenuOpensTheOnboardingSheetOnce) {
    QAction* onboarding = nullptr;
    for (QAction* action : view->sidebar()->accountMenuButton()->menu()->actions()) {
        if (action->text() == QString::fromUtf8("Onboarding\u2026"))
            onboarding = action;
    }
    ASSERT_TRUE(onboarding);
    onboarding->trigger();
    EXPECT_TRUE(state().isShowing(app::LibrarySheet::onboarding));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->findChild<app::OnboardingView*>(); }, kWaitMs));
    QWidget* sheet = view->findChild<app::OnboardingView*>()->window();
    EXPECT_TRUE(sheet->isVisible());
    // Other changes of the window leave the one sheet in place.
    state().setSearchQuery("plan");
    QCoreApplication::processEvents();
    EXPECT_EQ(view->findChildren<app::OnboardingView*>().size(), 1);

    sheet->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->findChild<app::OnboardingView*>(); }, kWaitMs));
    EXPECT_FALSE(state().isShowing(app::LibrarySheet::onboarding));
}

} // namespace
} // namespace cadrel::test
