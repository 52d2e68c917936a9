#include "core/store/EntitySchema.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/StoreOwner.h"
#include "core/sync/StrandedOps.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/SteppedClock.h"
#include "tests/sync/SyncTestFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <chrono>

namespace cadrel::test {
namespace {

using namespace cadrel::core;
using namespace std::chrono_literals;

// The outbox sends the user's changes in the order they were made, whatever the machine's clock
// said when each was queued: it may be set back (by hand, or by a time sync) between two changes.
class OutboxOrderTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        sync->setClock(clock);
    }

    void reopen() {
        restart();
        sync->setClock(clock);
    }

    // The titles the service was sent for the prompt, in the order they arrived.
    QStringList titlesSent(qint64 id) const {
        QStringList titles;
        for (const FakeRequest& request : fake.requests()) {
            if (request.method == "PUT" && request.path == QStringLiteral("/api/prompts/%1").arg(id).toUtf8())
                titles << request.json().toObject().value("title").toString();
        }
        return titles;
    }

    void retitle(LocalWrites& writes, qint64 id, const QString& title) {
        PromptEdit edit;
        edit.title = title;
        ASSERT_TRUE(writes.updatePrompt(cachedPrompt(id), edit));
    }

    // Everything owed goes out; nothing is left owed, refused or in conflict.
    void sendEverything() {
        sync->releaseDrains();
        drain();
        EXPECT_TRUE(allOps().isEmpty());
        EXPECT_TRUE(sync->conflicts().isEmpty());
        EXPECT_TRUE(sync->lastError().isNull()) << sync->lastError().toStdString();
    }

    SteppedClock clock;
};

// Changes of several prompts with nothing sent (drains held, as while offline), the clock set back
// between the first changes and the second: one drain sends them as the user made them, so each
// prompt ends as the user left it.
TEST_F(OutboxOrderTest, ChangesMadeAfterTheClockWasSetBackFollowTheEarlierOnes) {
    fake.setTrashRefusesEdits(true);
    for (const std::chrono::milliseconds back :
         std::initializer_list<std::chrono::milliseconds>{1h, 5min, 1min}) {
        SCOPED_TRACE(back.count());
        const qint64 favourite = addPrompt(QStringLiteral("Favourite"));
        const qint64 pinned = addPrompt(QStringLiteral("Pinned"));
        const qint64 titled = addPrompt(QStringLiteral("Titled"));
        const qint64 trashed = addPrompt(QStringLiteral("Trashed"));
        pull();
        LocalWrites writes(*store, *sync);
        sync->holdDrains();
        ASSERT_TRUE(writes.toggleFavorite(cachedPrompt(favourite)));
        ASSERT_TRUE(writes.togglePin(cachedPrompt(pinned)));
        ASSERT_NO_FATAL_FAILURE(retitle(writes, titled, QStringLiteral("First")));
        ASSERT_TRUE(writes.toggleFavorite(cachedPrompt(trashed)));
        clock.step(-back);
        ASSERT_TRUE(writes.toggleFavorite(cachedPrompt(favourite)));
        ASSERT_TRUE(writes.togglePin(cachedPrompt(pinned)));
        ASSERT_NO_FATAL_FAILURE(retitle(writes, titled, QStringLiteral("Second")));
        ASSERT_TRUE(writes.moveToTrash(cachedPrompt(trashed)));
        fake.clearRequests();
        ASSERT_NO_FATAL_FAILURE(sendEverything());

        EXPECT_FALSE(servicePrompt(favourite).value("favorite").toBool());
        EXPECT_FALSE(servicePrompt(pinned).value("pinned").toBool());
        EXPECT_EQ(titlesSent(titled), QStringList({"First", "Second"}));
        EXPECT_EQ(servicePrompt(titled).value("title").toString(), QStringLiteral("Second"));
        EXPECT_TRUE(servicePrompt(trashed).value("favorite").toBool());
        EXPECT_TRUE(servicePrompt(trashed).value("deletedAt").isString());
        EXPECT_FALSE(cachedPrompt(favourite)->favorite());
        EXPECT_EQ(cachedPrompt(titled)->title(), QStringLiteral("Second"));
        clock.setOffset(0ms);
    }
}

