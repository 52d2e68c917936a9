#include "core/store/LibraryStore.h"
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

    std::unique_ptr<LibraryStore> openChain(int busyTimeoutMs = 10000) const {
        LibraryStoreConfig first = LibraryStoreConfig::onDisk(storePath());
        first.busyTimeoutMs = busyTimeoutMs;
        return LibraryStore::openFirstAvailable({first, LibraryStoreConfig::onDisk(secondPath())});
    }
};

} // namespace

// Each damage makes the chain pass the file over with a reason naming it; the file keeps every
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
        {"garbage", [](const QByteArray& b) { return QByteArray(b.size(), 'x'); }, "not a database"},
        {"truncated", [](const QByteArray& b) { return b.left(b.size() / 2); }, "malformed"},
        {"newer schema", [&](const QByteArray&) { return newer; }, "newer version of Cadrel"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const QByteArray damaged = damage.apply(whole);
        ASSERT_TRUE(replaceFileBytes(storePath(), damaged));
        {
            auto store = openChain();
            ASSERT_TRUE(store);
            EXPECT_EQ(store->config().storage.filePath, secondPath());
            ASSERT_EQ(store->openFailures().size(), 1);
            const QString failure = store->openFailures().first();
            EXPECT_TRUE(failure.startsWith(storePath() + ": ")) << failure.toStdString();
            EXPECT_TRUE(failure.contains(damage.reason)) << failure.toStdString();
        }
        EXPECT_EQ(fileBytes(storePath()), damaged);

        ASSERT_TRUE(replaceFileBytes(storePath(), whole));
        auto store = openChain();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->config().storage.filePath, storePath());
        EXPECT_TRUE(store->openFailures().isEmpty());
        EXPECT_EQ(store->pendingWriteOps().size(), 1);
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
