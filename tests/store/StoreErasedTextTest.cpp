// Text deleted from the library does not stay readable in its file: a deleted row is overwritten
// where it stood, and a store emptied for another person keeps nothing of it in the file or its log.
#include "core/store/KVMetadataKey.h"
#include "core/store/LibraryStore.h"
#include "core/store/OutboxOrder.h"
#include "core/store/OwedWipe.h"
#include "core/store/WriteOp.h"
#include "core/store/StoreError.h"
#include "core/sync/StoreEraseRetry.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/LibraryFileReader.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

using namespace cadrel::core;
using cadrel::test::promptRecord;
using cadrel::test::waitUntil;

namespace {

class StoreErasedTextTest : public cadrel::test::StoreFixture {
protected:
    bool fileHolds(const QString& path, const QByteArray& text) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
    }

    // Copies the log into the file through a connection of its own, as the store's fold does.
    void foldLog() const {
        const QString name = QStringLiteral("fold");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(storePath());
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")));
        }
        QSqlDatabase::removeDatabase(name);
    }

    static constexpr QByteArrayView deleted = "Marisol-deleted-words";
    static constexpr QByteArrayView kept = "Marisol-kept-words";

    // Whether any file of the store's folder holds the text.
    bool anyFileHolds(const QByteArray& text) const {
        for (const QString& name : QDir(dirPath()).entryList(QDir::Files | QDir::Hidden)) {
            if (fileHolds(QDir(dirPath()).filePath(name), text))
                return true;
        }
        return false;
    }

    void storeTwoPrompts(LibraryStore& store) const {
        store.upsertFromServer(promptRecord(1, "\"prompt\":\"" + deleted.toByteArray() + "\""));
        store.upsertFromServer(promptRecord(2, "\"prompt\":\"" + kept.toByteArray() + "\""));
    }
};

TEST_F(StoreErasedTextTest, ADeletedPromptsTextIsOverwrittenInTheFile) {
    auto store = openStore();
    storeTwoPrompts(*store);
    foldLog();
    ASSERT_TRUE(fileHolds(storePath(), deleted.toByteArray()));

    store->remove(store->prompt(1));
    store->save();
    foldLog();
    EXPECT_FALSE(fileHolds(storePath(), deleted.toByteArray()));
    EXPECT_TRUE(fileHolds(storePath(), kept.toByteArray()));
}

TEST_F(StoreErasedTextTest, AnEmptiedAndErasedStoreKeepsNothingInTheFileOrItsLogAndGoesOn) {
    auto store = openStore();
    storeTwoPrompts(*store);
    ASSERT_TRUE(fileHolds(storePath() + "-wal", deleted.toByteArray()));

    store->clear();
    store->eraseDeletedContent();
    for (const QString& path : {storePath(), storePath() + "-wal"}) {
        EXPECT_FALSE(fileHolds(path, deleted.toByteArray())) << path.toStdString();
        EXPECT_FALSE(fileHolds(path, kept.toByteArray())) << path.toStdString();
    }

    store->upsertFromServer(promptRecord(3, "\"prompt\":\"next\""));
    store.reset();
    auto reopened = openStore();
    ASSERT_EQ(reopened->allPrompts().size(), 1);
    EXPECT_EQ(reopened->prompt(3)->promptText(), "next");
}

// What a sign-out and another person's sign-in do: the deletions leave their pages to the rebuild.
TEST_F(StoreErasedTextTest, AStoreClearedAndErasedKeepsNothingWhereverTheLibraryWas) {
    for (const bool foldedFirst : {false, true}) {
        SCOPED_TRACE(foldedFirst ? "library folded into the file" : "library still in the log");
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(storePath() + suffix);
        auto store = openStore();
        storeTwoPrompts(*store);
        if (foldedFirst)
            foldLog();

        EXPECT_EQ(store->clearAndErase(), std::nullopt);
        EXPECT_TRUE(store->allPrompts().isEmpty());
        for (const QString& path : {storePath(), storePath() + "-wal"}) {
            EXPECT_FALSE(fileHolds(path, deleted.toByteArray())) << path.toStdString();
            EXPECT_FALSE(fileHolds(path, kept.toByteArray())) << path.toStdString();
        }

        // Deletions after it are overwritten again.
        store->upsertFromServer(promptRecord(3, "\"prompt\":\"" + deleted.toByteArray() + "\""));
        store->upsertFromServer(promptRecord(4, "\"prompt\":\"next\""));
        store->remove(store->prompt(3));
        store->save();
        foldLog();
        EXPECT_FALSE(fileHolds(storePath(), deleted.toByteArray()));
        store.reset();
        auto reopened = openStore();
        ASSERT_EQ(reopened->allPrompts().size(), 1);
        EXPECT_EQ(reopened->prompt(4)->promptText(), "next");
    }
}