// A library written by a version that ordered its outbox by the time each change was queued: the
// operations there keep the order that version would have sent them in (what it marked or
// recorded as sent rests on it), and a change made after the upgrade, however far back the clock
// is set, goes after them.
TEST_F(OutboxOrderTest, AnOutboxFromAnOlderVersionKeepsItsOrderAndNewChangesFollowIt) {
    const qint64 titled = addPrompt(QStringLiteral("Titled"));
    pull();
    {
        LocalWrites writes(*store, *sync);
        sync->holdDrains();
        // Queued in this order, at these times: that version sends B, C, A.
        clock.setOffset(2min);
        ASSERT_NO_FATAL_FAILURE(retitle(writes, titled, QStringLiteral("A")));
        clock.setOffset(0min);
        ASSERT_NO_FATAL_FAILURE(retitle(writes, titled, QStringLiteral("B")));
        clock.setOffset(1min);
        ASSERT_NO_FATAL_FAILURE(retitle(writes, titled, QStringLiteral("C")));
    }
    sync.reset();
    api.reset();
    store.reset();
    // The outbox table as that version wrote it: the same columns, no sequence of its own.
    {
        const QString connection = QStringLiteral("older");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(storePath());
            ASSERT_TRUE(db.open());
            EntitySchema older = WriteOp::schema();
            older.table = QStringLiteral("OlderOps");
            QStringList columns;
            for (const EntitySchema::Column& column : older.columns)
                columns << QStringLiteral("\"%1\"").arg(column.name);
            QSqlQuery q(db);
            for (const QString& sql :
                 {older.createTableSql(),
                  QStringLiteral("INSERT INTO OlderOps SELECT %1 FROM WriteOp ORDER BY rowid")
                      .arg(columns.join(',')),
                  QStringLiteral("DROP TABLE WriteOp"),
                  QStringLiteral("ALTER TABLE OlderOps RENAME TO WriteOp"),
                  WriteOp::schema().createUniqueIndexSql()})
                ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    reopen();
    {
        LocalWrites writes(*store, *sync);
        sync->holdDrains();
        clock.setOffset(-1h);
        ASSERT_NO_FATAL_FAILURE(retitle(writes, titled, QStringLiteral("D")));
    }
    fake.clearRequests();
    ASSERT_NO_FATAL_FAILURE(sendEverything());
    EXPECT_EQ(titlesSent(titled), QStringList({"B", "C", "A", "D"}));
    EXPECT_EQ(servicePrompt(titled).value("title").toString(), QStringLiteral("D"));

    // Numbered once: the next start finds the order as it was left.
    reopen();
    {
        LocalWrites writes(*store, *sync);
        sync->holdDrains();
        clock.setOffset(0min);
        ASSERT_NO_FATAL_FAILURE(retitle(writes, titled, QStringLiteral("E")));
        clock.setOffset(-2h);
        ASSERT_NO_FATAL_FAILURE(retitle(writes, titled, QStringLiteral("F")));
    }
    reopen();
    fake.clearRequests();
    ASSERT_NO_FATAL_FAILURE(sendEverything());
    EXPECT_EQ(titlesSent(titled), QStringList({"E", "F"}));
}

// Changes left in a library file used before (the clock set back between them there) are moved
// behind the changes queued in the one in use, keeping the order they were made in.
TEST_F(OutboxOrderTest, ChangesMovedFromAnotherLibraryFileKeepTheirOrder) {
    const qint64 here = addPrompt(QStringLiteral("Here"));
    const qint64 there = addPrompt(QStringLiteral("There"));
    pull();
    const QString otherPath = m_temp.filePath(QStringLiteral("other/Cadrel.store"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(otherPath).path()));
    {
        const std::unique_ptr<LibraryStore> other =
            LibraryStore::openFirstAvailable({LibraryStoreConfig::onDisk(otherPath)});
        ASSERT_TRUE(other);
        SyncCoordinator otherSync(api.get(), other.get());
        otherSync.setClock(clock);
        ASSERT_TRUE(cadrel::test::awaitTask(otherSync.prepareForUser(account.userId)));
        otherSync.holdDrains();
        LocalWrites writes(*other, otherSync);
        ASSERT_TRUE(writes.batch([&] {
            for (const CachedPromptPtr& row : store->allPrompts(true)) {
                CachedPrompt::Attributes attributes = row->attributes();
                attributes.promptText = LazyText(row->promptText());
                other->insert(std::make_shared<CachedPrompt>(std::move(attributes)));
            }
        }));
        PromptEdit first;
        first.title = QStringLiteral("There, first");
        ASSERT_TRUE(writes.updatePrompt(other->prompt(there), first));
        clock.step(-1h);
        PromptEdit second;
        second.title = QStringLiteral("There, second");
        ASSERT_TRUE(writes.updatePrompt(other->prompt(there), second));
    }
    clock.setOffset(0ms);
    LocalWrites writes(*store, *sync);
    sync->holdDrains();
    ASSERT_NO_FATAL_FAILURE(retitle(writes, here, QStringLiteral("Here, renamed")));

    const QList<StrandedOps::Found> found =
        StrandedOps::adopt(*store, {LibraryStoreConfig::onDisk(otherPath)});
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found.first().moved()) << found.first().leftBecause.toStdString();
    EXPECT_EQ(found.first().count, 2);
    fake.clearRequests();
    ASSERT_NO_FATAL_FAILURE(sendEverything());
    QStringList sent;
    for (const FakeRequest& request : fake.requests()) {
        if (request.method == "PUT")
            sent << request.json().toObject().value("title").toString();
    }
    EXPECT_EQ(sent, QStringList({"Here, renamed", "There, first", "There, second"}));
    EXPECT_EQ(servicePrompt(there).value("title").toString(), QStringLiteral("There, second"));
}

