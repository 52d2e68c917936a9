#include "app/common/FocusedValues.h"
#include "app/shell/RootView.h"
#include "core/api/AuthService.h"
#include "core/store/LibraryStore.h"
#include "core/store/WriteOp.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SignOut.h"
#include "core/sync/StoreEraseRetry.h"
#include "core/sync/SyncCoordinator.h"
#include "core/sync/SyncEngine.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>

using cadrel::app::FocusedValues;
using cadrel::app::RootView;
using cadrel::core::LibraryStore;
using cadrel::core::LibraryStoreConfig;
using cadrel::test::fileBytes;
using cadrel::test::filesHolding;
using cadrel::test::replaceFileBytes;
using cadrel::test::ShellFixture;
using cadrel::test::waitUntil;
using Content = cadrel::app::RootViewModel::Content;

namespace {

struct TwoLocations {
    ShellFixture f;
    QString usual = f.dir.filePath("group/Cadrel.store");
    QString standIn = f.dir.filePath("own/Cadrel.store");

    TwoLocations() {
        QDir().mkpath(QFileInfo(usual).path());
        QDir().mkpath(QFileInfo(standIn).path());
    }

    QList<LibraryStoreConfig> locations(int busyTimeoutMs = 10000) const {
        LibraryStoreConfig first = LibraryStoreConfig::onDisk(usual);
        first.busyTimeoutMs = busyTimeoutMs;
        return {first, LibraryStoreConfig::onDisk(standIn), LibraryStoreConfig::inMemory()};
    }
};

// The library's bytes once its log is folded into the file itself: damage written over them then
// damages the whole library, with nothing left in the log to read over it.
QByteArray foldedFileBytes(const QString& file) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fold");
        db.setDatabaseName(file);
        if (!db.open() || !QSqlQuery(db).exec("PRAGMA wal_checkpoint(TRUNCATE)"))
            return {};
    }
    QSqlDatabase::removeDatabase("fold");
    return fileBytes(file);
}

// Overwrites the first page of `table` in the file itself; the file's new bytes, or none.
QByteArray overwriteFirstPage(const QString& file, const QString& table) {
    qint64 page = 0;
    qint64 pageSize = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "damage");
        db.setDatabaseName(file);
        if (!db.open())
            return {};
        QSqlQuery q(db);
        if (!q.exec("PRAGMA wal_checkpoint(TRUNCATE)") || !q.exec("PRAGMA page_size") || !q.next())
            return {};
        pageSize = q.value(0).toLongLong();
        if (!q.exec("SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'") || !q.next())
            return {};
        page = q.value(0).toLongLong();
    }
    QSqlDatabase::removeDatabase("damage");
    QByteArray bytes = fileBytes(file);
    if (page <= 0 || bytes.size() < page * pageSize)
        return {};
    bytes.replace((page - 1) * pageSize, pageSize, QByteArray(pageSize, char(0x5a)));
    return replaceFileBytes(file, bytes) ? bytes : QByteArray();
}

} // namespace