// The emptied file is the same library as before, only without rows: its version, its tables and
// what is made on them (a test's trigger included), and the outbox's numbering, which never goes back.
TEST_F(StoreErasedTextTest, AnEmptiedLibraryKeepsItsFormAndItsOutboxNumbersGoOn) {
    const auto fileForm = [this] {
        QStringList form;
        const QString name = QStringLiteral("form");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(storePath());
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            for (const char* sql : {"PRAGMA user_version", "PRAGMA page_size", "PRAGMA journal_mode",
                                    "SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM sqlite_master "
                                    "WHERE name <> 'sqlite_sequence' ORDER BY name"}) {
                EXPECT_TRUE(q.exec(QString::fromLatin1(sql)));
                while (q.next())
                    form << q.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return form;
    };
    const auto newOp = [] {
        return std::make_shared<WriteOp>(QUuid::createUuid(), WriteOpKind::promptUpdate, 1, QJsonObject{},
                                         std::nullopt);
    };
    auto store = openStore();
    storeTwoPrompts(*store);
    execSql(QStringLiteral("CREATE TRIGGER kept_trigger AFTER UPDATE ON \"LocalDraft\" BEGIN SELECT 1; END"));
    qint64 lastBefore = 0;
    for (int i = 0; i < 3; ++i)
        lastBefore = OutboxOrder::position(*store->enqueue(newOp()));
    const QStringList formBefore = fileForm();

    ASSERT_EQ(store->clearAndErase(), std::nullopt);
    EXPECT_FALSE(anyFileHolds(kept.toByteArray()));
    EXPECT_EQ(fileForm(), formBefore);
    EXPECT_TRUE(store->allWriteOps().isEmpty());
    const WriteOpPtr after = store->enqueue(newOp());
    EXPECT_GT(OutboxOrder::position(*after), lastBefore);

    store.reset();
    auto reopened = openStore();
    ASSERT_EQ(reopened->allWriteOps().size(), 1);
    EXPECT_EQ(reopened->allWriteOps().constFirst()->id(), after->id());
}

// Another program reading the library keeps the log from being cut: the store is emptied all the
// same, the caller hears why, and the file loses the text once the log is folded after the reader.
TEST_F(StoreErasedTextTest, AReaderHoldingTheLogLeavesTheStoreEmptiedAndTheEraseToTheNextFold) {
    LibraryStoreConfig config = LibraryStoreConfig::onDisk(storePath());
    config.busyTimeoutMs = 100;
    auto store = std::make_unique<LibraryStore>(config);
    storeTwoPrompts(*store);
    foldLog();
    const QString readerName = QStringLiteral("reader");
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), readerName);
        reader.setDatabaseName(storePath());
        ASSERT_TRUE(reader.open());
        ASSERT_TRUE(reader.transaction());
        QSqlQuery read(reader);
        ASSERT_TRUE(read.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && read.next());

        const std::optional<QString> notErased = store->clearAndErase();
        ASSERT_TRUE(notErased.has_value());
        EXPECT_TRUE(notErased->contains("in use by another program")) << notErased->toStdString();
        EXPECT_TRUE(store->allPrompts().isEmpty());
        read.finish();
        reader.rollback();
        reader.close();
    }
    QSqlDatabase::removeDatabase(readerName);
    foldLog();
    EXPECT_FALSE(fileHolds(storePath(), deleted.toByteArray()));
    EXPECT_FALSE(fileHolds(storePath(), kept.toByteArray()));
}

bool eraseOwed(LibraryStore& store) {
    return store.metadata(QString::fromLatin1(KVMetadataKey::eraseOwed)).has_value();
}

// A sign-out does not wait for the emptying, made on a thread of its own: from its start the store
// reads as empty and refuses writes (they would land beside the deletions), and a store closed
// while it runs (a quit right after Sign out) finishes it first.
TEST_F(StoreErasedTextTest, AnEmptyingLeftToRunReadsEmptyAtOnceRefusesWritesAndEndsEvenWhenTheStoreCloses) {
    for (const bool closedAtOnce : {false, true}) {
        SCOPED_TRACE(closedAtOnce ? "the store closed while it runs" : "the store left open");
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(storePath() + suffix);
        auto store = openStore();
        storeTwoPrompts(*store);
        bool ended = false;
        QObject::connect(store.get(), &LibraryStore::emptyingEnded, [&ended] { ended = true; });

        store->startClearAndErase();
        ASSERT_TRUE(store->emptyingRuns());
        EXPECT_TRUE(OwedWipe::owed(storePath()));
        EXPECT_TRUE(store->allPrompts(true).isEmpty());
        EXPECT_THROW(store->setMetadata(QStringLiteral("written"), QStringLiteral("test.key")), StoreError);

        if (closedAtOnce) {
            store.reset();
            store = openStore();
        } else {
            ASSERT_TRUE(waitUntil([&] { return ended; }));
            EXPECT_FALSE(store->emptyingRuns());
            EXPECT_FALSE(store->lastEmptying().emptyFailure);
            EXPECT_FALSE(store->lastEmptying().eraseFailure);
        }
        EXPECT_FALSE(OwedWipe::owed(storePath()));
        EXPECT_TRUE(store->allPrompts(true).isEmpty());
        EXPECT_EQ(store->metadata(QStringLiteral("test.key")), std::nullopt);
        EXPECT_EQ(store->metadata(QString::fromLatin1(KVMetadataKey::eraseOwed)),
                  QString::fromLatin1(KVMetadataKey::eraseOwedCopiesOnly));
        EXPECT_FALSE(anyFileHolds(deleted.toByteArray()));
        EXPECT_FALSE(anyFileHolds(kept.toByteArray()));
        store->upsertFromServer(promptRecord(3, "\"prompt\":\"next\""));
        EXPECT_EQ(store->allPrompts().size(), 1);
    }
}

