/*
 * Queues 200 randomly drawn edits in four batches against a fake service that injects faults, and
 * checks that the service ends up with exactly the intended result. Each queued edit is also
 * applied at once to an in-memory mirror, which later edits consult to choose between add and
 * remove or trash and restore. The seeded records must be pulled before the first edit, because
 * content edits take their stamp from the cached copy. Between batches the queue is only partly
 * drained; after the last it is drained until empty or out of rounds, and the service is then
 * compared with the mirror.
 */
#include "tests/sync/SyncTestFixture.h"

#include <QJsonArray>
#include <QMap>
#include <QSet>

#include <random>

namespace cadrel::test {
namespace {

using namespace cadrel::core;

// What the service must hold once every queued edit went through, whatever failed on the way.
struct IntendedState {
    QMap<qint64, QString> titles;
    QMap<qint64, QString> texts;
    QMap<qint64, bool> pinned;
    QMap<qint64, bool> archived;
    QSet<qint64> trashed;
    QSet<QString> createdPrompts;
    QSet<QString> createdCollections;
    QMap<qint64, QString> collectionNames;
    QMap<qint64, QSet<qint64>> members;
};

class OutboxReliabilityTest : public SyncTest {
protected:
    // Split evenly over the batches, 200 / 4 = 50 each; the division is integral, so a count that
    // is not a multiple of the batches would lose its remainder.
    static constexpr int editCount = 200;
    static constexpr int batches = 4;
    static constexpr int maxRounds = 600;

    void seed() {
        for (int i = 0; i < 30; ++i) {
            // Every third prompt starts pinned, so the prompts whose flags are toggled (10 to 19)
            // start from both states: 12, 15 and 18 are pinned, the rest are not.
            const bool pinned = i % 3 == 0;
            const qint64 id = addPrompt(QStringLiteral("Seed %1").arg(i), {{"pinned", pinned}});
            prompts.append(id);
            intended.titles[id] = QStringLiteral("Seed %1").arg(i);
            intended.texts[id] = QStringLiteral("Text of Seed %1").arg(i);
            intended.pinned[id] = pinned;
            intended.archived[id] = false;
        }
        for (int i = 0; i < 5; ++i) {
            const qint64 id = addCollection(QStringLiteral("Folder %1").arg(i));
            collections.append(id);
            intended.collectionNames[id] = QStringLiteral("Folder %1").arg(i);
        }
    }

    // One local edit, queued as the application queues it. Updates, toggles, deletes and
    // memberships each work on their own prompts, as their stamps would otherwise interact.
    void queueEdit(int n) {
        // Both bounds are inclusive: three draws in ten edit content, two toggle a flag, and the
        // other five kinds get one each.
        const int kind = std::uniform_int_distribution<int>(0, 9)(random);
        auto pick = [&](int from, int to) {
            return prompts[std::uniform_int_distribution<int>(from, to)(random)];
        };
        switch (kind) {
        case 0:
        case 1:
        case 2: {
            const qint64 id = pick(0, 9);
            const bool title = n % 2 == 0;
            // The edit's number makes each value different, so a lost or reordered edit shows in
            // the final title or text.
            const QString value = QStringLiteral("Edit %1").arg(n);
            (title ? intended.titles : intended.texts)[id] = value;
            enqueue(WriteOpKind::promptUpdate, id, {{title ? "title" : "prompt", value}},
                    cachedPrompt(id)->contentUpdatedAt());
            break;
        }
        case 3:
        case 4: {
            const qint64 id = pick(10, 19);
            const bool pin = n % 2 == 0;
            auto& flags = pin ? intended.pinned : intended.archived;
            // The queued toggle carries no target value, so the mirror flips its own flag. Prompt
            // 12 starts pinned: one toggle must leave it unpinned, and sending that toggle twice
            // would leave it pinned.
            flags[id] = !flags[id];
            enqueue(pin ? WriteOpKind::promptTogglePin : WriteOpKind::promptToggleArchive, id);
            break;
        }
        case 5: {
            const QString title = QStringLiteral("Created %1").arg(n);
            // The number in the title is unique to this edit, which lets the final check count
            // copies by title.
            intended.createdPrompts.insert(title);
            enqueue(WriteOpKind::promptCreate, std::nullopt, {{"title", title}, {"prompt", "Body"}});
            break;
        }
        case 6: {
            const QString name = QStringLiteral("New folder %1").arg(n);
            intended.createdCollections.insert(name);
            enqueue(WriteOpKind::collectionCreate, std::nullopt, {{"name", name}});
            break;
        }
        case 7: {
            const qint64 id = collections[std::uniform_int_distribution<int>(0, 4)(random)];
            intended.collectionNames[id] = QStringLiteral("Renamed %1").arg(n);
            enqueue(WriteOpKind::collectionUpdate, id, {{"name", intended.collectionNames[id]}});
            break;
        }
        case 8: {
            const qint64 collection = collections[std::uniform_int_distribution<int>(0, 4)(random)];
            const qint64 prompt = pick(25, 29);
            // The mirror, not the store, decides the direction: the first draw of a pair adds it,
            // the next removes it, even if the first is still queued.
            const bool add = !intended.members[collection].contains(prompt);
            if (add)
                intended.members[collection].insert(prompt);
            else
                intended.members[collection].remove(prompt);
            enqueue(add ? WriteOpKind::collectionAddPrompt : WriteOpKind::collectionRemovePrompt, collection,
                    {{"promptId", prompt}});
            break;
        }
        default: {
            const qint64 id = pick(20, 24);
            const bool trash = !intended.trashed.contains(id);
            if (trash)
                intended.trashed.insert(id);
            else
                intended.trashed.remove(id);
            enqueue(trash ? WriteOpKind::promptDelete : WriteOpKind::promptRestore, id);
            break;
        }
        }
    }