// The usual file is damaged: the library opens from the other file under a notice naming the
// damaged file and why, and an edit made there is queued there. Once the usual file is whole
// again it is used again; the edit is moved into its outbox, the user is told, and it is sent.
TEST(StoreLocations, EditsMadeInTheStandInFileAreSentOnceTheUsualFileOpensAgain) {
    TwoLocations t;
    const qint64 promptId =
        t.f.service.addPrompt(t.f.userId, QJsonObject{{"title", "Survives"}, {"prompt", "Body"}});
    {
        auto services = t.f.makeServices(t.locations());
        t.f.signIn(*services);
        QCoro::waitFor(services->sync()->pullDeltas());
    }
    const QByteArray whole = foldedFileBytes(t.usual);
    const QByteArray garbage(whole.size(), 'x');
    ASSERT_TRUE(replaceFileBytes(t.usual, garbage));
    {
        auto services = t.f.makeServices(t.locations());
        EXPECT_EQ(services->libraryStore()->config().storage.filePath, t.standIn);
        FocusedValues focused(false);
        RootView view(services.get(), &focused);
        view.show();
        ASSERT_TRUE(view.storeNotice()->isVisible());
        const QString notice = view.storeNotice()->text();
        EXPECT_TRUE(notice.contains(t.usual + ": the library file is damaged.")) << notice.toStdString();
        EXPECT_FALSE(notice.contains("not a database")) << notice.toStdString();
        EXPECT_TRUE(notice.contains(t.standIn)) << notice.toStdString();

        ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::library; }));
        ASSERT_TRUE(waitUntil([&] { return services->libraryStore()->prompt(promptId) != nullptr; }));
        QCoro::waitFor(services->sync()->drainSettled());
        t.f.service.stop();
        ASSERT_TRUE(services->localWrites().togglePin(services->libraryStore()->prompt(promptId)));
        QCoro::waitFor(services->sync()->drainSettled());
        ASSERT_EQ(services->libraryStore()->pendingWriteOps().size(), 1);
    }
    EXPECT_EQ(fileBytes(t.usual), garbage);

    ASSERT_TRUE(replaceFileBytes(t.usual, whole));
    t.f.service.restart();
    auto services = t.f.makeServices(t.locations());
    EXPECT_EQ(services->libraryStore()->config().storage.filePath, t.usual);
    EXPECT_EQ(services->libraryStore()->pendingWriteOps().size(), 1);
    FocusedValues focused(false);
    RootView view(services.get(), &focused);
    view.show();
    ASSERT_TRUE(view.storeNotice()->isVisible());
    const QString notice = view.storeNotice()->text();
    EXPECT_TRUE(notice.contains("1 unsent change in " + t.standIn)) << notice.toStdString();
    EXPECT_TRUE(notice.contains("queued it here to be sent")) << notice.toStdString();
    {
        auto standIn = LibraryStore::openFirstAvailable({LibraryStoreConfig::onDisk(t.standIn)});
        ASSERT_TRUE(standIn);
        EXPECT_TRUE(standIn->pendingWriteOps().isEmpty());
    }

    ASSERT_TRUE(waitUntil([&] { return services->libraryStore()->pendingWriteOps().isEmpty(); }, 15000));
    EXPECT_TRUE(t.f.service.prompt(t.f.userId, promptId)->value("pinned").toBool());
}

