// What the detail view relies on in the one write path, against SQLite on disk: an edit and its
// operation in one transaction, never an empty update, nothing shown as saved on a failure, and
// "keep mine" sending the user's own rejected version.
#include "app/detail/DetailPayload.h"
#include "core/store/LibraryStore.h"
#include "core/store/WriteOp.h"
#include "core/sync/LocalWrites.h"
#include "tests/support/FakeSyncEngine.h"
#include "tests/support/StoreRoom.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace cadrel::test {
namespace {

// Sample record shared by the tests. Its values are picked to be recognised later: the body holds
// a placeholder, so an edit without one can be seen to clear hasVariables, and contentUpdatedAt
// carries milliseconds while createdAt does not, so a queued stamp shows which of the two it came
// from.
core::CachedPrompt::Attributes attributes(qint64 id) {
    core::CachedPrompt::Attributes a;
    a.id = id;
    a.title = "Title";
    a.promptText = QString("Body {{x}}");
    a.outputTypeRaw = "json";
    a.tagsJSON = R"(["a","b"])";
    a.createdAt = "2026-01-02T03:04:05Z";
    a.contentUpdatedAt = "2026-01-02T03:04:05.000Z";
    return a;
}

TEST(DetailPayloadTest, TemplateBodyAndImageMarkdown) {
    core::CachedPrompt::Attributes a = attributes(7);
    a.title = "";
    const QJsonObject untitled = app::DetailPayload::templateBody(core::CachedPrompt(a));
    // QJsonObject returns its keys sorted, so the expected list is alphabetical. The description
    // key is present as an empty string although the record sets none.
    EXPECT_EQ(untitled.keys(), QStringList({"description", "outputType", "promptText", "tags", "title"}));
    EXPECT_EQ(untitled.value("title").toString(), "Untitled template");
    EXPECT_EQ(untitled.value("description").toString(), "");
    // Only an empty title is replaced by the default name. Three spaces are not trimmed and go out
    // as they are.
    a.title = "   ";
    EXPECT_EQ(app::DetailPayload::templateBody(core::CachedPrompt(a)).value("title").toString(), "   ");

    using app::DetailPayload::withImage;
    // One line break goes in front of the image whatever the body ends with: a body already ending
    // in one gets a blank line, and an empty body starts with the break.
    EXPECT_EQ(withImage("", "https://x/a.png"), "\n![](https://x/a.png)\n");
    EXPECT_EQ(withImage("Body\n", "u"), "Body\n\n![](u)\n");
    EXPECT_EQ(withImage("Body", "u"), "Body\n![](u)\n");
}

class DetailWritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<core::LibraryStore>(core::LibraryStoreConfig::onDisk(path()));
        store->insert(std::make_shared<core::CachedPrompt>(attributes(7)));
        store->save();
        // The tests edit the object the store hands out, so they can check what a failed write
        // leaves in memory as well as on disk.
        prompt = store->prompt(7);
        writes = std::make_unique<core::LocalWrites>(*store, engine);
    }
    QString path() const { return dir.filePath("Cadrel.store"); }
    // Makes SQLite refuse every write to a table, as a full disk would.
    void failWritesTo(const QString& table) {
        const QString name = "plant";
        {
            // The inner block destroys the query and the connection handle before removeDatabase
            // runs; Qt warns about a connection still in use otherwise.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(path());
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // The trigger is saved in the database file, so it also stops the store's own
            // connection. It fires on INSERT only. ABORT undoes just the failing statement and
            // leaves a surrounding transaction open, so a prompt change made earlier in it
            // vanishes only if the store rolls back.
            ASSERT_TRUE(q.exec(QString("CREATE TRIGGER fail_%1 BEFORE INSERT ON \"%1\" BEGIN SELECT "
                                       "RAISE(ABORT, 'planted failure'); END")
                                   .arg(table)))
                << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(name);
    }
    // The prompt as a fresh store reads it from disk.
    core::CachedPromptPtr reread() {
        // A second store sees only what was committed. Each call replaces the previous one, and
        // the new store stays in reopened for further checks.
        reopened = std::make_unique<core::LibraryStore>(core::LibraryStoreConfig::onDisk(path()));
        return reopened->prompt(7);
    }

    // Members are destroyed in reverse order: writes goes before the store and engine it was built
    // on, and the directory goes last, after both stores that have their file in it.
    QTemporaryDir dir;
    FakeSyncEngine engine;
    std::unique_ptr<core::LibraryStore> store;
    std::unique_ptr<core::LibraryStore> reopened;
    std::unique_ptr<core::LocalWrites> writes;
    core::CachedPromptPtr prompt;
};

