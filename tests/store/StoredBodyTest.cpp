// Prompt bodies read from the file may leave memory once handed over as UTF-8 and are read back
// from their own row when next asked for.
#include "core/store/LibraryStore.h"
#include "core/store/WriteOp.h"
#include "tests/store/StoreFixture.h"

#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

class StoredBodyTest : public StoreFixture {
protected:
    static QString bodyOf(qint64 id) {
        return QStringLiteral("Body %1: é ✓ {{v%1}} ").arg(id).repeated(int(id % 7) + 1);
    }

    // Prompts from..to with their bodies, saved in one transaction.
    static void insert(core::LibraryStore& store, qint64 from, qint64 to) {
        store.transaction([&] {
            for (qint64 id = from; id <= to; ++id) {
                core::CachedPrompt::Attributes a;
                a.id = id;
                a.title = QStringLiteral("P%1").arg(id);
                a.promptText = bodyOf(id);
                a.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
                store.insert(std::make_shared<core::CachedPrompt>(a));
            }
        });
    }

    void fill(int count) { insert(*openStore(), 1, count); }
};

TEST_F(StoredBodyTest, BodiesHandedOverAreReadBackFromTheirOwnRow) {
    fill(30);
    auto store = openStore();
    const QList<core::CachedPromptPtr> prompts = store->allPrompts();
    for (const core::CachedPromptPtr& p : prompts)
        ASSERT_EQ(QString::fromUtf8(p->promptTextUtf8()), bodyOf(p->id()));
    // Handed over once: both readings now come from the file.
    for (const core::CachedPromptPtr& p : prompts) {
        EXPECT_EQ(QString::fromUtf8(p->promptTextUtf8()), bodyOf(p->id()));
        EXPECT_EQ(p->promptText(), bodyOf(p->id()));
    }
}

// Letting go of the pages reads left in memory (as after a pull) while bodies are still to be read
// back: reads and writes go on as before.
TEST_F(StoredBodyTest, BodiesAreReadBackAfterTheReadPagesAreLetGo) {
    fill(40);
    auto store = openStore();
    const QList<core::CachedPromptPtr> prompts = store->allPrompts();
    for (const core::CachedPromptPtr& p : prompts)
        p->promptTextUtf8();
    store->releaseReadPages();
    for (const core::CachedPromptPtr& p : prompts)
        ASSERT_EQ(p->promptText(), bodyOf(p->id()));
    insert(*store, 41, 45);
    store->releaseReadPages();
    store.reset();
    EXPECT_EQ(openStore()->allPrompts().size(), 45);
}

// Operations queued many at once (an import) let their payloads go once saved: each reads back
// from its row, also once changed, and still after the store has closed while they are held.
TEST_F(StoredBodyTest, PayloadsOfOperationsQueuedInBulkReadBack) {
    auto store = openStore();
    QList<core::WriteOpPtr> ops;
    const auto payloadOf = [](int i) {
        return QJsonObject{{"title", QStringLiteral("T%1 é").arg(i)}, {"n", i}};
    };
    store->transaction([&] {
        for (int i = 0; i < 100; ++i) {
            ops.append(std::make_shared<core::WriteOp>(QUuid::createUuid(), core::WriteOpKind::promptCreate,
                                                       std::nullopt, payloadOf(i), std::nullopt));
            store->insert(ops.last());
        }
    });
    EXPECT_EQ(ops[7]->payload(), payloadOf(7));
    ops[8]->setStatus(core::WriteOpStatus::inFlight);
    store->saveOpUpdate();
    store.reset();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(ops[i]->payload(), payloadOf(i)) << i;
    const QList<core::WriteOpPtr> reread = openStore()->pendingWriteOps();
    ASSERT_EQ(reread.size(), 100);
    EXPECT_EQ(reread[99]->payload(), payloadOf(99));
}

// A payload read in ahead of its send stays in memory: sending reads it without the file, a saved
// change of its status leaves the row's copy alone, and it is still there once the row is gone.
TEST_F(StoredBodyTest, APayloadKeptAheadOfItsSendStaysInMemory) {
    auto store = openStore();
    QList<core::WriteOpPtr> ops;
    store->transaction([&] {
        for (int i = 0; i < 100; ++i) {
            ops.append(std::make_shared<core::WriteOp>(QUuid::createUuid(), core::WriteOpKind::promptCreate,
                                                       std::nullopt, QJsonObject{{"n", i}}, std::nullopt));
            store->insert(ops.last());
        }
    });
    const core::WriteOpPtr op = ops[3];
    ASSERT_FALSE(op->payloadInMemory());
    op->keepPayload();
    EXPECT_TRUE(op->payloadInMemory());
    EXPECT_EQ(op->payload(), QJsonObject({{"n", 3}}));
    EXPECT_TRUE(op->payloadInMemory());

    op->setStatus(core::WriteOpStatus::inFlight);
    store->saveOpUpdate();
    EXPECT_EQ(openStore()->writeOp(op->id())->payload(), QJsonObject({{"n", 3}}));

    store->deleteOp(op);
    store.reset();
    EXPECT_EQ(op->payload(), QJsonObject({{"n", 3}}));
    EXPECT_EQ(ops[4]->payload(), QJsonObject({{"n", 4}}));
}

