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

} // namespace