    // Drains once per round, each round with a store, client and coordinator opened anew from disk.
    int drainRounds(int rounds) {
        int used = 0;
        // Returning the full allowance can mean that work is still queued; a smaller result means
        // the queue ran empty.
        while (used < rounds && !store->pendingWriteOps().isEmpty()) {
            restart();
            drain();
            ++used;
        }
        return used;
    }

    void expectServiceHoldsIntendedState() {
        for (qint64 id : prompts) {
            SCOPED_TRACE(id);
            const QJsonObject prompt = servicePrompt(id);
            EXPECT_EQ(prompt.value("title").toString(), intended.titles[id]);
            EXPECT_EQ(prompt.value("prompt").toString(), intended.texts[id]);
            EXPECT_EQ(prompt.value("pinned").toBool(), intended.pinned[id]);
            EXPECT_EQ(prompt.value("archived").toBool(), intended.archived[id]);
            EXPECT_EQ(prompt.value("deletedAt").isString(), intended.trashed.contains(id));
        }
        QMap<QString, int> createdPrompts;
        for (const QJsonValue& value : fake.prompts(account.userId))
            ++createdPrompts[value.toObject().value("title").toString()];
        for (const QString& title : intended.createdPrompts)
            EXPECT_EQ(createdPrompts.value(title), 1) << title.toStdString();
        // The total catches extra records whose titles were never intended. Trashed prompts stay
        // in the expected count, since trashing does not take them out of the seeded list.
        EXPECT_EQ(fake.prompts(account.userId).size(), prompts.size() + intended.createdPrompts.size());

        QMap<QString, int> createdCollections;
        for (const QJsonValue& value : fake.collections(account.userId))
            ++createdCollections[value.toObject().value("name").toString()];
        for (const QString& name : intended.createdCollections)
            EXPECT_EQ(createdCollections.value(name), 1) << name.toStdString();
        EXPECT_EQ(fake.collections(account.userId).size(),
                  collections.size() + intended.createdCollections.size());
        for (qint64 id : collections) {
            EXPECT_EQ(serviceCollection(id).value("name").toString(), intended.collectionNames[id]);
            const QList<qint64> members = fake.collectionPromptIds(account.userId, id);
            // Compared as sets, so member order does not matter; a collection no edit touched is
            // expected to be empty.
            EXPECT_EQ(QSet<qint64>(members.cbegin(), members.cend()), intended.members[id]);
        }
    }

    // A fixed seed gives the same engine sequence on every run, so a failing order of edits can be
    // repeated with the same standard library.
    std::mt19937 random{20261212};
    QList<qint64> prompts;
    QList<qint64> collections;
    IntendedState intended;
};

TEST_F(OutboxReliabilityTest, EveryEditReachesTheServiceExactlyOnceThroughRandomFaults) {
    seed();
    pull();
    ASSERT_TRUE(sync->lastError().isNull());

    FakeRandomFaults faults;
    faults.seed = 5;
    faults.errorRate = 0.15;
    faults.dropRate = 0.08;
    faults.delayRate = 0.1;
    faults.maxDelay = std::chrono::milliseconds(15);
    faults.maxFaults = 150;
    // Set only after the seeding and the pull, so the starting state is complete before anything
    // can fail.
    fake.setRandomFaults(faults);

    int rounds = 0;
    // Runs on across batches, so the second starts at 50 and no created title or name is used
    // twice.
    int edit = 0;
    for (int batch = 0; batch < batches; ++batch) {
        for (int i = 0; i < editCount / batches; ++i)
            queueEdit(edit++);
        // A few rounds between batches, so later edits are queued on partly synced records.
        rounds += drainRounds(batch + 1 < batches ? 3 : maxRounds);
    }
    fake.clearFaults();

    // Guards against a run that passes because hardly anything failed.
    EXPECT_GT(fake.faultsInjected(), 20);
    EXPECT_LT(rounds, maxRounds);
    // The drain loop looks at pending operations only, so this goes through all that remain,
    // whatever their status, and reports each as a failure.
    for (const WriteOpPtr& op : store->allWriteOps())
        ADD_FAILURE() << op->kindRaw().toStdString() << " left " << op->statusRaw().toStdString() << ": "
                      << op->lastError().value_or(QString()).toStdString();
    EXPECT_TRUE(sync->conflicts().isEmpty());
    expectServiceHoldsIntendedState();
}

} // namespace
} // namespace cadrel::test