// A library file another program has open is that program's to send: nothing is moved from it
// while it is open (it would go out twice), and its changes move once it is closed.
TEST_F(OutboxOrderTest, ChangesOfALibraryAnotherProgramHasOpenAreLeftToIt) {
    const qint64 there = addPrompt(QStringLiteral("There"));
    pull();
    const QString otherPath = m_temp.filePath(QStringLiteral("other/Cadrel.store"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(otherPath).path()));
    std::unique_ptr<LibraryStore> other =
        LibraryStore::openFirstAvailable({LibraryStoreConfig::onDisk(otherPath)});
    ASSERT_TRUE(other && other->holdsOutbox());
    {
        SyncCoordinator otherSync(api.get(), other.get());
        ASSERT_TRUE(cadrel::test::awaitTask(otherSync.prepareForUser(account.userId)));
        otherSync.holdDrains();
        LocalWrites writes(*other, otherSync);
        CachedPrompt::Attributes attributes = store->prompt(there)->attributes();
        attributes.promptText = LazyText(store->prompt(there)->promptText());
        ASSERT_TRUE(
            writes.batch([&] { other->insert(std::make_shared<CachedPrompt>(std::move(attributes))); }));
        PromptEdit edit;
        edit.title = QStringLiteral("There, renamed");
        ASSERT_TRUE(writes.updatePrompt(other->prompt(there), edit));
    }

    EXPECT_TRUE(StrandedOps::adopt(*store, {LibraryStoreConfig::onDisk(otherPath)}).isEmpty());
    EXPECT_TRUE(store->allWriteOps().isEmpty());
    other.reset();
    const QList<StrandedOps::Found> found =
        StrandedOps::adopt(*store, {LibraryStoreConfig::onDisk(otherPath)});
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found.first().moved()) << found.first().leftBecause.toStdString();
    EXPECT_EQ(found.first().count, 1);
}

} // namespace
} // namespace cadrel::test
