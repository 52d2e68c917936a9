#include "core/store/LibraryStore.h"
#include "core/store/StoreCheckAhead.h"
#include "core/store/StoreError.h"
#include "core/store/WriteOp.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

using namespace cadrel::core;
using cadrel::test::fileBytes;
using cadrel::test::replaceFileBytes;

namespace {

class StoreUnusableTest : public cadrel::test::StoreFixture {
protected:
    // The usual file, holding one edit the service has not seen; closed (its log folded in).
    void keepOneQueuedEdit() {
        auto store = openStore();
        store->upsertFromServer(cadrel::test::promptRecord(1));
        store->enqueue(std::make_shared<WriteOp>(QUuid::createUuid(), WriteOpKind::promptTogglePin, 1,
                                                 QJsonObject{{"pinned", true}}, std::nullopt));
    }

    QString secondPath() const { return QDir(dirPath()).filePath("second.store"); }

    // The file is checked for damage as the store opens, or ahead, as the program starts.
    enum class Check { asItOpens, ahead };
    static constexpr Check kChecks[] = {Check::asItOpens, Check::ahead};
    static const char* name(Check check) {
        return check == Check::ahead ? "checked ahead" : "checked as it opens";
    }

    // The damaged file is passed over for the next location with a reason that names it.
    void expectPassedOver(const QString& reason, Check check = Check::asItOpens) const {
        auto store = openChain(10000, check);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->config().storage.filePath, secondPath());
        ASSERT_EQ(store->openFailures().size(), 1);
        const QString failure = store->openFailures().first();
        EXPECT_TRUE(failure.startsWith(storePath() + ": ")) << failure.toStdString();
        EXPECT_TRUE(failure.contains(reason)) << failure.toStdString();
    }

    // Made whole again, the file is the one used, its queued edit still there.
    std::unique_ptr<LibraryStore> usedAgainOnceWhole(const QByteArray& whole,
                                                     Check check = Check::asItOpens) const {
        EXPECT_TRUE(replaceFileBytes(storePath(), whole));
        auto store = openChain(10000, check);
        if (!store) {
            ADD_FAILURE() << "no store opened";
            return store;
        }
        EXPECT_EQ(store->config().storage.filePath, storePath());
        EXPECT_TRUE(store->openFailures().isEmpty());
        EXPECT_EQ(store->pendingWriteOps().size(), 1);
        return store;
    }

    QList<LibraryStoreConfig> chain(int busyTimeoutMs = 10000) const {
        LibraryStoreConfig first = LibraryStoreConfig::onDisk(storePath());
        first.busyTimeoutMs = busyTimeoutMs;
        return {first, LibraryStoreConfig::onDisk(secondPath())};
    }

    // As the program opens it: checked ahead, the prompts' rows then read ahead too, or both done
    // once the store opened.
    std::unique_ptr<LibraryStore> openChain(int busyTimeoutMs = 10000, Check check = Check::asItOpens) const {
        std::unique_ptr<LibraryStore> store;
        if (check == Check::asItOpens) {
            store = LibraryStore::openFirstAvailable(chain(busyTimeoutMs));
        } else {
            StoreCheckAhead ahead(chain(busyTimeoutMs));
            ahead.readPromptRows();
            store = LibraryStore::openFirstAvailable(chain(busyTimeoutMs), &ahead);
        }
        if (store)
            store->readPromptsAhead();
        return store;
    }
};

} // namespace

// Each damage makes the chain pass the file over with a reason naming it in words (SQLite's go to
// the log); the file keeps every
// byte, and once it is whole again it is the one used, its queued edit still there.
TEST_F(StoreUnusableTest, DamagedFileIsPassedOverUntouchedAndUsedAgainOnceWhole) {
    keepOneQueuedEdit();
    const QByteArray whole = fileBytes(storePath());
    ASSERT_FALSE(whole.isEmpty());

    struct Damage {
        const char* name;
        std::function<QByteArray(const QByteArray&)> apply;
        const char* reason;
    };
    QByteArray newer = whole;
    newer.replace(60, 4, QByteArray::fromHex("00004e20")); // user_version 20000 in the header
    const QList<Damage> damages{
        {"garbage", [](const QByteArray& b) { return QByteArray(b.size(), 'x'); },
         "the library file is damaged"},
        {"truncated", [](const QByteArray& b) { return b.left(b.size() / 2); },
         "the library file is damaged"},
        {"newer schema", [&](const QByteArray&) { return newer; }, "newer version of Cadrel"},
    };
    for (const Check check : kChecks) {
        for (const Damage& damage : damages) {
            SCOPED_TRACE(std::string(damage.name) + ", " + name(check));
            const QByteArray damaged = damage.apply(whole);
            ASSERT_TRUE(replaceFileBytes(storePath(), damaged));
            expectPassedOver(QString::fromUtf8(damage.reason), check);
            EXPECT_EQ(fileBytes(storePath()), damaged);
            usedAgainOnceWhole(whole, check);
        }
    }
}