// One page inside the usual file is overwritten (the file's header still reads as a library): the
// damage is found as the store opens, not shown as an empty library. The user is told which file
// and why, the edits owed in it are moved into the library in use and reach the service, the
// library comes back from the service, and the damaged file is kept aside, never read again.
TEST(StoreLocations, AFileDamagedInsideIsSaidAndItsOwedEditsAreSent) {
    TwoLocations t;
    QList<qint64> ids;
    for (int i = 0; i < 200; ++i)
        ids << t.f.service.addPrompt(t.f.userId, QJsonObject{{"title", QStringLiteral("Prompt %1").arg(i)},
                                                             {"prompt", QString(300, 'b')}});
    {
        auto services = t.f.makeServices(t.locations());
        t.f.signIn(*services);
        QCoro::waitFor(services->sync()->pullDeltas());
        QCoro::waitFor(services->sync()->drainSettled());
        ASSERT_EQ(services->libraryStore()->allPrompts().size(), 200);
        t.f.service.stop();
        ASSERT_TRUE(services->localWrites().togglePin(services->libraryStore()->prompt(ids[3])));
        cadrel::core::PromptEdit edit;
        edit.title = QStringLiteral("Edited offline");
        ASSERT_TRUE(services->localWrites().updatePrompt(services->libraryStore()->prompt(ids[7]), edit));
        QCoro::waitFor(services->sync()->drainSettled());
        ASSERT_EQ(services->libraryStore()->pendingWriteOps().size(), 2);
    }
    // The prompts table's first page, overwritten in the file itself.
    const QByteArray bytes = overwriteFirstPage(t.usual, "CachedPrompt");
    ASSERT_FALSE(bytes.isEmpty());

    t.f.service.restart();
    auto services = t.f.makeServices(t.locations());
    EXPECT_EQ(services->libraryStore()->config().storage.filePath, t.standIn);
    FocusedValues focused(false);
    RootView view(services.get(), &focused);
    view.show();
    ASSERT_TRUE(view.storeNotice()->isVisible());
    const QString notice = view.storeNotice()->text();
    EXPECT_TRUE(notice.contains(t.usual + ": part of the file is damaged and can no longer be read. "))
        << notice.toStdString();
    // SQLite's own words are for the log, not for the sentence.
    EXPECT_FALSE(notice.contains("malformed")) << notice.toStdString();
    EXPECT_TRUE(notice.contains("The 2 unsent changes it held were queued here to be sent"))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains("kept as " + t.usual + ".damaged")) << notice.toStdString();
    EXPECT_FALSE(QFileInfo::exists(t.usual));
    EXPECT_EQ(fileBytes(t.usual + ".damaged"), bytes);

    ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::library; }));
    ASSERT_TRUE(waitUntil(
        [&] {
            return services->libraryStore()->pendingWriteOps().isEmpty() &&
                   services->libraryStore()->allPrompts().size() == 200;
        },
        15000));
    QCoro::waitFor(services->sync()->drainSettled());
    EXPECT_TRUE(t.f.service.prompt(t.f.userId, ids[3])->value("pinned").toBool());
    EXPECT_EQ(t.f.service.prompt(t.f.userId, ids[7])->value("title").toString(), "Edited offline");
    EXPECT_EQ(services->libraryStore()->prompt(ids[7])->title(), "Edited offline");
}

// The outbox's own page is damaged: the owed changes cannot be read, and the notice says so in
// words; SQLite's are in its details.
TEST(StoreLocations, UnsentChangesThatCannotBeReadAreSaidInWords) {
    TwoLocations t;
    const qint64 id = t.f.service.addPrompt(t.f.userId, QJsonObject{{"title", "Kept"}, {"prompt", "Body"}});
    {
        auto services = t.f.makeServices(t.locations());
        t.f.signIn(*services);
        QCoro::waitFor(services->sync()->pullDeltas());
        QCoro::waitFor(services->sync()->drainSettled());
        t.f.service.stop();
        ASSERT_TRUE(services->localWrites().togglePin(services->libraryStore()->prompt(id)));
        QCoro::waitFor(services->sync()->drainSettled());
        ASSERT_EQ(services->libraryStore()->pendingWriteOps().size(), 1);
    }
    ASSERT_FALSE(overwriteFirstPage(t.usual, "WriteOp").isEmpty());

    auto services = t.f.makeServices(t.locations());
    FocusedValues focused(false);
    RootView view(services.get(), &focused);
    ASSERT_TRUE(view.storeNotice()->isVisibleTo(&view));
    const QString notice = view.storeNotice()->text();
    EXPECT_TRUE(notice.contains("Some unsent changes in it could not be read and were not sent."))
        << notice.toStdString();
    EXPECT_FALSE(notice.contains("malformed")) << notice.toStdString();
    EXPECT_TRUE(view.storeNotice()->toolTip().contains("malformed"))
        << view.storeNotice()->toolTip().toStdString();
}