// An erase a reader holds up is owed, recorded in the emptied store, and finished as soon as the
// reader is gone: by a later try in the same run, or by the next start when the program quit (or
// was killed) while the reader still held the file. Nothing else has to fold the log first.
TEST_F(StoreErasedTextTest, AnEraseAReaderHoldsUpIsFinishedOnceItLetsGoInThisRunOrTheNext) {
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "finished by the next start" : "finished by a try in the same run");
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(storePath() + suffix);
        auto store = openStore();
        storeTwoPrompts(*store);
        foldLog();
        cadrel::test::LibraryFileReader reader(storePath());

        std::optional<StoreEraseRetry> retry;
        if (!restarted)
            retry.emplace(*store, QStringList{storePath()});
        ASSERT_TRUE(store->clearAndErase().has_value());
        EXPECT_TRUE(store->allPrompts().isEmpty());
        EXPECT_TRUE(eraseOwed(*store));

        if (restarted) {
            store.reset();
            reader.letGo();
            ASSERT_TRUE(fileHolds(storePath(), kept.toByteArray())) << "nothing left to finish";
            store = openStore();
            EXPECT_TRUE(eraseOwed(*store));
            retry.emplace(*store, QStringList{storePath()});
            // The erase goes on on a thread of its own from the start.
            ASSERT_TRUE(waitUntil([&] { return !retry->owed(); }));
        } else {
            // Tries while the reader still holds the file return at once and say why.
            ASSERT_TRUE(waitUntil([&] { return retry->notice().has_value(); }));
            EXPECT_TRUE(retry->notice()->contains("another program is reading"))
                << retry->notice()->toStdString();
            EXPECT_TRUE(retry->owed());
            reader.letGo();
            ASSERT_TRUE(waitUntil([&] { return !retry->owed(); }));
        }
        EXPECT_FALSE(eraseOwed(*store));
        EXPECT_FALSE(retry->notice().has_value());
        EXPECT_FALSE(anyFileHolds(deleted.toByteArray()));
        EXPECT_FALSE(anyFileHolds(kept.toByteArray()));
        store->upsertFromServer(promptRecord(3, "\"prompt\":\"next\""));
        EXPECT_EQ(store->allPrompts().size(), 1);
        retry.reset();
    }
}

// A library found damaged is kept as a copy beside its file (with its log); the copies beside every
// place a library was opened from go with the store emptied for another person. Other files there
// stay, and an emptying for the same person (a reset of the cache) keeps them.
TEST_F(StoreErasedTextTest, TheCopiesKeptOfADamagedLibraryGoWithTheStoreEmptiedForAnotherPerson) {
    const QString other = QDir(dirPath()).filePath(QStringLiteral("other/Cadrel.store"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(other).path()));
    const QStringList copies = {storePath() + ".damaged", storePath() + ".damaged-wal",
                                storePath() + ".damaged-2", storePath() + ".damaged-2-shm",
                                other + ".damaged"};
    for (const QString& copy : copies) {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SQLite format 3 " + kept.toByteArray());
    }
    const QString unrelated = storePath() + ".damaged-notes.txt";
    {
        QFile file(unrelated);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto store = openStore();
    storeTwoPrompts(*store);
    StoreEraseRetry retry(*store, {storePath(), other});

    store->clear();
    QCoreApplication::processEvents();
    for (const QString& copy : copies)
        EXPECT_TRUE(QFileInfo::exists(copy)) << copy.toStdString();

    storeTwoPrompts(*store);
    EXPECT_EQ(store->clearAndErase(), std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return !retry.owed(); }));
    for (const QString& copy : copies)
        EXPECT_FALSE(QFileInfo::exists(copy)) << copy.toStdString();
    EXPECT_FALSE(anyFileHolds(kept.toByteArray()));
    EXPECT_TRUE(QFileInfo::exists(unrelated));
    EXPECT_FALSE(retry.owed());
}

} // namespace