// Texts that are only in the file stay there when other attributes of their rows are saved or when
// an operation's payload is read to be sent, and the rows keep them; a prompt the service's record
// brings in leaves its body in the file once saved.
TEST_F(StoredBodyTest, TextsOnlyInTheFileStayThereWhileTheirRowsChange) {
    auto store = openStore();
    insert(*store, 1, 70);
    core::WriteOpPtr op;
    store->transaction([&] {
        for (int i = 0; i < 70; ++i) {
            const auto queued = std::make_shared<core::WriteOp>(
                QUuid::createUuid(), core::WriteOpKind::promptCreate, std::nullopt,
                QJsonObject{{"title", QStringLiteral("T%1 é").arg(i)}}, std::nullopt);
            store->insert(queued);
            op = op ? op : queued;
        }
    });
    const core::CachedPromptPtr prompt = store->prompt(5);
    ASSERT_FALSE(prompt->promptTextInMemory());
    ASSERT_FALSE(op->payloadInMemory());

    store->touchLastUsed(5, QDateTime::currentDateTimeUtc());
    op->setStatus(core::WriteOpStatus::inFlight);
    store->saveOpUpdate();
    EXPECT_EQ(op->payload(), QJsonObject({{"title", QStringLiteral("T0 é")}}));
    EXPECT_FALSE(prompt->promptTextInMemory());
    EXPECT_FALSE(op->payloadInMemory());

    store->upsertFromServer(promptRecord(200, R"("prompt":"From the service ✓")"));
    EXPECT_FALSE(store->prompt(200)->promptTextInMemory());
    EXPECT_EQ(store->prompt(200)->promptText(), QStringLiteral("From the service ✓"));

    store.reset();
    auto reopened = openStore();
    EXPECT_TRUE(reopened->prompt(5)->lastUsedAt());
    EXPECT_EQ(reopened->prompt(5)->promptText(), bodyOf(5));
    EXPECT_EQ(reopened->writeOp(op->id())->status(), core::WriteOpStatus::inFlight);
    EXPECT_EQ(reopened->writeOp(op->id())->payload(), QJsonObject({{"title", QStringLiteral("T0 é")}}));
    EXPECT_EQ(reopened->prompt(200)->promptText(), QStringLiteral("From the service ✓"));
}

TEST_F(StoredBodyTest, ChangedDeletedAndRolledBackBodiesStayRight) {
    fill(5);
    auto store = openStore();
    const core::CachedPromptPtr changed = store->prompt(1);
    const core::CachedPromptPtr deleted = store->prompt(2);
    const core::CachedPromptPtr rolledBack = store->prompt(3);
    for (const core::CachedPromptPtr& p : store->allPrompts())
        p->promptTextUtf8();

    changed->setPromptText(QStringLiteral("New body"));
    store->save();
    EXPECT_EQ(changed->promptText(), QStringLiteral("New body"));
    EXPECT_EQ(changed->promptTextUtf8(), QByteArray("New body"));

    // A deleted prompt keeps its body for whoever still holds it (an undo, an open window).
    store->remove(deleted);
    store->save();
    EXPECT_EQ(deleted->promptText(), bodyOf(2));

    // Another prompt's edit rolled back: the saved body reads again.
    rolledBack->setTitle(QStringLiteral("Renamed"));
    store->rollback();
    EXPECT_EQ(rolledBack->promptText(), bodyOf(3));

    auto reopened = openStore();
    EXPECT_EQ(reopened->prompt(1)->promptText(), QStringLiteral("New body"));
    EXPECT_EQ(reopened->prompt(2), nullptr);
    EXPECT_EQ(reopened->prompt(4)->promptText(), bodyOf(4));
}

// A burst of saves (a pull's page, an import) lets the bodies it wrote leave memory: each reads back
// from its row, new rows included. A small save keeps its bodies in memory.
TEST_F(StoredBodyTest, BodiesOfABurstOfSavesLeaveMemoryAndReadBack) {
    auto store = openStore();
    insert(*store, 1, 3);
    insert(*store, 4, 103);
    for (qint64 id = 1; id <= 103; ++id) {
        EXPECT_EQ(store->prompt(id)->promptTextInMemory(), id <= 3) << id;
        EXPECT_EQ(store->prompt(id)->promptText(), bodyOf(id)) << id;
    }
    store->transaction([&] {
        for (qint64 id = 1; id <= 100; ++id)
            store->prompt(id)->setPromptText(QStringLiteral("Changed %1").arg(id));
    });
    for (qint64 id = 1; id <= 103; ++id) {
        const core::CachedPromptPtr p = store->prompt(id);
        EXPECT_EQ(p->promptTextInMemory(), id > 100) << id;
        EXPECT_EQ(p->promptText(), id <= 100 ? QStringLiteral("Changed %1").arg(id) : bodyOf(id)) << id;
    }
}

} // namespace
} // namespace cadrel::test