// A favourite the service refused in the stand-in file (another device changed the prompt) waits on
// the user there: once the usual file opens again it moves with the unsent changes and is offered
// again, instead of being left behind where nothing reads it.
TEST(StoreLocations, AChangeWaitingOnTheUserInTheStandInFileIsOfferedOnceTheUsualFileOpens) {
    TwoLocations t;
    const qint64 promptId =
        t.f.service.addPrompt(t.f.userId, QJsonObject{{"title", "Held"}, {"prompt", "Body"}});
    {
        auto services = t.f.makeServices(t.locations());
        t.f.signIn(*services);
        QCoro::waitFor(services->sync()->pullDeltas());
    }
    const QByteArray whole = foldedFileBytes(t.usual);
    ASSERT_TRUE(replaceFileBytes(t.usual, QByteArray(whole.size(), 'x')));
    {
        auto services = t.f.makeServices(t.locations());
        ASSERT_EQ(services->libraryStore()->config().storage.filePath, t.standIn);
        t.f.signIn(*services);
        QCoro::waitFor(services->sync()->pullDeltas());
        ASSERT_TRUE(services->libraryStore()->prompt(promptId));
        QCoro::waitFor(services->sync()->drainSettled());
        ASSERT_TRUE(t.f.service.updatePrompt(t.f.userId, promptId, {{"title", "Renamed on the web"}}));
        ASSERT_TRUE(services->localWrites().toggleFavorite(services->libraryStore()->prompt(promptId)));
        ASSERT_TRUE(waitUntil([&] {
            const QList<cadrel::core::WriteOpPtr> ops = services->libraryStore()->allWriteOps();
            return ops.size() == 1 && ops.first()->status() == cadrel::core::WriteOpStatus::conflict;
        }));
    }
    ASSERT_TRUE(replaceFileBytes(t.usual, whole));
    auto services = t.f.makeServices(t.locations());
    ASSERT_EQ(services->libraryStore()->config().storage.filePath, t.usual);
    const QList<cadrel::core::WriteOpPtr> ops = services->libraryStore()->allWriteOps();
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops.first()->status(), cadrel::core::WriteOpStatus::conflict);
    EXPECT_TRUE(services->sync()->conflict({cadrel::core::SyncKind::prompt, promptId}).has_value());
}

// Another connection keeps the usual file's write lock: the user is told the file is in use and
// asked again instead of the library opening from another file; once the lock is gone it opens.
TEST(StoreLocations, ALockedFileIsWaitedForAndNeverReplaced) {
    TwoLocations t;
    t.f.makeServices(t.locations()).reset();
    QStringList told;
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
        holder.setDatabaseName(t.usual);
        ASSERT_TRUE(holder.open());
        QSqlQuery lock(holder);
        ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE"));

        auto options = t.f.options(t.locations(200));
        options.storeBusy = [&](const QString& message) {
            told << message;
            if (told.size() == 2)
                lock.exec("ROLLBACK");
            return true;
        };
        cadrel::app::RootServices services(std::move(options));
        EXPECT_EQ(services.libraryStore()->config().storage.filePath, t.usual);
        EXPECT_TRUE(services.storeFallbackReasons().isEmpty());
    }
    QSqlDatabase::removeDatabase("holder");
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[0].contains(t.usual)) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains("in use by another program")) << told[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(t.standIn));
}

namespace {

// Where a page is overwritten: the prompts' first page (no row of the file can be read) or the
// file's last page (the rows the owed edits hold can still be read).
struct DamagedPage {
    const char* name;
    bool promptsRoot;
};

class AFileDamagedInside : public ::testing::TestWithParam<DamagedPage> {};

} // namespace