TEST_F(DetailWritesTest, EditQueuesOneFullUpdateWithTheContentStamp) {
    // The record starts as pendingCreate to show that an edit still queues an update and moves the
    // state to pendingUpdate.
    prompt->setSyncStateRaw("pendingCreate");
    store->save();
    core::PromptEdit edit;
    edit.title = "Edited";
    edit.promptText = "No variables now";
    ASSERT_TRUE(writes->updatePrompt(prompt, edit));
    EXPECT_TRUE(writes->lastError().isEmpty());
    const QList<core::WriteOpPtr> ops = store->allWriteOps();
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops[0]->kind(), core::WriteOpKind::promptUpdate);
    EXPECT_EQ(ops[0]->targetId(), 7);
    EXPECT_EQ(ops[0]->lastSeenContentUpdatedAt(), QString("2026-01-02T03:04:05.000Z"));
    // The edit sets two fields, yet the payload has all 11: the record's other values, such as the
    // output type below, travel with it.
    EXPECT_EQ(ops[0]->payload().size(), 11);
    EXPECT_EQ(ops[0]->payload().value("title").toString(), "Edited");
    EXPECT_EQ(ops[0]->payload().value("outputType").toString(), "json");
    const core::CachedPromptPtr disk = reread();
    EXPECT_EQ(disk->title(), "Edited");
    EXPECT_EQ(disk->syncState(), core::SyncState::pendingUpdate);
    EXPECT_FALSE(disk->hasVariables());
}

TEST_F(DetailWritesTest, NoPayloadQueuesNothingAndKeepsTheEditPending) {
    // The unclosed brace is not valid JSON, so no payload can be built from the record, even
    // though the edit itself touches only the title.
    prompt->setOutputJSON(QString("{broken"));
    store->save();
    core::PromptEdit edit;
    edit.title = "Edited";
    // False means here that nothing was queued, not that the edit was lost: the title is on disk
    // afterwards. Compare the store failure test, where false comes with the old title.
    EXPECT_FALSE(writes->updatePrompt(prompt, edit));
    EXPECT_FALSE(writes->lastError().isEmpty());
    EXPECT_TRUE(store->allWriteOps().isEmpty()) << "never an empty {} update";
    const core::CachedPromptPtr disk = reread();
    EXPECT_EQ(disk->title(), "Edited");
    EXPECT_EQ(disk->syncState(), core::SyncState::pendingUpdate);
    EXPECT_FALSE(writes->toggleFavorite(prompt)) << "the favourite carries the full record too";
    EXPECT_TRUE(store->allWriteOps().isEmpty());
}

TEST_F(DetailWritesTest, StoreFailureStoresNeitherChangeNorOperation) {
    failWritesTo("WriteOp");
    core::PromptEdit edit;
    edit.title = "Edited";
    EXPECT_FALSE(writes->updatePrompt(prompt, edit));
    EXPECT_FALSE(writes->lastError().isEmpty());
    EXPECT_EQ(prompt->title(), "Title") << "the change is rolled back in memory too";
    EXPECT_EQ(reread()->title(), "Title");
    // Reads the store that reread() opened on the line above, so the order of these two checks
    // matters.
    EXPECT_TRUE(reopened->allWriteOps().isEmpty());
    EXPECT_FALSE(writes->togglePin(prompt));
    EXPECT_FALSE(reread()->pinned());
    // The payload is not empty, so the rule against empty updates is not what refuses this one.
    EXPECT_FALSE(writes->overwritePrompt(7, {{"title", "Mine"}}));
}