// Another connection holds the write lock past the busy time-out: the file is reported busy, no
// other file is created in its place, and it opens as soon as the lock is gone.
TEST_F(StoreUnusableTest, FileLockedByAnotherConnectionIsBusyNotBroken) {
    keepOneQueuedEdit();
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
        holder.setDatabaseName(storePath());
        ASSERT_TRUE(holder.open());
        QSqlQuery lock(holder);
        ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE"));

        try {
            openChain(200);
            ADD_FAILURE() << "a locked file opened";
        } catch (const StoreBusyError& error) {
            EXPECT_EQ(error.filePath(), storePath());
        }
        EXPECT_FALSE(QFileInfo::exists(secondPath()));

        ASSERT_TRUE(lock.exec("ROLLBACK"));
    }
    QSqlDatabase::removeDatabase("holder");
    auto store = openChain(200);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->config().storage.filePath, storePath());
    EXPECT_EQ(store->pendingWriteOps().size(), 1);
}

// A library large enough that the prompts are walked in several parts as the store opens: one page
// overwritten anywhere the start relies on (a prompts page in the middle of the table or at its
// end, the prompts' index, the outbox) is found as the store opens and the file passed over with
// that reason, its bytes untouched; whole again, the file opens with every prompt and its edit.
TEST_F(StoreUnusableTest, APageDamagedInALargeLibraryIsFoundAsItOpens) {
    keepOneQueuedEdit();
    constexpr qint64 kPrompts = 9000;
    {
        auto store = openStore();
        store->transaction([&] {
            for (qint64 id = 2; id <= kPrompts; ++id)
                store->upsertFromServer(cadrel::test::promptRecord(id, R"("tags":["a"])"));
        });
    }
    struct Page {
        const char* where;
        qint64 number = 0;
    };
    QList<Page> pages{{"a prompts page in the middle of the table"},
                      {"the last prompts page"},
                      {"a page of the prompts' index"},
                      {"the outbox's page"}};
    qint64 pageSize = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "pages");
        db.setDatabaseName(storePath());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
        ASSERT_TRUE(q.exec("PRAGMA page_size") && q.next());
        pageSize = q.value(0).toLongLong();
        // The table's leaves in the order of their rows.
        QList<qint64> leaves;
        ASSERT_TRUE(q.exec("SELECT pageno FROM dbstat WHERE name = 'CachedPrompt' AND pagetype = 'leaf' "
                           "ORDER BY path"));
        while (q.next())
            leaves << q.value(0).toLongLong();
        ASSERT_GT(leaves.size(), 8);
        pages[0].number = leaves.at(leaves.size() * 3 / 4);
        pages[1].number = leaves.last();
        ASSERT_TRUE(
            q.exec(
                "SELECT pageno FROM dbstat WHERE name = 'CachedPrompt_id' AND pagetype = 'leaf' LIMIT 1") &&
            q.next());
        pages[2].number = q.value(0).toLongLong();
        ASSERT_TRUE(q.exec("SELECT rootpage FROM sqlite_master WHERE name = 'WriteOp'") && q.next());
        pages[3].number = q.value(0).toLongLong();
    }
    QSqlDatabase::removeDatabase("pages");
    const QByteArray whole = fileBytes(storePath());

    for (const Check check : kChecks) {
        for (const Page& page : std::as_const(pages)) {
            SCOPED_TRACE(std::string(page.where) + ", " + name(check));
            ASSERT_GT(page.number, 1);
            QByteArray damaged = whole;
            damaged.replace((page.number - 1) * pageSize, pageSize, QByteArray(pageSize, char(0x5a)));
            ASSERT_TRUE(replaceFileBytes(storePath(), damaged));
            expectPassedOver(QStringLiteral("part of the file is damaged"), check);
            EXPECT_EQ(fileBytes(storePath()), damaged);
        }
        const auto store = usedAgainOnceWhole(whole, check);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->allPrompts().size(), kPrompts);
    }

    // What the check ahead saw of a sound file does not stand for the file once it was written
    // since: a page overwritten after the check (here in place, as another program would) is found
    // as the store opens.
    StoreCheckAhead ahead(chain());
    ahead.readPromptRows();
    ahead.wait();
    {
        QFile file(storePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((pages[0].number - 1) * pageSize));
        ASSERT_EQ(file.write(QByteArray(pageSize, char(0x5a))), pageSize);
    }
    const auto store = LibraryStore::openFirstAvailable(chain(), &ahead);
    ASSERT_TRUE(store);
    store->readPromptsAhead();
    EXPECT_EQ(store->config().storage.filePath, secondPath());
    EXPECT_TRUE(store->allPrompts().isEmpty());
    ASSERT_EQ(store->openFailures().size(), 1);
    EXPECT_TRUE(store->openFailures().first().contains("part of the file is damaged"))
        << store->openFailures().first().toStdString();
}