// Several edits owed on different prompts, two of them on one prompt (a pin, then a favourite made
// on the stamp the pin will move): once the damaged file's edits are sent, the library shows each
// as the user left it, with no change taken for another device's and none undone by the start's
// pull, without the user asking for another sync. A favourite that meets another device's change
// waits on the user with the prompt shown (as the user left it, or as the service has it when its
// row was lost), never hidden. Rows that can still be read show the user's edits before anything
// is sent.
TEST_P(AFileDamagedInside, EveryOwedEditIsShownOnceSent) {
    TwoLocations t;
    QList<qint64> ids;
    for (int i = 0; i < 200; ++i)
        ids << t.f.service.addPrompt(t.f.userId, QJsonObject{{"title", QStringLiteral("Prompt %1").arg(i)},
                                                             {"prompt", QString(300, 'b')}});
    const qint64 both = ids[3];
    const qint64 favourite = ids[150];
    const qint64 edited = ids[60];
    // Favourited here while another device renamed it: a true conflict, waiting on the user.
    const qint64 changedElsewhere = ids[120];
    {
        auto services = t.f.makeServices(t.locations());
        t.f.signIn(*services);
        QCoro::waitFor(services->sync()->pullDeltas());
        QCoro::waitFor(services->sync()->drainSettled());
        t.f.service.stop();
        LibraryStore& store = *services->libraryStore();
        cadrel::core::LocalWrites& writes = services->localWrites();
        ASSERT_TRUE(writes.togglePin(store.prompt(both)));
        ASSERT_TRUE(writes.toggleFavorite(store.prompt(both)));
        ASSERT_TRUE(writes.toggleFavorite(store.prompt(favourite)));
        cadrel::core::PromptEdit edit;
        edit.title = QStringLiteral("Edited offline");
        ASSERT_TRUE(writes.updatePrompt(store.prompt(edited), edit));
        ASSERT_TRUE(writes.toggleFavorite(store.prompt(changedElsewhere)));
        QCoro::waitFor(services->sync()->drainSettled());
        ASSERT_EQ(store.pendingWriteOps().size(), 5);
    }
    ASSERT_TRUE(t.f.service.updatePrompt(t.f.userId, changedElsewhere, {{"title", "Renamed on the web"}}));
    qint64 page = 0;
    qint64 pageSize = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "damage");
        db.setDatabaseName(t.usual);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
        ASSERT_TRUE(q.exec("PRAGMA page_size") && q.next());
        pageSize = q.value(0).toLongLong();
        ASSERT_TRUE(q.exec("SELECT rootpage FROM sqlite_master WHERE name = 'CachedPrompt'") && q.next());
        page = q.value(0).toLongLong();
    }
    QSqlDatabase::removeDatabase("damage");
    QByteArray bytes = fileBytes(t.usual);
    if (!GetParam().promptsRoot)
        page = bytes.size() / pageSize;
    bytes.replace((page - 1) * pageSize, pageSize, QByteArray(pageSize, char(0x5a)));
    ASSERT_TRUE(replaceFileBytes(t.usual, bytes));

    t.f.service.restart();
    auto services = t.f.makeServices(t.locations());
    // A send whose answer a busy machine loses is waited out briefly, then checked.
    services->sync()->setServiceRequestTimeout(std::chrono::seconds(1));
    LibraryStore& store = *services->libraryStore();
    ASSERT_EQ(store.config().storage.filePath, t.standIn);
    ASSERT_EQ(store.pendingWriteOps().size(), 5);
    if (!GetParam().promptsRoot) {
        ASSERT_TRUE(store.prompt(both) && store.prompt(favourite) && store.prompt(edited));
        EXPECT_TRUE(store.prompt(both)->pinned() && store.prompt(both)->favorite());
        EXPECT_TRUE(store.prompt(favourite)->favorite());
        EXPECT_EQ(store.prompt(edited)->title(), "Edited offline");
        EXPECT_EQ(store.prompt(edited)->promptText(), QString(300, 'b'));
    }
    int pullsEnded = 0;
    QObject::connect(services->sync(), &cadrel::core::SyncEngine::isPullingChanged,
                     [&](bool pulling) { pullsEnded += pulling ? 0 : 1; });
    FocusedValues focused(false);
    RootView view(services.get(), &focused);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::library; }));
    const auto shown = [&] {
        const auto row = [&](qint64 id) { return store.prompt(id); };
        const QList<cadrel::core::WriteOpPtr> left = store.allWriteOps();
        return left.size() == 1 && left.first()->status() == cadrel::core::WriteOpStatus::conflict &&
               row(changedElsewhere) &&
               (GetParam().promptsRoot ? row(changedElsewhere)->title() == "Renamed on the web"
                                       : row(changedElsewhere)->favorite()) &&
               row(both) && row(both)->pinned() && row(both)->favorite() && row(favourite) &&
               row(favourite)->favorite() && row(edited) && row(edited)->title() == "Edited offline";
    };
    EXPECT_TRUE(waitUntil([&] { return shown() && pullsEnded > 0 && !services->sync()->isPulling(); }, 30000))
        << store.allWriteOps().size() << " operations left; " << services->sync()->lastError().toStdString();
    EXPECT_TRUE(shown());
    const QJsonObject served = *t.f.service.prompt(t.f.userId, both);
    EXPECT_TRUE(served.value("pinned").toBool() && served.value("favorite").toBool());
    EXPECT_TRUE(t.f.service.prompt(t.f.userId, favourite)->value("favorite").toBool());
    EXPECT_EQ(t.f.service.prompt(t.f.userId, edited)->value("title").toString(), "Edited offline");
}

