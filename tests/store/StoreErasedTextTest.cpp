// Text deleted from the library does not stay readable in its file: a deleted row is overwritten
// where it stood, and a store emptied for another person keeps nothing of it in the file or its log.
#include "core/store/LibraryStore.h"
#include "tests/store/StoreFixture.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace cadrel::core;
using cadrel::test::promptRecord;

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

} // namespace