// A rejected update holds the stamp of the service's record it met: the kept version goes out on
// the newest of them, so it replaces that record and no later one.
TEST_F(DetailWritesTest, KeepMineQueuesTheNewestRejectedVersionOnTheStampItMet) {
    // Inserts an operation for prompt 7 with a chosen age. Title and stamp share the same words,
    // so a test can tell which operation a value came from.
    const auto op = [&](const QString& title, core::WriteOpStatus status, int ageSeconds) {
        auto w = std::make_shared<core::WriteOp>(QUuid::createUuid(), core::WriteOpKind::promptUpdate, 7,
                                                 QJsonObject{{"title", title}}, "stamp of " + title);
        w->setStatus(status);
        w->setCreatedAt(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds));
        store->insert(w);
    };
    EXPECT_FALSE(writes->rejectedUpdatePayload(7));
    op("older mine", core::WriteOpStatus::conflict, 60);
    op("newer mine", core::WriteOpStatus::conflict, 10);
    // The most recent of the three, but not rejected, so it must not be chosen.
    op("pending", core::WriteOpStatus::pending, 1);
    store->save();
    ASSERT_TRUE(writes->rejectedUpdatePayload(7));
    EXPECT_EQ(writes->rejectedUpdatePayload(7)->value("title").toString(), "newer mine");
    EXPECT_FALSE(writes->rejectedUpdatePayload(8));

    EXPECT_FALSE(writes->overwritePrompt(7, {})) << "never an empty update";
    // Read after the refused empty overwrite, so the difference counts only the call that
    // succeeds.
    const int drains = engine.drains;
    ASSERT_TRUE(writes->overwritePrompt(7, *writes->rejectedUpdatePayload(7)));
    EXPECT_EQ(engine.drains, drains + 1);
    core::WriteOpPtr queued;
    // Status and title are both needed: the operation planted as pending has another title, and a
    // rejected one with this title may still be in the store.
    for (const core::WriteOpPtr& w : store->allWriteOps())
        if (w->status() == core::WriteOpStatus::pending && w->payload().value("title") == "newer mine")
            queued = w;
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->lastSeenContentUpdatedAt(), "stamp of newer mine");
    EXPECT_EQ(prompt->title(), "Title") << "the cached record keeps its values";
}

} // namespace
} // namespace cadrel::test

namespace cadrel::test {
namespace {

// What the user is told when the store refuses a change, and that nothing is half-saved.
TEST_F(DetailWritesTest, StoreFailuresAreToldInWords) {
    ASSERT_TRUE(leaveNoRoom(path()));
    core::PromptEdit edit;
    // 41 characters repeated 5000 times make 205,000, far more than free space inside existing
    // pages could take, so the file has to grow.
    edit.promptText = QString("A long body that needs pages of its own. ").repeated(5000);
    EXPECT_FALSE(writes->updatePrompt(prompt, edit));
    EXPECT_EQ(writes->lastError(), "Couldn't save: the disk is full");
    EXPECT_EQ(prompt->promptText(), "Body {{x}}");
    EXPECT_TRUE(store->allWriteOps().isEmpty());
    // The lambda drops the result of updatePrompt, so batch has to report the failure by itself.
    EXPECT_FALSE(writes->batch([&] { writes->updatePrompt(prompt, edit); }));
    EXPECT_EQ(writes->lastError(), "Couldn't save: the disk is full") << "a bulk change says so too";
    ASSERT_TRUE(giveRoomBack(path()));
    // The same edit object succeeds once there is room, and the success clears the earlier error
    // text.
    EXPECT_TRUE(writes->updatePrompt(prompt, edit));
    EXPECT_TRUE(writes->lastError().isEmpty());

    // Any other refusal names SQLite's own reason.
    failWritesTo("WriteOp");
    EXPECT_FALSE(writes->togglePin(prompt));
    EXPECT_EQ(writes->lastError(), "Couldn't save: the library file could not be read or written");
}

} // namespace
} // namespace cadrel::test