INSTANTIATE_TEST_SUITE_P(Pages, AFileDamagedInside,
                         ::testing::Values(DamagedPage{"PromptsFirstPage", true},
                                           DamagedPage{"LastPage", false}),
                         [](const ::testing::TestParamInfo<DamagedPage>& info) { return info.param.name; });

// The copy kept of a library found damaged holds the account's text as the file had it: it goes
// when the user signs out, and when another account signs in after a session the service ended
// (which keeps the library and its copy for their owner until then).
TEST(StoreLocations, TheCopyKeptOfADamagedLibraryGoesWithTheAccount) {
    for (const bool signedOut : {true, false}) {
        SCOPED_TRACE(signedOut ? "the user signs out" : "the service ends the session, another signs in");
        TwoLocations t;
        t.f.service.addPrompt(t.f.userId,
                              QJsonObject{{"title", "Marisol-title"}, {"prompt", "Marisol-words"}});
        {
            auto services = t.f.makeServices(t.locations());
            t.f.signIn(*services);
            QCoro::waitFor(services->sync()->pullDeltas());
        }
        ASSERT_FALSE(overwriteFirstPage(t.usual, "WriteOp").isEmpty());

        auto services = t.f.makeServices(t.locations());
        ASSERT_EQ(services->libraryStore()->config().storage.filePath, t.standIn);
        const QString copy = t.usual + ".damaged";
        ASSERT_TRUE(fileBytes(copy).contains("Marisol-words"));
        t.f.signIn(*services);
        QCoro::waitFor(services->sync()->pullDeltas());
        ASSERT_EQ(services->libraryStore()->allPrompts().size(), 1);

        if (signedOut) {
            EXPECT_EQ(cadrel::core::SignOut::run(*services->sync(), *services->auth()), QString());
        } else {
            t.f.service.revokeToken(**t.f.token);
            QCoro::waitFor(services->sync()->pullDeltas());
            ASSERT_TRUE(waitUntil([&] { return !services->auth()->isAuthenticated(); }));
            EXPECT_TRUE(QFileInfo::exists(copy)) << "kept for its owner";
            t.f.service.addUser("second@cadrel.local", "second@cadrel.local", "second-password");
            QCoro::waitFor(services->auth()->login("second@cadrel.local", "second-password"));
            ASSERT_TRUE(services->auth()->isAuthenticated());
        }
        ASSERT_TRUE(waitUntil([&] { return !services->eraseRetry()->owed(); }));
        EXPECT_FALSE(QFileInfo::exists(copy));
        for (const QByteArray& text : {QByteArray("Marisol-words"), QByteArray("Marisol-title")}) {
            const QStringList holding = filesHolding(t.f.dir.path(), text);
            EXPECT_TRUE(holding.isEmpty()) << holding.join(' ').toStdString();
        }
    }
}
