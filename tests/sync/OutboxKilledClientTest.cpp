#include "tests/support/AnswerLosingProxy.h"
#include "tests/support/WaitUntil.h"
#include "tests/sync/SyncTestFixture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <random>
#include <sstream>
#include <vector>

namespace cadrel::test {
namespace {

using namespace cadrel::core;

struct IntendedPrompt {
    QString title;
    QString text;
    bool favorite = false;
    bool pinned = false;
    bool archived = false;
    bool trashed = false;
};

struct IntendedCollection {
    QString name;
    std::optional<qint64> parent;
    std::optional<qint64> sortOrder;
};

// A collection the user made, as they left it.
struct CreatedCollection {
    std::optional<qint64> parent;
    qint64 provisionalId = 0;
    bool deleted = false;
};

// What the user did, as the service must end up holding it.
struct Intended {
    QMap<qint64, IntendedPrompt> prompts;
    // The prompts the user created, by text (unique to each title), and how many times.
    QMap<QString, int> createdPrompts;
    QMap<QString, QString> createdTitles; // text → title
    QMap<qint64, IntendedCollection> collections;
    QMap<QString, CreatedCollection> createdCollections; // by the name the user left it with
    // Prompts made online by the user, and by the other account, as the account ended: the service
    // may or may not have made them (a sign-out drops what is unconfirmed), never twice.
    QSet<QString> createdAsTheUserLeft;
    QSet<QString> createdAsTheOtherLeft;
};

// What went wrong, counted; all zero when the service holds exactly what the user did.
struct Damage {
    int lostEdits = 0;
    int duplicateCreates = 0;
    int flippedToggles = 0;
    int phantomRows = 0;
    int opsStuck = 0;
    // Changes made on the web that the service no longer holds though no conflict was raised
    // for their record after them.
    int foldedWebChanges = 0;
    // Records the client's store shows otherwise than the service holds them.
    int staleRows = 0;
    // Records of one account found in the other's store or on its service.
    int crossedAccounts = 0;
};

// The client runs as a process of its own (tests/support/chaos-client) that is killed with SIGKILL
// while one of its requests is held at the service, then started again on the same store, until
// it ends on its own with every edit made and nothing owed. Some runs start again at once, while
// the service still holds the killed run's request (it goes on when the service's own time-out
// ends it); the client gives up on slow answers the service still applies; and the service takes
// edits of its own (another device) on the prompts the client edits, so updates meet conflicts,
// which the client settles by keeping its version. Creates come one at a time and in bursts, as an
// import queues them, and repeat what the user created before or what the library held already;
// some are made online, as the editor's Save makes them; after a kill the web renames or trashes the prompt
// the killed run created last. Collections the user makes are renamed, moved or deleted at once (offline) or
// later, while their create may be in flight or waited out. After that the user signs out, again and
// again between edits, while an online create, a collection's members and a share's read-back are
// out, another account signs in and works, and the user signs in again while that account's answers
// are out. The service's clock runs minutes behind the client's, and the client's is set forward
// and back between kills and between edits.
class OutboxKilledClientTest : public SyncTest, public ::testing::WithParamInterface<unsigned> {
protected:
    // The service lets a held request go on after this (its own time-out); the client waits
    // longer before checking a toggle or create it may have sent, and gives up on an answer
    // sooner than the slowest the service gives.
    static constexpr std::chrono::milliseconds serviceTimeout{250};
    static constexpr std::chrono::milliseconds clientWaitsFor{1500};
    static constexpr std::chrono::milliseconds clientGivesUpAfter{400};
    static constexpr std::chrono::milliseconds slowestAnswer{800};

    static constexpr int editCount = 300;
    static constexpr int switchCount = 6;

    // The client's clock runs minutes ahead of the service's, from the service's first stamp on.
    void SetUp() override {
        fake.setClockOffset(-3 * 60'000);
        SyncTest::SetUp();
    }
    // A failed run says what it found in one block at its end and keeps its folder (the script,
    // the client's logs and output, the store), however long the output before it was.
    void TearDown() override {
        // The client's output goes to its log, no longer to the test's: a sanitizer's report of
        // any run, one that was killed after it too, is a failure.
        const QStringList reports = sanitizerReports();
        if (!reports.isEmpty())
            ADD_FAILURE() << "a run of the client met a sanitizer:\n" << reports.join('\n').toStdString();
        if (HasFailure())
            reportFindings();
        SyncTest::TearDown();
    }
    static constexpr int maxRounds = 300;
    // A run is killed at one of its first this many requests (now and then past those its start's
    // pull may take).
    static constexpr int killWindow = 30;

    // What the seed decides for one killed run, drawn with the script before the first run.
    struct KilledRun {
        // Started again while the service still holds the request the last run was killed at.
        bool quick = false;
        // The next run's wall clock, of clockOffsets.
        int clockOffset = 0;
        // Killed as far as its start's pull may reach, at the request `killedAt` picks.
        bool pastThePull = false;
        quint32 killedAt = 0;
        // The held request goes on after the kill; one more often when it is the user's create.
        bool heldGoesOn = false;
        bool heldCreateGoesOn = false;
        // The web edits one of the seeded prompts, of `prompts`.
        bool webEdits = false;
        int webEdited = 0;
        // After a kill: the web renames or trashes the newest created prompt, and another device
        // makes look-alikes (the same title or text, a collection's name and place) of the user's.
        bool webChangesCreated = false;
        bool webTrashesCreated = false;
        bool lookAlikes = false;
        quint32 lookAlikeOf = 0;
        bool sameTitle = false;
        quint32 lookAlikeCollection = 0;
    };

    KilledRun drawKilledRun() {
        KilledRun run;
        run.quick = below(3) == 0;
        run.clockOffset = anyClockOffset();
        run.pastThePull = below(3) == 0;
        run.killedAt = anyPick();
        run.heldGoesOn = below(2) == 0;
        run.heldCreateGoesOn = below(4) != 0;
        run.webEdits = below(2) == 0;
        run.webEdited = below(int(prompts.size()));
        run.webChangesCreated = below(2) == 0;
        run.webTrashesCreated = below(2) == 0;
        run.lookAlikes = below(2) == 0;
        run.lookAlikeOf = anyPick();
        run.sameTitle = below(2) == 0;
        run.lookAlikeCollection = anyPick();
        return run;
    }

    // Everything the seed decides, before the first run: the three scripts (the killed runs see
    // what the user did by the end of the first), each killed run's plan, the moment each run of
    // the sign-outs dies at and the clock of the runs after the killed ones. Says a digest of it.
    struct Scripts {
        QString killed;
        QString switches;
        QString signOuts;
    };
    Scripts drawEverything() {
        Scripts scripts;
        scripts.killed = writeScript();
        intendedByKilledRuns = intended;
        for (int round = 0; round < maxRounds; ++round)
            killedRuns.push_back(drawKilledRun());
        scripts.switches = writeSwitchScript();
        scripts.signOuts = writeSignOutScript();
        for (int run = 0; run < maxRounds; ++run)
            signOutKillsAt.push_back(1 + below(6));
        laterClockOffset = clockOffsets[anyClockOffset()];
        runsStarted = true;
        std::cout << "[ chaos    ] seed " << GetParam() << ": decisions drawn " << decisionDigest()
                  << std::endl;
        return scripts;
    }
    std::string decisionDigest() const { return decisions.result().toHex().left(16).toStdString(); }

    void seed() {
        // Kept versions of prompts the user moved to the trash must land even so.
        fake.setTrashRefusesEdits(true);
        for (int i = 0; i < 20; ++i) {
            IntendedPrompt prompt{QStringLiteral("Seed %1").arg(i), QStringLiteral("Text of Seed %1").arg(i)};
            prompt.pinned = i % 3 == 0;
            const qint64 id = addPrompt(prompt.title, {{"pinned", prompt.pinned}});
            prompts.append(id);
            intended.prompts.insert(id, prompt);
        }
        for (int i = 0; i < 3; ++i)
            parents.append(addCollection(QStringLiteral("Parent %1").arg(i)));
        // Members for the collection loads.
        for (int i = 0; i < prompts.size(); ++i)
            fake.addPromptToCollection(parents[i % parents.size()], prompts[i]);
        for (int i = 0; i < 5; ++i) {
            const QString name = QStringLiteral("Folder %1").arg(i);
            const qint64 id = addCollection(name);
            movable.append(id);
            intended.collections.insert(id, IntendedCollection{name, std::nullopt, std::nullopt});
        }
        // The other account's library.
        otherCollection = fake.addCollection(other.userId, {{"name", "Other folder"}});
        for (int i = 0; i < 3; ++i)
            fake.addPromptToCollection(
                otherCollection,
                fake.addPrompt(other.userId, {{"title", QStringLiteral("Other %1").arg(i)},
                                              {"prompt", QStringLiteral("Other text %1").arg(i)}}));
    }

    // Every draw of a seed comes from one stream, before the first run starts: how many runs the
    // client needs rests on timing, and a draw made as they go would shift every draw after it.
    // What the runs meet then (a kill, a create the web trashes) is picked from what they drew.
    int below(int bound) {
        const int drawn = std::uniform_int_distribution<int>(0, bound - 1)(random);
        decisions.addData(QByteArray::number(bound) + ':' + QByteArray::number(drawn) + ' ');
        lateDraws += runsStarted ? 1 : 0;
        return drawn;
    }
    // A pick among what is only known as the runs go (the prompts on the service, say).
    quint32 anyPick() { return quint32(below(1 << 30)); }
    qint64 prompt(int from, int to) { return prompts[from + below(to - from + 1)]; }
    std::optional<qint64> anyParent() {
        const int pick = below(parents.size() + 1);
        return pick == parents.size() ? std::nullopt : std::optional<qint64>(parents[pick]);
    }
    static QJsonValue json(std::optional<qint64> id) { return id ? QJsonValue(*id) : QJsonValue(); }

    // One user action, recorded in the intended state. Prompts 0-13 take edits, 0-5 favourites,
    // 6-13 pins and archives, 14-19 trash and restore (edited too while out of the trash).
    QJsonObject nextEdit(int n) {
        if (const std::optional<QJsonObject> attack = keepMineOrLoadAttack(n))
            return *attack;
        if (const std::optional<QJsonObject> attack = restoreAttack(n))
            return *attack;
        const int roll = below(100);
        if (roll < 30) {
            const qint64 id = prompt(0, 19);
            IntendedPrompt& target = intended.prompts[id];
            if (target.trashed)
                return nextEdit(n);
            const bool title = n % 2 == 0;
            const QString value = QStringLiteral("Edit %1").arg(n);
            (title ? target.title : target.text) = value;
            return {{"do", title ? "title" : "text"}, {"prompt", id}, {"value", value}};
        }
        if (roll < 35) {
            const qint64 id = prompt(0, 5);
            intended.prompts[id].favorite = !intended.prompts[id].favorite;
            return {{"do", "favorite"}, {"prompt", id}};
        }
        if (roll < 55) {
            const qint64 id = prompt(6, 13);
            const bool pin = roll < 45;
            bool& flag = pin ? intended.prompts[id].pinned : intended.prompts[id].archived;
            flag = !flag;
            // An edit of the prompt right behind the toggle, while the web edits it too.
            if (below(3) == 0) {
                intended.prompts[id].title = QStringLiteral("Toggled and edited %1").arg(n);
                return {{"do", pin ? "pinThenTitle" : "archiveThenTitle"},
                        {"prompt", id},
                        {"value", intended.prompts[id].title}};
            }
            return {{"do", pin ? "pin" : "archive"}, {"prompt", id}};
        }
        if (roll < 67) {
            const qint64 id = prompt(14, 19);
            bool& trashed = intended.prompts[id].trashed;
            trashed = !trashed;
            return {{"do", trashed ? "trash" : "restore"}, {"prompt", id}};
        }
        if (roll < 71) {
            QJsonObject created = createdPrompt(n, 0);
            // Half of them as the editor's Save makes them: online, answers lost as any write's.
            if (below(2) == 0)
                created.insert("do", "createOnline");
            return created;
        }
        if (roll < 75) {
            QJsonArray burst;
            const int size = 4 + below(9);
            for (int k = 0; k < size; ++k)
                burst.append(createdPrompt(n, k));
            return {{"do", "createPrompts"}, {"prompts", burst}};
        }
        if (roll < 83) {
            const QString name = QStringLiteral("New folder %1").arg(n);
            const std::optional<qint64> parent = anyParent();
            QJsonObject edit{{"do", "createCollection"},
                             {"name", name},
                             {"parent", json(parent)},
                             {"provisionalId", n + 1}};
            // Renamed, moved or deleted right away, before any drain takes its create up.
            CreatedCollection created{parent, n + 1, false};
            QString kept = name;
            switch (below(5)) {
            case 0:
                kept = QStringLiteral("Renamed offline %1").arg(n);
                edit.insert("renameTo", kept);
                break;
            case 1:
                created.parent = anyParent();
                edit.insert("moveTo", json(created.parent));
                break;
            case 2:
                created.deleted = true;
                edit.insert("thenDelete", true);
                break;
            default:
                break;
            }
            intended.createdCollections.insert(kept, created);
            return edit;
        }
        const qint64 id = movable[below(movable.size())];
        IntendedCollection& target = intended.collections[id];
        if (roll < 93) {
            target.parent = anyParent();
            target.sortOrder = below(20);
            return {{"do", "move"},
                    {"collection", id},
                    {"parent", json(target.parent)},
                    {"sortOrder", *target.sortOrder}};
        }
        target.name = QStringLiteral("Renamed %1").arg(n);
        return {{"do", "rename"}, {"collection", id}, {"name", target.name}};
    }

    // A title edit with the prompt's move to the trash queued right behind it: a web edit of the
    // prompt meanwhile makes the edit conflict, and the client keeps its version with the trash
    // queued or already sent. And a collection's members loaded while the client owes edits of them.
    std::optional<QJsonObject> keepMineOrLoadAttack(int n) {
        const int roll = below(100);
        if (roll < 4) {
            const qint64 id = prompt(14, 19);
            IntendedPrompt& target = intended.prompts[id];
            if (target.trashed)
                return std::nullopt;
            target.title = QStringLiteral("Kept %1").arg(n);
            target.trashed = true;
            return QJsonObject{{"do", "titleThenTrash"}, {"prompt", id}, {"value", target.title}};
        }
        if (roll < 8)
            return QJsonObject{{"do", "loadCollection"}, {"collection", parents[below(parents.size())]}};
        if (roll < 14 && !intended.createdCollections.isEmpty())
            return changeCreatedCollection(n);
        return std::nullopt;
    }

    // A prompt moved to the trash and out again with a title edit right behind the restore, in one
    // change: the restore's answer may be lost or the run killed while the service holds it, and the
    // edit is the user's own on top of it all the same, never a conflict.
    std::optional<QJsonObject> restoreAttack(int n) {
        if (below(100) >= 6)
            return std::nullopt;
        const qint64 id = prompt(14, 19);
        IntendedPrompt& target = intended.prompts[id];
        if (target.trashed)
            return std::nullopt;
        target.title = QStringLiteral("Back again %1").arg(n);
        return QJsonObject{{"do", "trashRestoreThenTitle"}, {"prompt", id}, {"value", target.title}};
    }

    // After a kill, while a create may be held, dropped or its answer lost: another device makes a
    // prompt with the title of one the user creates (another text) or with its text (another
    // title), and a collection with the name of one the user creates in the same place, with an
    // icon. None of them is the user's, and none may change.
    void otherDeviceMakesLookAlikes(const KilledRun& plan) {
        const Intended& userMade = intendedByKilledRuns;
        if (!plan.lookAlikes || userMade.createdTitles.isEmpty())
            return;
        const QString text =
            userMade.createdTitles.keys().at(plan.lookAlikeOf % userMade.createdTitles.size());
        const QString title = userMade.createdTitles.value(text);
        const int n = ++lookAlikesMade;
        const bool sameTitle = plan.sameTitle;
        const QString theirTitle = sameTitle ? title : QStringLiteral("Look-alike %1").arg(n);
        const QString theirText = sameTitle ? QStringLiteral("Look-alike text %1").arg(n) : text;
        lookAlikePrompts.insert(
            fake.addPrompt(account.userId, {{"title", theirTitle}, {"prompt", theirText}}),
            {theirTitle, theirText});
        if (userMade.createdCollections.isEmpty())
            return;
        const QString name = userMade.createdCollections.keys().at(plan.lookAlikeCollection %
                                                                   userMade.createdCollections.size());
        const std::optional<qint64> parent = userMade.createdCollections.value(name).parent;
        const QJsonObject made{{"name", name}, {"icon", "🗂"}, {"parentId", json(parent)}};
        lookAlikeCollections.insert(fake.addCollection(account.userId, made), made);
    }

    // The user's create the service holds at a kill, when it is one.
    struct HeldCreate {
        bool prompt = false;
        QJsonObject sent;
        int copiesBefore = 0;
        std::optional<qint64> twin;
    };
    std::optional<HeldCreate> heldCreate() const {
        const QList<FakeRequest> requests = fake.requests();
        if (requests.isEmpty())
            return std::nullopt;
        const FakeRequest& held = requests.last();
        if (held.method != "POST" || held.header("Authorization") != "Bearer " + account.token.toUtf8())
            return std::nullopt;
        HeldCreate create;
        create.prompt = held.path == "/api/prompts";
        create.sent = held.json().toObject();
        if (!create.prompt && held.path != "/api/collections")
            return std::nullopt;
        if (create.prompt &&
            !intendedByKilledRuns.createdPrompts.contains(create.sent.value("prompt").toString()))
            return std::nullopt;
        create.copiesBefore = copiesOf(create);
        return create;
    }
    // The service's records carrying what the create sent, other devices' twins left out.
    int copiesOf(const HeldCreate& create) const {
        int copies = 0;
        if (create.prompt) {
            for (const QJsonValue& value : fake.prompts(account.userId)) {
                const QJsonObject record = value.toObject();
                copies += int(!lookAlikePrompts.contains(record.value("id").toInteger()) &&
                              record.value("title") == create.sent.value("title") &&
                              record.value("prompt") == create.sent.value("prompt"));
            }
            return copies;
        }
        for (const QJsonValue& value : fake.collections(account.userId)) {
            const QJsonObject record = value.toObject();
            copies +=
                int(!lookAlikeCollections.contains(record.value("id").toInteger()) &&
                    record.value("name") == create.sent.value("name") &&
                    record.value("parentId").toInteger(0) == create.sent.value("parentId").toInteger(0));
        }
        return copies;
    }

    // While the user's prompt create is held at the service, right before it goes on, another
    // device makes its twin (the same title and text), above every floor the create carries.
    // Nothing tells the two apart, so the client may take neither for the other: the twin stays as
    // it was made, and the user's create may go again (one copy more of it, which the user sees, is
    // allowed per twin). A create that the service then does not apply after all (a fault) leaves
    // the twin alone above the floor, just as the create's own copy would look: that twin is taken
    // back before the client runs again, as no client could tell it.
    // Not for a text the user creates more than once: with two such creates out (the second's send
    // recorded while the first is still with the service), a twin of the first is the same as the
    // second's copy would be, had the second left, which no client can tell either.
    void otherDeviceMakesATwinBefore(HeldCreate& create) {
        if (!create.prompt ||
            intendedByKilledRuns.createdPrompts.value(create.sent.value("prompt").toString()) > 1)
            return;
        QJsonObject made{{"title", create.sent.value("title")}, {"prompt", create.sent.value("prompt")}};
        for (const char* key : {"description", "tags"}) {
            if (create.sent.contains(key))
                made.insert(key, create.sent.value(key));
        }
        create.twin = fake.addPrompt(account.userId, made);
    }
    // Once the held create ended: the prompt twin is kept only if the create made its copy; a
    // collection's twin (another device's collection of the same name, place and icon) is made
    // only then, right after it.
    void keepTwinOf(const HeldCreate& create) {
        // The prompt twin is not among the other device's records yet.
        const bool landed = copiesOf(create) - (create.twin ? 1 : 0) > create.copiesBefore;
        if (create.prompt && create.twin) {
            if (!landed) {
                EXPECT_TRUE(fake.deletePrompt(account.userId, *create.twin, true));
                return;
            }
            const QString text = create.sent.value("prompt").toString();
            lookAlikePrompts.insert(*create.twin, {create.sent.value("title").toString(), text});
            ++promptTwins[text];
            ++twinsMade;
            return;
        }
        if (create.prompt || !landed)
            return;
        const QJsonObject made{{"name", create.sent.value("name")},
                               {"icon", create.sent.value("icon")},
                               {"parentId", create.sent.value("parentId")}};
        lookAlikeCollections.insert(fake.addCollection(account.userId, made), made);
        ++collectionTwins[{create.sent.value("name").toString(), create.sent.value("parentId").toInteger(0)}];
        ++twinsMade;
    }

    // Look-alikes the user's creates took (or changed) are counted as lost: the user's own record is
    // then missing, or another device's record was changed.
    void countLookAlikes(Damage& damage) {
        for (auto it = lookAlikePrompts.cbegin(); it != lookAlikePrompts.cend(); ++it) {
            const QJsonObject service = servicePrompt(it.key());
            tally(damage.lostEdits, it.key(), "look-alike title", service.value("title").toString(),
                  it->first);
            tally(damage.lostEdits, it.key(), "look-alike text", service.value("prompt").toString(),
                  it->second);
            tally(damage.lostEdits, it.key(), "look-alike trashed", service.value("deletedAt").isString(),
                  false);
        }
        for (auto it = lookAlikeCollections.cbegin(); it != lookAlikeCollections.cend(); ++it) {
            const QJsonObject service = serviceCollection(it.key());
            tally(damage.lostEdits, it.key(), "look-alike name", service.value("name").toString(),
                  it->value("name").toString());
            tally(damage.lostEdits, it.key(), "look-alike parent", service.value("parentId").toInteger(0),
                  it->value("parentId").toInteger(0));
            tally(damage.lostEdits, it.key(), "look-alike trashed", service.value("deletedAt").isString(),
                  false);
        }
    }

    // Another device's records the engine said it took for one of the user's creates (its create
    // log names each copy taken).
    void countLookAlikesTaken(Damage& damage) {
        QFile log(createLog());
        if (!log.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray& line : log.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            const qsizetype took = fields.indexOf("took");
            if (took < 0 || took + 2 >= fields.size())
                continue;
            const qint64 id = fields[took + 2].toLongLong();
            const bool prompt = fields[took + 1] == "prompt";
            if (prompt ? lookAlikePrompts.contains(id) : lookAlikeCollections.contains(id)) {
                ++damage.lostEdits;
                ADD_FAILURE() << "another device's " << (prompt ? "prompt " : "collection ") << id
                              << " was taken for the user's: " << line.toStdString();
            }
        }
    }

    // Conflicts the client met for a prompt beyond the web's edits of it: one of them at least was
    // against the user's own change.
    int conflictsAgainstOwnChanges() const {
        int own = 0;
        const QHash<qint64, int> settled = conflictsSettled(true);
        for (auto it = settled.cbegin(); it != settled.cend(); ++it) {
            if (it.value() > webEditsOf.value(it.key())) {
                own += it.value() - webEditsOf.value(it.key());
                concerned.insert(it.key());
                ADD_FAILURE() << "prompt " << it.key() << ": " << it.value() << " conflicts after "
                              << webEditsOf.value(it.key()) << " edits on the web";
            }
        }
        return own;
    }

    int askedAgain() const {
        int again = 0;
        const QHash<qint64, int> all = conflictsSettled();
        const QHash<qint64, int> once = conflictsSettled(true);
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            again += it.value() - once.value(it.key());
        return again;
    }

    // Which of the user's writes a kill came in while the service held it.
    void noteKilledRequest() {
        const QList<FakeRequest> requests = fake.requests();
        if (requests.isEmpty())
            return;
        const FakeRequest& held = requests.last();
        if (held.path.endsWith("/restore"))
            ++restoresKilled;
        else if (held.method == "POST" && (held.path == "/api/prompts" || held.path == "/api/collections"))
            ++createsKilled;
    }

    // A sign-out while the user's online answers are out, another account's sign-in, and the
    // user's sign-in again while that account's answers are out.
    QJsonObject switchAccount(int n) {
        const QString text = QStringLiteral("Made as the user left %1").arg(n);
        const QString otherText = QStringLiteral("Made as the other left %1").arg(n);
        intended.createdAsTheUserLeft.insert(text);
        intended.createdAsTheOtherLeft.insert(otherText);
        return {{"do", "switchAccount"},
                {"title", QStringLiteral("Left %1").arg(n)},
                {"text", text},
                {"collection", parents[below(parents.size())]},
                {"share", prompt(0, 13)},
                {"signOutAfter", below(2) == 0 ? "create" : "readBack"},
                {"otherTitle", QStringLiteral("Other left %1").arg(n)},
                {"otherText", otherText},
                {"otherCollection", otherCollection}};
    }

    // A collection the user made earlier renamed, moved or deleted: its create may still be owed,
    // in flight, or waited out after a kill.
    std::optional<QJsonObject> changeCreatedCollection(int n) {
        const QString name = intended.createdCollections.keys().at(below(intended.createdCollections.size()));
        CreatedCollection created = intended.createdCollections.value(name);
        if (created.deleted)
            return std::nullopt;
        QJsonObject edit{{"do", "changeCreated"}, {"name", name}, {"provisionalId", created.provisionalId}};
        QString kept = name;
        switch (below(3)) {
        case 0:
            kept = QStringLiteral("Renamed later %1").arg(n);
            edit.insert("renameTo", kept);
            break;
        case 1:
            created.parent = anyParent();
            edit.insert("moveTo", json(created.parent));
            break;
        default:
            created.deleted = true;
            edit.insert("thenDelete", true);
            break;
        }
        intended.createdCollections.remove(name);
        intended.createdCollections.insert(kept, created);
        return edit;
    }

    // A new prompt, one the user created before, or one the library held from the start.
    QJsonObject createdPrompt(int n, int k) {
        QString title = QStringLiteral("Created %1.%2").arg(n).arg(k);
        QString text = QStringLiteral("Body %1.%2").arg(n).arg(k);
        const int pick = below(4);
        if (pick == 0 && !intended.createdTitles.isEmpty()) {
            text = intended.createdTitles.keys().at(below(intended.createdTitles.size()));
            title = intended.createdTitles.value(text);
        } else if (pick == 1) {
            const int seed = below(20);
            title = QStringLiteral("Seed %1").arg(seed);
            text = QStringLiteral("Text of Seed %1").arg(seed);
        }
        ++intended.createdPrompts[text];
        intended.createdTitles.insert(text, title);
        return {{"do", "createPrompt"}, {"title", title}, {"text", text}};
    }

    // After a kill the web renames or trashes the newest prompt the client created (the one whose
    // create was in flight, when it got through).
    void changeACreatedPromptOnTheWeb(const KilledRun& plan) {
        if (!plan.webChangesCreated)
            return;
        qint64 newest = 0;
        for (const QJsonValue& value : fake.prompts(account.userId)) {
            const qint64 id = value.toObject().value("id").toInteger();
            if (!intended.prompts.contains(id) && !lookAlikePrompts.contains(id))
                newest = std::max(newest, id);
        }
        // One change each: what a pull makes of a prompt renamed and then trashed elsewhere is
        // not what this attack is about.
        if (newest == 0 || changedOnTheWeb.contains(newest))
            return;
        changedOnTheWeb.insert(newest);
        ++webChangesOfCreated;
        if (plan.webTrashesCreated) {
            fake.deletePrompt(account.userId, newest);
            return;
        }
        fake.updatePrompt(
            account.userId, newest,
            {{"title", servicePrompt(newest).value("title").toString() + " (renamed on the web)"}});
    }

    // The machine's clock set forward or back between two edits, while the edits before may still
    // be owed (offline, held, or behind a kill): they must still reach the service first.
    std::optional<QJsonObject> clockStepBetweenEdits() {
        using namespace std::chrono_literals;
        static constexpr std::chrono::milliseconds steps[] = {-1h, -5min, -1min, 1min, 10min, 1h};
        if (below(5) != 0)
            return std::nullopt;
        ++clockSteps;
        return QJsonObject{{"do", "stepClock"},
                           {"byMs", qint64(steps[below(int(std::size(steps)))].count())}};
    }

    QString writeScript() {
        for (int n = 0; n < editCount; ++n) {
            if (const std::optional<QJsonObject> step = clockStepBetweenEdits())
                script.append(*step);
            QJsonObject edit = nextEdit(n);
            edit.insert("settle", below(3) == 0);
            script.append(edit);
        }
        return saveScript(QStringLiteral("script.json"));
    }

    // The script once more with account switches and edits between them after its end. A run
    // killed while the other account is signed in starts on an emptied store and pulls the
    // library in full, which the kills of the first part would keep cutting short: these run
    // unkilled, with the answers still lost and the service's faults still on.
    QString writeSwitchScript() {
        for (int n = editCount; n < editCount + switchCount * 4; ++n) {
            QJsonObject edit = n % 4 == 0 ? switchAccount(n) : nextEdit(n);
            edit.insert("settle", below(3) == 0);
            script.append(edit);
        }
        return saveScript(QStringLiteral("switch-script.json"));
    }

    // Runs the client until a run ends on its own, as a user starting it again after a failure.
    bool runUnkilled(const QString& path) {
        for (int run = 0; run < 5; ++run) {
            if (finalRun(path))
                return true;
        }
        return false;
    }

    QString saveScript(const QString& name) {
        QSaveFile file(m_temp.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(script).toJson(QJsonDocument::Compact));
        EXPECT_TRUE(file.commit());
        return file.fileName();
    }

    QStringList clientArguments(const QString& script) const {
        return {"--store",
                storePath(),
                "--service",
                answerLoser.baseUrl().toString(),
                "--token",
                account.token,
                "--user",
                QString::number(account.userId),
                "--script",
                script,
                "--service-timeout-ms",
                QString::number(clientWaitsFor.count()),
                "--request-timeout-ms",
                QString::number(clientGivesUpAfter.count()),
                "--wall-offset-ms",
                QString::number(wallOffset.count()),
                "--conflict-log",
                conflictLog(),
                "--other-token",
                other.token,
                "--other-user",
                QString::number(other.userId),
                "--account-log",
                accountLog(),
                "--position-file",
                m_temp.filePath(QStringLiteral("position")),
                "--create-log",
                createLog()};
    }

    QString createLog() const { return m_temp.filePath(QStringLiteral("creates.log")); }

    // Where the script created `text`, and what the client's runs did with each of those creates.
    std::string historyOfCreates(const QString& text) const {
        QStringList lines;
        for (qsizetype step = 0; step < script.size(); ++step) {
            const QJsonObject edit = script.at(step).toObject();
            const QJsonArray burst = edit.value("prompts").toArray();
            for (qsizetype k = 0; k < std::max<qsizetype>(burst.size(), 1); ++k) {
                const QJsonObject created = burst.isEmpty() ? edit : burst.at(k).toObject();
                if (created.value("text").toString() == text)
                    lines.append(QStringLiteral("  step %1: %2%3")
                                     .arg(step)
                                     .arg(edit.value("do").toString(),
                                          burst.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(k)));
            }
        }
        QFile log(createLog());
        if (!log.open(QIODevice::ReadOnly))
            return lines.join('\n').toStdString();
        const QList<QByteArray> all = log.readAll().split('\n');
        const QByteArray quoted = '"' + text.toUtf8() + '"';
        QList<QByteArray> ops;
        for (const QByteArray& line : all) {
            const QList<QByteArray> fields = line.split(' ');
            if (line.endsWith(quoted) && fields.size() > 2 && fields[1] == "create")
                ops.append(fields[2]);
        }
        // The runs that touched them, from the first to the last.
        QList<QByteArray> told;
        qsizetype first = -1;
        for (const QByteArray& line : all) {
            const bool runStart = line.contains(" run starts at step ");
            const bool named = std::any_of(ops.cbegin(), ops.cend(),
                                           [&](const QByteArray& op) { return line.contains(op); });
            // From the start of the run that first names one of them.
            if (named && first < 0)
                first = !told.isEmpty() && told.last().contains(" run starts at step ") ? told.size() - 1
                                                                                        : told.size();
            if (runStart || named)
                told.append(line);
        }
        // Up to the start of the run after the last that names one (where the script went on).
        while (told.size() > 1 && !std::any_of(ops.cbegin(), ops.cend(), [&](const QByteArray& op) {
                   return told[told.size() - 2].contains(op);
               }))
            told.removeLast();
        for (qsizetype i = std::max<qsizetype>(first, 0); i < told.size(); ++i) {
            // A run start only where the next line is not another run's start.
            if (told[i].contains(" run starts at step ") && i + 1 < told.size() &&
                told[i + 1].contains(" run starts at step "))
                continue;
            lines.append(QStringLiteral("  ") + QString::fromUtf8(told[i]));
        }
        return lines.join('\n').toStdString();
    }

    QString accountLog() const { return m_temp.filePath(QStringLiteral("accounts.log")); }

    // Each store the client logged after an account switch holds only records of the account then
    // signed in; neither service holds a prompt made by the other account; and a prompt made as
    // its account ended is on that account's service once at most.
    void countAccounts(Damage& damage) {
        const auto ids = [this](qint64 user, const QString& kind) {
            QSet<qint64> found;
            const QJsonArray records = kind == "prompt" ? fake.prompts(user) : fake.collections(user);
            for (const QJsonValue& value : records)
                found.insert(value.toObject().value("id").toInteger());
            return found;
        };
        QFile log(accountLog());
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : log.readAll().split('\n')) {
                const QList<QByteArray> fields = line.split(' ');
                if (fields.size() != 3)
                    continue;
                ++accountSwitchRecords;
                const qint64 user = fields[0].toLongLong();
                const qint64 id = fields[2].toLongLong();
                if (!ids(user, QString::fromLatin1(fields[1])).contains(id)) {
                    ++damage.crossedAccounts;
                    ADD_FAILURE() << fields[1].toStdString() << " " << id << " is in the store of user "
                                  << user << ", whose service does not hold it";
                }
            }
        }
        const auto tally = [&](qint64 user, const QSet<QString>& own, const QSet<QString>& theirs) {
            QMap<QString, int> copies;
            for (const QJsonValue& value : fake.prompts(user))
                ++copies[value.toObject().value("prompt").toString()];
            for (const QString& text : own) {
                madeAsAccountsLeft += copies.value(text);
                if (copies.value(text) > 1) {
                    damage.duplicateCreates += copies.value(text) - 1;
                    ADD_FAILURE() << "\"" << text.toStdString() << "\" is on the service "
                                  << copies.value(text) << " times";
                }
            }
            for (const QString& text : theirs) {
                if (copies.value(text) > 0) {
                    ++damage.crossedAccounts;
                    ADD_FAILURE() << "\"" << text.toStdString() << "\" was made for user " << user;
                }
            }
        };
        tally(account.userId, intended.createdAsTheUserLeft, intended.createdAsTheOtherLeft);
        tally(other.userId, intended.createdAsTheOtherLeft, intended.createdAsTheUserLeft);
    }

    QString conflictLog() const { return m_temp.filePath(QStringLiteral("conflicts.log")); }

    // How many conflicts the client settled for each prompt so far. The client logs a conflict by
    // its prompt and its first refused operation, and logs it again when a kill came before its
    // choice was stored: a conflict counts once. A conflict met while the service's record could
    // not be read is settled on the stamp the edit was sent on, so the kept version meets the same
    // change again and the user is asked once more: `askedAgainOnce` counts that as one.
    QHash<qint64, int> conflictsSettled(bool askedAgainOnce = false) const {
        QHash<qint64, int> settled;
        QSet<QByteArray> seen;
        QSet<qint64> unread;
        QFile log(conflictLog());
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : log.readAll().split('\n')) {
                if (line.isEmpty() || seen.contains(line))
                    continue;
                seen.insert(line);
                const QList<QByteArray> fields = line.split(' ');
                const qint64 id = fields.first().toLongLong();
                const bool askedAgain = askedAgainOnce && unread.contains(id);
                if (fields.size() > 2 && fields.at(2) == "unread")
                    unread.insert(id);
                else
                    unread.remove(id);
                if (!askedAgain)
                    ++settled[id];
            }
        }
        return settled;
    }

    // Between kills the machine's clock is set forward or back, or runs minutes ahead of the
    // service's: nothing the engine decides may rest on it.
    static constexpr std::chrono::milliseconds clockOffsets[] = {
        std::chrono::hours(-1),  std::chrono::minutes(-5), std::chrono::minutes(0),
        std::chrono::minutes(3), std::chrono::minutes(10), std::chrono::hours(1)};
    int anyClockOffset() { return below(int(std::size(clockOffsets))); }

    // Another device edits a prompt the client edits too (its description, which the client never
    // changes), moving its stamp: the client's queued updates of it meet a conflict. The service
    // refuses edits of a prompt in its trash.
    void editOnTheWeb(const KilledRun& plan) {
        if (!plan.webEdits)
            return;
        const qint64 id = prompts[plan.webEdited];
        const QString value = QStringLiteral("Web edit %1").arg(++webEdits);
        if (fake.updatePrompt(account.userId, id, {{"description", value}})) {
            lastWebEdit.insert(id, {value, conflictsSettled().value(id)});
            ++webEditsOf[id];
        }
    }

    // Each prompt's last web edit is still on the service, or the client met a conflict for the
    // prompt after it (and kept its version, as the user chose).
    void countWebChanges(Damage& damage) {
        const QHash<qint64, int> settled = conflictsSettled();
        for (auto it = lastWebEdit.cbegin(); it != lastWebEdit.cend(); ++it) {
            const QString held = servicePrompt(it.key()).value("description").toString();
            if (held == it->first || settled.value(it.key()) > it->second)
                continue;
            ++damage.foldedWebChanges;
            concerned.insert(it.key());
            ADD_FAILURE() << "record " << it.key() << ": the web's \"" << it->first.toStdString()
                          << "\" was replaced by \"" << held.toStdString() << "\" without a conflict";
        }
    }

    // Starts the client again and again, killing each run while one of its requests (a random one
    // of the first killWindow, or of those its pull may take and killWindow more) is held at the
    // service; the held request then goes on or is dropped.
    // True once a run ends on its own.
    bool runUntilDone(const QString& script) {
        bool heldByLastRun = false;
        std::optional<HeldCreate> held;
        for (rounds = 1; rounds <= maxRounds; ++rounds) {
            QProcess client;
            startClient(client, clientArguments(script), "killed mid-request");
            if (!client.waitForStarted(30000)) {
                ADD_FAILURE() << "the client did not start";
                return false;
            }
            // A quick restart: the killed run's request is still with the service, which lets it
            // go on within its time-out; only then can another request be held.
            if (heldByLastRun && !waitUntil([&] { return !fake.isHoldingRequest(); }, 60000)) {
                ADD_FAILURE() << "the service never let the held request go";
                return false;
            }
            const KilledRun& plan = killedRuns[rounds - 1];
            const bool quick = plan.quick;
            wallOffset = clockOffsets[plan.clockOffset];
            fake.setHoldLimit(quick ? std::optional(serviceTimeout) : std::nullopt);
            // A pull into an emptied store (the first start, or one after a switch) reads every
            // prompt of the library one by one, and one that is cut off lands nothing: were every
            // run killed sooner than that, no slow start would ever get past its pull. One run in
            // three may go that far.
            const int pullReach =
                int(fake.prompts(account.userId).size() + fake.prompts(other.userId).size());
            fake.holdRequest(
                1 + int(plan.killedAt % quint32(plan.pastThePull ? killWindow + pullReach : killWindow)));
            editOnTheWeb(plan);
            if (!waitUntil([&] { return fake.isHoldingRequest() || client.state() == QProcess::NotRunning; },
                           60000)) {
                ADD_FAILURE() << "the client neither sent a request nor ended";
                return false;
            }
            const bool killed = fake.isHoldingRequest();
            heldByLastRun = killed && quick;
            if (killed) {
                noteKilledRequest();
                client.kill();
                client.waitForFinished(30000);
                ++kills;
                if (quick) {
                    ++quickRestarts;
                    continue;
                }
                held = heldCreate();
                // A held create goes on more often, so that another device makes twins of some.
                const bool proceed = plan.heldGoesOn || (held && plan.heldCreateGoesOn);
                heldApplied += proceed ? 1 : 0;
                if (!proceed)
                    held.reset();
                if (held)
                    otherDeviceMakesATwinBefore(*held);
                fake.releaseHeldRequest(proceed);
            }
            fake.holdRequest(0);
            // What the dead client left under way at the service ends before the next run starts.
            EXPECT_TRUE(waitUntil([&] { return fake.requestsInProgress() == 0; }, 30000));
            if (killed) {
                if (held)
                    keepTwinOf(*std::exchange(held, std::nullopt));
                changeACreatedPromptOnTheWeb(plan);
                otherDeviceMakesLookAlikes(plan);
                continue;
            }
            if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) {
                ADD_FAILURE() << "the client ended " << howItEnded(client) << " (its output: "
                              << clientOutput().toStdString() << ")";
                return false;
            }
            return true;
        }
        ADD_FAILURE() << "the client did not finish in " << maxRounds << " runs";
        return false;
    }

    // One more run once the service takes no more edits of its own: it pulls the last of them.
    bool finalRun(const QString& script) {
        QProcess client;
        startClient(client, clientArguments(script), "unkilled");
        if (client.waitForFinished(120000) && client.exitStatus() == QProcess::NormalExit &&
            client.exitCode() == 0)
            return true;
        std::cout << "[ chaos    ] seed " << GetParam() << ": an unkilled run ended " << howItEnded(client)
                  << std::endl;
        return false;
    }

    // Adds one to `count` when the service's value differs from the intended one, and says which.
    template <typename T>
    void tally(int& count, qint64 id, const char* field, const T& service, const T& want) {
        if (service == want)
            return;
        ++count;
        concerned.insert(id);
        ADD_FAILURE() << "record " << id << ": " << field << " is " << ::testing::PrintToString(service)
                      << ", the user made it " << ::testing::PrintToString(want);
    }

    void countPrompts(Damage& damage) {
        for (auto it = intended.prompts.cbegin(); it != intended.prompts.cend(); ++it) {
            const QJsonObject service = servicePrompt(it.key());
            const IntendedPrompt& want = it.value();
            tally(damage.lostEdits, it.key(), "title", service.value("title").toString(), want.title);
            tally(damage.lostEdits, it.key(), "text", service.value("prompt").toString(), want.text);
            tally(damage.lostEdits, it.key(), "favorite", service.value("favorite").toBool(), want.favorite);
            tally(damage.lostEdits, it.key(), "trashed", service.value("deletedAt").isString(), want.trashed);
            tally(damage.flippedToggles, it.key(), "pinned", service.value("pinned").toBool(), want.pinned);
            tally(damage.flippedToggles, it.key(), "archived", service.value("archived").toBool(),
                  want.archived);
        }
        // By text: the web renames some of them. The trash counts too.
        QMap<QString, int> made;
        for (const QJsonValue& value : fake.prompts(account.userId)) {
            const QJsonObject record = value.toObject();
            if (!intended.prompts.contains(record.value("id").toInteger()) &&
                !lookAlikePrompts.contains(record.value("id").toInteger()) &&
                !intended.createdAsTheUserLeft.contains(record.value("prompt").toString()))
                ++made[record.value("prompt").toString()];
        }
        for (auto it = intended.createdPrompts.cbegin(); it != intended.createdPrompts.cend(); ++it) {
            int copies = made.take(it.key());
            // The user's create sent again beside a twin another device made as it left.
            const int besideTwins = std::min(std::max(copies - it.value(), 0), promptTwins.value(it.key()));
            sentAgainBesideTwins += besideTwins;
            copies -= besideTwins;
            if (copies != it.value()) {
                QStringList found;
                for (const QJsonValue& value : fake.prompts(account.userId)) {
                    const QJsonObject record = value.toObject();
                    if (record.value("prompt").toString() == it.key())
                        found.append(QStringLiteral("%1 made %2%3")
                                         .arg(record.value("id").toInteger())
                                         .arg(record.value("createdAt").toString(),
                                              record.value("deletedAt").isString() ? " (trashed)" : ""));
                }
                ADD_FAILURE() << "\"" << it.key().toStdString() << "\" is on the service " << copies
                              << " times, the user created it " << it.value()
                              << " times: " << found.join(", ").toStdString() << "\n"
                              << historyOfCreates(it.key());
            }
            damage.lostEdits += std::max(it.value() - copies, 0);
            damage.duplicateCreates += std::max(copies - it.value(), 0);
        }
        for (const int copies : made) // records nobody asked for
            damage.duplicateCreates += copies;
    }

    void countCollections(Damage& damage) {
        QMap<QString, int> made;
        QMap<QPair<QString, qint64>, int> besideCollectionTwins = collectionTwins;
        for (const QJsonValue& value : fake.collections(account.userId)) {
            const QJsonObject record = value.toObject();
            const qint64 id = record.value("id").toInteger();
            const qint64 parent = record.value("parentId").toInteger(0); // 0: at the top level
            if (const auto want = intended.collections.constFind(id); want != intended.collections.cend()) {
                tally(damage.lostEdits, id, "name", record.value("name").toString(), want->name);
                tally(damage.lostEdits, id, "parent", parent, want->parent.value_or(0));
                if (want->sortOrder)
                    tally(damage.lostEdits, id, "sortOrder", record.value("sortOrder").toInteger(),
                          *want->sortOrder);
            } else if (!parents.contains(id) && !lookAlikeCollections.contains(id)) {
                const QString name = record.value("name").toString();
                const auto created = intended.createdCollections.constFind(name);
                const bool asMade = created != intended.createdCollections.cend() &&
                                    created->parent.value_or(0) == parent &&
                                    created->deleted == record.value("deletedAt").isString();
                // The user's first copy, left as made when its create went again beside a twin and
                // the user changed the one made then.
                const QPair<QString, qint64> asTwin{name, parent};
                if (!asMade && !record.value("deletedAt").isString() &&
                    besideCollectionTwins.value(asTwin) > 0) {
                    --besideCollectionTwins[asTwin];
                    ++sentAgainBesideTwins;
                    continue;
                }
                if (!asMade)
                    ADD_FAILURE() << "collection " << id << " \"" << name.toStdString() << "\" under "
                                  << parent << (record.value("deletedAt").isString() ? " (trashed)" : "")
                                  << " is not as the user left it";
                ++made[asMade ? name : QStringLiteral("\n") + name];
            }
        }
        for (auto it = intended.createdCollections.cbegin(); it != intended.createdCollections.cend(); ++it) {
            int copies = made.take(it.key());
            // The user's first copy beside a twin, left as the user left the one made again.
            const QPair<QString, qint64> asTwin{it.key(), it->parent.value_or(0)};
            const int besideTwins = std::min(std::max(copies - 1, 0), besideCollectionTwins.value(asTwin));
            besideCollectionTwins[asTwin] -= besideTwins;
            sentAgainBesideTwins += besideTwins;
            copies -= besideTwins;
            // One deleted before its create left was never made.
            if (copies == 0 && !it->deleted) {
                ++damage.lostEdits;
                ADD_FAILURE() << "collection \"" << it.key().toStdString() << "\" is not on the service";
            }
            damage.duplicateCreates += std::max(copies - 1, 0);
        }
        for (const int copies : made)
            damage.duplicateCreates += copies;
    }

    // Rows of the store the service does not know: provisional collections and leftovers.
    void countStore(Damage& damage) {
        QSet<qint64> servicePrompts;
        for (const QJsonValue& value : fake.prompts(account.userId)) {
            const QJsonObject record = value.toObject();
            const qint64 id = record.value("id").toInteger();
            servicePrompts.insert(id);
            if (intended.prompts.contains(id))
                continue;
            // A created prompt shows as the service holds it (renamed or trashed on the web).
            const CachedPromptPtr cached = store->prompt(id);
            const QString shown = cached ? cached->title() + (cached->deletedAt() ? " (trashed)" : "")
                                         : QStringLiteral("nothing");
            const QString held =
                record.value("title").toString() + (record.value("deletedAt").isString() ? " (trashed)" : "");
            tally(damage.staleRows, id, "created prompt shown as", shown, held);
        }
        QSet<qint64> serviceCollections;
        for (const QJsonValue& value : fake.collections(account.userId))
            serviceCollections.insert(value.toObject().value("id").toInteger());
        for (const CachedPromptPtr& cached : store->allPrompts(true))
            damage.phantomRows += int(!servicePrompts.contains(cached->id()));
        for (const CachedCollectionPtr& cached : store->allCollections(true))
            damage.phantomRows += int(!serviceCollections.contains(cached->id()));
        for (const qint64 id : intended.prompts.keys()) {
            const CachedPromptPtr cached = store->prompt(id);
            const QJsonObject service = servicePrompt(id);
            const bool same =
                cached && cached->title() == service.value("title").toString() &&
                cached->promptDescription().value_or(QString()) == service.value("description").toString() &&
                cached->promptText() == service.value("prompt").toString() &&
                cached->favorite() == service.value("favorite").toBool() &&
                cached->pinned() == service.value("pinned").toBool() &&
                cached->archived() == service.value("archived").toBool() &&
                cached->deletedAt().has_value() == service.value("deletedAt").isString();
            tally(damage.staleRows, id, "shown as the service has it", same, true);
        }
        for (const qint64 id : intended.collections.keys()) {
            const CachedCollectionPtr cached = store->collection(id);
            const QJsonObject service = serviceCollection(id);
            const bool same = cached && cached->name() == service.value("name").toString() &&
                              cached->parentId().value_or(0) == service.value("parentId").toInteger(0);
            tally(damage.staleRows, id, "shown as the service has it", same, true);
        }
        for (const WriteOpPtr& op : store->allWriteOps()) {
            ++damage.opsStuck;
            concerned.insert(op->targetId().value_or(0));
            ADD_FAILURE() << op->kindRaw().toStdString() << " of record " << op->targetId().value_or(0)
                          << " left " << op->statusRaw().toStdString() << ": "
                          << op->lastError().value_or(QString()).toStdString() << "; payload "
                          << op->payloadJSON().toStdString();
        }
    }

    // ---- sign-outs killed ----
    // Edits once more, with the user's sign-out (and sign-in again) between them; the token is kept
    // across runs as in a keyring, beside the sign-out's record of its owed removal. Runs kill
    // themselves at a random moment of their first sign-out, from its first: whichever it was,
    // the next start must be signed out, with no token left kept.
    static constexpr int signOutCount = 5;

    QString writeSignOutScript() {
        const int first = editCount + switchCount * 4;
        for (int n = first; n < first + signOutCount * 3; ++n) {
            QJsonObject edit = n % 3 == 0 ? QJsonObject{{"do", "signOut"}} : nextEdit(n);
            edit.insert("settle", below(3) == 0);
            script.append(edit);
        }
        return saveScript(QStringLiteral("sign-out-script.json"));
    }

    QString sessionLog() const { return m_temp.filePath(QStringLiteral("sessions.log")); }

    // Runs the client until a run ends on its own; each run dies in its first sign-out, at one of
    // its moments (the first: its emptying owed, the token not dropped yet, which the first run
    // always dies at; the last: once it is signed out, before signing in again). A run killed once
    // the store was emptied goes on after that sign-out, one killed before makes it again. Every
    // other run signs out while another connection holds the library's write lock, which leaves
    // the emptying owed to the next start. Two runs in three are sent SIGTERM instead, which they
    // answer as the application's Quit does once that sign-out is through.
    bool runWithSignOutsKilled(const QString& script) {
        EXPECT_TRUE(QDir(m_temp.folder()).mkpath(QStringLiteral("keyring")));
        for (int run = 0; run < maxRounds; ++run) {
            QProcess client;
            const int killAt = run == 0 ? 1 : signOutKillsAt[run];
            QStringList arguments = clientArguments(script)
                                    << "--keyring" << m_temp.filePath(QStringLiteral("keyring"))
                                    << "--session-log" << sessionLog() << "--kill-in-sign-out"
                                    << QString::number(killAt);
            if (run % 2 == 1)
                arguments << "--hold-in-sign-out";
            if (run % 3 != 0)
                arguments << "--signal-in-sign-out";
            startClient(client, arguments, "killed in a sign-out");
            if (!client.waitForFinished(120000)) {
                ADD_FAILURE() << "the client did not end";
                return false;
            }
            if (client.exitStatus() == QProcess::CrashExit) {
                ++signOutKills;
                killsBeforeTokenDropped += killAt == 1 ? 1 : 0;
                continue;
            }
            if (client.exitCode() == quitOnSignal) {
                ++signOutSignals;
                continue;
            }
            EXPECT_EQ(client.exitCode(), 0) << "the client ended " << howItEnded(client);
            return client.exitCode() == 0;
        }
        ADD_FAILURE() << "the client did not finish in " << maxRounds << " runs";
        return false;
    }

    // Starts that came after a run died in a sign-out: signed in again, or signed out with the
    // signed-out token still kept.
    int startsNotSignedOut() {
        QFile log(sessionLog());
        EXPECT_TRUE(log.open(QIODevice::ReadOnly));
        int wrong = 0;
        bool signingOut = false;
        for (const QByteArray& line : log.readAll().split('\n')) {
            const QByteArray what = line.mid(line.indexOf(' ') + 1);
            if (what == "signing out") {
                signingOut = true;
            } else if (what == "signed in again") {
                signingOut = false;
            } else if (what.startsWith("start ")) {
                if (signingOut && what != "start signed-out keyring-empty") {
                    ++wrong;
                    ADD_FAILURE() << "after a run killed in its sign-out: " << what.toStdString();
                }
                signingOut = false;
            }
        }
        return wrong;
    }

    // The starts that found an emptying of the library owed: how many, the titles their library
    // files still held once the start was through, and those that left it owed.
    struct OwedWipes {
        int starts = 0;
        int titlesLeft = 0;
        int stillOwed = 0;
    };
    OwedWipes owedWipes() {
        QFile log(sessionLog());
        EXPECT_TRUE(log.open(QIODevice::ReadOnly));
        OwedWipes wipes;
        const QByteArray said = "wipe-owed at start: titles left ";
        for (const QByteArray& line : log.readAll().split('\n')) {
            const qsizetype at = line.indexOf(said);
            if (at < 0)
                continue;
            ++wipes.starts;
            const int left = line.mid(at + said.size()).split(' ').value(0).toInt();
            wipes.titlesLeft += left;
            wipes.stillOwed += line.endsWith(", still owed") ? 1 : 0;
            if (left > 0 || line.endsWith(", still owed"))
                ADD_FAILURE() << "a start did not finish the owed emptying: " << line.toStdString();
        }
        return wipes;
    }

    int signOutKills = 0;
    // Of them, those between the emptying's record and the token's drop.
    int killsBeforeTokenDropped = 0;
    int signOutSignals = 0;
    // The client's exit status when a signal made it quit.
    static constexpr int quitOnSignal = 7;

    // ---- what a failed run found ----
    Damage damage;
    // The records a count above names (0: a create that had no record yet).
    mutable QSet<qint64> concerned;

    QString clientLog() const { return m_temp.filePath(QStringLiteral("client.log")); }

    // Each run's output goes to the client's log, after a line saying which run it is: a run's
    // messages stay with the run, and a failure's report is not lost among them.
    void startClient(QProcess& client, const QStringList& arguments, const char* kind) {
        QFile log(clientLog());
        if (log.open(QIODevice::Append))
            log.write(QByteArrayLiteral("---- run ") + QByteArray::number(++clientStarts) + " (" + kind +
                      "), " + QByteArray::number(kills) + " killed mid-request and " +
                      QByteArray::number(signOutKills) + " in a sign-out so far\n");
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.setStandardOutputFile(clientLog(), QIODevice::Append);
        client.start(QStringLiteral(CADREL_CHAOS_CLIENT), arguments);
    }
    int clientStarts = 0;

    // The client's exit, in words.
    static std::string howItEnded(const QProcess& client) {
        if (client.state() != QProcess::NotRunning)
            return "not at all (still running)";
        if (client.exitStatus() == QProcess::CrashExit)
            return "by a crash or a kill";
        static const char* const meanings[] = {"done", "", "on bad input", "with no pull", "missing a record",
                                               "with its outbox stuck", "as a store failed or a save was given up",
                                               "quitting on a signal"};
        const int code = client.exitCode();
        const char* meaning = code >= 0 && code < int(std::size(meanings)) ? meanings[code] : "";
        return "with status " + std::to_string(code) + (*meaning ? std::string(" (") + meaning + ")" : "");
    }

    QStringList sanitizerReports() const {
        QStringList lines;
        QFile log(clientLog());
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : log.readAll().split('\n')) {
                if (line.contains("Sanitizer") || line.contains("runtime error:"))
                    lines.append(QString::fromUtf8(line));
            }
        }
        return lines.mid(0, 20);
    }

    // The last lines of the client's output.
    QString clientOutput(int lines = 12) const {
        QFile log(clientLog());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> all = log.readAll().trimmed().split('\n');
        return QString::fromUtf8(all.mid(std::max<qsizetype>(all.size() - lines, 0)).join("\n"));
    }

    // The script's steps that name the record (by id, the last few), and the engine's lines about
    // it from the create log (its sends and what their answers made).
    QStringList historyOf(qint64 id) const {
        QStringList steps;
        for (qsizetype step = 0; step < script.size(); ++step) {
            const QJsonObject edit = script.at(step).toObject();
            for (const char* key : {"prompt", "collection", "share"}) {
                if (edit.value(key).toInteger(-1) == id) {
                    steps.append(QStringLiteral("    step %1: %2")
                                     .arg(step)
                                     .arg(QString::fromUtf8(QJsonDocument(edit).toJson(QJsonDocument::Compact))));
                    break;
                }
            }
        }
        QStringList sends;
        QFile log(createLog());
        if (log.open(QIODevice::ReadOnly)) {
            const QByteArray number = QByteArray::number(id);
            for (const QByteArray& line : log.readAll().split('\n')) {
                const QList<QByteArray> fields = line.split(' ');
                // The first field is the run's process id.
                if (std::find(fields.cbegin() + std::min<qsizetype>(fields.size(), 1), fields.cend(), number) !=
                    fields.cend())
                    sends.append(QStringLiteral("    engine: ") + QString::fromUtf8(line));
            }
        }
        constexpr qsizetype kept = 10;
        QStringList lines;
        if (steps.size() > kept)
            lines.append(QStringLiteral("    (%1 earlier steps)").arg(steps.size() - kept));
        lines += steps.mid(std::max<qsizetype>(steps.size() - kept, 0));
        if (sends.size() > kept * 2)
            lines.append(QStringLiteral("    (%1 earlier engine lines)").arg(sends.size() - kept * 2));
        lines += sends.mid(std::max<qsizetype>(sends.size() - kept * 2, 0));
        return lines;
    }

    // Says in one block what the run found: the counts, every failure, the records concerned with
    // their edits and sends, sanitizer reports of any run, and where the run's files are kept.
    void reportFindings() {
        m_temp.keep();
        std::ostringstream out;
        out << "seed " << GetParam() << " (decisions drawn " << decisionDigest() << ") failed after "
            << rounds << " runs (" << kills << " killed mid-request, " << signOutKills << " in a sign-out; "
            << clientStarts
            << " started in all): lost edits (the service holds another value than the user's last: lost, or sent out of order) "
            << damage.lostEdits << ", duplicate creates "
            << damage.duplicateCreates << ", flipped toggles " << damage.flippedToggles << ", phantom rows "
            << damage.phantomRows << ", ops stuck " << damage.opsStuck << ", web changes folded in "
            << damage.foldedWebChanges << ", stale rows " << damage.staleRows << ", crossed accounts "
            << damage.crossedAccounts << "\n";
        const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        for (int i = 0; i < result->total_part_count(); ++i) {
            const ::testing::TestPartResult& part = result->GetTestPartResult(i);
            if (!part.failed())
                continue;
            // A long history (a create's) is cut: the whole is printed where it failed.
            const QList<QByteArray> lines = QByteArray(part.message()).split('\n');
            out << "  at line " << part.line_number() << ": " << lines.mid(0, 40).join("\n    ").toStdString()
                << (lines.size() > 40 ? "\n    (and " + std::to_string(lines.size() - 40) + " lines more)" : "")
                << "\n";
        }
        QList<qint64> records = concerned.values();
        std::sort(records.begin(), records.end());
        for (const qint64 id : records) {
            out << "  record " << id << ":\n";
            for (const QString& line : historyOf(id))
                out << line.toStdString() << "\n";
        }
        out << "  the client's last lines (each run's whole output is in client.log):\n"
            << clientOutput().toStdString() << "\n";
        out << "  again: " << QCoreApplication::applicationFilePath().toStdString() << " --gtest_filter='"
            << ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() << "."
            << ::testing::UnitTest::GetInstance()->current_test_info()->name() << "'\n";
        out << "  kept in " << m_temp.folder().toStdString()
            << ": script.json, switch-script.json, sign-out-script.json, client.log (each run's output), "
               "creates.log (the engine's sends), conflicts.log, accounts.log, sessions.log, Cadrel.store";
        QFile kept(m_temp.filePath(QStringLiteral("findings.txt")));
        if (kept.open(QIODevice::WriteOnly))
            kept.write(QByteArray::fromStdString(out.str()) + '\n');
        std::cout << "[ chaos    ] " << out.str() << std::endl;
    }

    std::mt19937 random{GetParam()};
    QCryptographicHash decisions{QCryptographicHash::Sha256};
    bool runsStarted = false;
    int lateDraws = 0;
    std::vector<KilledRun> killedRuns;
    std::vector<int> signOutKillsAt;
    std::chrono::milliseconds laterClockOffset{0};
    // What the user did by the end of the killed runs' script.
    Intended intendedByKilledRuns;
    // The client reaches the service through it; it loses answers to writes the service applied.
    AnswerLosingProxy answerLoser{fake.port()};
    const FakeService::Account other = fake.addSignedInUser(QStringLiteral("other"));
    qint64 otherCollection = 0;
    int accountSwitchRecords = 0;
    int madeAsAccountsLeft = 0;
    QList<qint64> prompts;
    QList<qint64> parents;
    QList<qint64> movable;
    Intended intended;
    QJsonArray script;
    int rounds = 0;
    int kills = 0;
    int heldApplied = 0;
    int quickRestarts = 0;
    int webEdits = 0;
    int webChangesOfCreated = 0;
    QSet<qint64> changedOnTheWeb;
    std::chrono::milliseconds wallOffset{0};
    int clockSteps = 0;
    // Per prompt: the web's last description and the conflicts the client had settled for it then.
    QHash<qint64, std::pair<QString, int>> lastWebEdit;
    QHash<qint64, int> webEditsOf;
    // Another device's records that look like the user's creates, as it made them.
    QMap<qint64, std::pair<QString, QString>> lookAlikePrompts;
    QMap<qint64, QJsonObject> lookAlikeCollections;
    int lookAlikesMade = 0;
    // Twins another device made of the user's held creates: by text, and by name and place.
    QMap<QString, int> promptTwins;
    QMap<QPair<QString, qint64>, int> collectionTwins;
    int twinsMade = 0;
    int sentAgainBesideTwins = 0;
    int restoresKilled = 0;
    int createsKilled = 0;
};

TEST_P(OutboxKilledClientTest, ServiceHoldsWhatTheUserDidThroughKillsMidRequest) {
    seed();
    const Scripts scripts = drawEverything();
    // The client processes own the store file from here on.
    sync.reset();
    api.reset();
    store.reset();

    FakeRandomFaults faults;
    faults.seed = GetParam();
    faults.errorRate = 0.1;
    faults.dropRate = 0.05;
    faults.delayRate = 0.1;
    faults.maxDelay = slowestAnswer;
    faults.maxFaults = 250;
    fake.setRandomFaults(faults);
    answerLoser.loseWriteAnswersAtRandom(0.03, GetParam(), 20);

    const bool finished = runUntilDone(scripts.killed);
    const QString& switches = scripts.switches;
    fake.holdRequest(0);
    wallOffset = laterClockOffset;
    EXPECT_TRUE(runUnkilled(switches));
    EXPECT_TRUE(runWithSignOutsKilled(scripts.signOuts));
    answerLoser.stopLosing();
    const int faultsInjected = fake.faultsInjected();
    const FakeFaultCounts faultKinds = fake.faultCounts();
    fake.clearFaults();
    fake.setHoldLimit(std::nullopt);
    EXPECT_TRUE(finalRun(switches));
    restart();

    countPrompts(damage);
    countCollections(damage);
    countStore(damage);
    countWebChanges(damage);
    countAccounts(damage);
    countLookAlikes(damage);
    countLookAlikesTaken(damage);
    const int ownConflicts = conflictsAgainstOwnChanges();
    std::cout << "[ chaos    ] seed " << GetParam() << ": " << lookAlikePrompts.size() << " prompts and "
              << lookAlikeCollections.size() << " collections made by another device like the user's, "
              << createsKilled << " kills while a create was held, " << restoresKilled
              << " while a restore was held; " << ownConflicts << " conflicts against the user's own change, "
              << askedAgain() << " asked again after the service's record went unread; " << twinsMade
              << " twins of a held create made by another device, " << sentAgainBesideTwins
              << " creates sent again beside one" << std::endl;
    std::cout << "[ chaos    ] seed " << GetParam() << ": " << rounds << " runs, " << kills
              << " killed mid-request (" << quickRestarts
              << " started again while the service held the request, " << heldApplied
              << " of the others applied after the kill), " << webEdits << " edits on the web, "
              << webChangesOfCreated << " created prompts renamed or trashed on the web, "
              << fake.requestCount() << " requests, " << faultsInjected << " faults injected ("
              << faultKinds.errors << " 5xx answers, " << faultKinds.drops << " dropped connections, "
              << faultKinds.delays << " delays); lost edits " << damage.lostEdits << ", duplicate creates "
              << damage.duplicateCreates << ", flipped toggles " << damage.flippedToggles << ", phantom rows "
              << damage.phantomRows << ", ops stuck " << damage.opsStuck << ", web changes folded in "
              << damage.foldedWebChanges << "; stale rows in the client's store " << damage.staleRows
              << "; records of one account in the other's " << damage.crossedAccounts << " (of "
              << accountSwitchRecords << " logged after switches; " << madeAsAccountsLeft
              << " prompts made as their account ended)" << std::endl;

    std::cout << "[ chaos    ] seed " << GetParam() << ": " << answerLoser.answersLost()
              << " answers lost after the service applied their write" << std::endl;
    std::cout << "[ chaos    ] seed " << GetParam() << ": " << clockSteps
              << " steps of the wall clock between edits" << std::endl;
    // A draw made as the runs go would make the seed another run on a slower machine.
    EXPECT_EQ(lateDraws, 0) << "draws made after the first run started";

    EXPECT_TRUE(finished);
    EXPECT_GT(answerLoser.answersLost(), 0);
    EXPECT_GE(kills, 20);
    EXPECT_GE(quickRestarts, 3);
    EXPECT_GT(faultsInjected, 20);
    EXPECT_EQ(damage.lostEdits, 0);
    EXPECT_EQ(damage.duplicateCreates, 0);
    EXPECT_EQ(damage.flippedToggles, 0);
    EXPECT_EQ(damage.phantomRows, 0);
    EXPECT_EQ(damage.opsStuck, 0);
    EXPECT_EQ(damage.staleRows, 0);
    EXPECT_EQ(damage.foldedWebChanges, 0);
    EXPECT_EQ(damage.crossedAccounts, 0);
    EXPECT_GT(accountSwitchRecords, 0);
    EXPECT_EQ(ownConflicts, 0);
    EXPECT_GT(lookAlikePrompts.size(), 0);
    EXPECT_GT(clockSteps, 0);

    const int wrongStarts = startsNotSignedOut();
    std::cout << "[ chaos    ] seed " << GetParam() << ": " << signOutKills << " runs killed ("
              << killsBeforeTokenDropped << " before the token was dropped) and " << signOutSignals
              << " sent SIGTERM in a sign-out; starts after them not signed out " << wrongStarts << std::endl;
    EXPECT_GT(killsBeforeTokenDropped, 0);
    EXPECT_GT(signOutSignals, 0);
    EXPECT_EQ(wrongStarts, 0);

    const OwedWipes wipes = owedWipes();
    std::cout << "[ chaos    ] seed " << GetParam() << ": " << wipes.starts
              << " starts found the library's emptying owed; titles left after them " << wipes.titlesLeft
              << ", emptyings still owed " << wipes.stillOwed << std::endl;
    EXPECT_EQ(wipes.titlesLeft, 0);
    EXPECT_EQ(wipes.stillOwed, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, OutboxKilledClientTest, ::testing::Values(20261213u, 7u, 4242u));

// The chaos client's own steps, one run at a time, on the same store file.
class ChaosClientStepsTest : public SyncTest {
protected:
    // The client's exit status when a store failed or a save was given up.
    static constexpr int gaveUp = 6;

    QString writeScript(const QJsonArray& steps) {
        QSaveFile file(m_temp.filePath(QStringLiteral("steps.json")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(steps).toJson(QJsonDocument::Compact));
        EXPECT_TRUE(file.commit());
        return file.fileName();
    }

    void start(QProcess& client, const QString& script, const QStringList& more = {}) {
        client.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        client.start(QStringLiteral(CADREL_CHAOS_CLIENT),
                     QStringList{"--store", storePath(), "--service", fake.baseUrl().toString(), "--token",
                                 account.token, "--user", QString::number(account.userId), "--script", script,
                                 "--service-timeout-ms", "300"}
                         << more);
    }

    // The client's exit status once it ended, -1 when it did not end on its own.
    static int finished(QProcess& client) {
        if (!client.waitForFinished(120000))
            return -1;
        return client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
    }

    int copiesOf(const QString& text) const {
        int copies = 0;
        for (const QJsonValue& value : fake.prompts(account.userId))
            copies += value.toObject().value("prompt").toString() == text ? 1 : 0;
        return copies;
    }
};

// A new prompt the service refused (it answered with an error and made nothing) is taken back out
// of the outbox and the user saves it again. One still not saved when the client stops (here it
// gives up after many refusals) is saved by the next run: its first try's entry into the outbox
// does not count as the prompt made.
TEST_F(ChaosClientStepsTest, AnOnlineCreateTakenBackIsSavedAgainByTheNextRun) {
    const QString text = QStringLiteral("Body of a prompt refused on its first saves");
    const QString script =
        writeScript({QJsonObject{{"do", "createOnline"}, {"title", "Refused at first"}, {"text", text}}});
    sync.reset();
    api.reset();
    store.reset();

    // The start's pull and its read of the trash go through; every request after them is refused.
    fake.holdRequest(2);
    QProcess refused;
    start(refused, script);
    ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }, 30000));
    fake.answerNext(1'000'000, 503);
    fake.releaseHeldRequest(true);
    ASSERT_EQ(finished(refused), gaveUp);
    ASSERT_EQ(copiesOf(text), 0);

    fake.clearFaults();
    QProcess again;
    start(again, script);
    EXPECT_EQ(finished(again), 0);
    EXPECT_EQ(copiesOf(text), 1);
}

// After a sign-in the feed names the prompts in the trash without carrying them: the client reads
// the trash then, so its store shows a prompt the web trashed as the service holds it, though no
// prompt its script names is in the trash.
TEST_F(ChaosClientStepsTest, ASignInReadsTheTrashTheFeedOnlyNames) {
    const qint64 id =
        fake.addPrompt(account.userId, {{"title", "Trashed on the web"}, {"prompt", "Its text"}});
    sync.reset();
    api.reset();
    store.reset();
    const QStringList signOuts{"--keyring",       m_temp.folder(),
                               "--session-log",   m_temp.filePath(QStringLiteral("sessions.log")),
                               "--position-file", m_temp.filePath(QStringLiteral("position"))};

    QProcess first;
    start(first, writeScript({}), signOuts);
    ASSERT_EQ(finished(first), 0);
    ASSERT_TRUE(fake.deletePrompt(account.userId, id));
    QProcess signingOut;
    start(signingOut, writeScript({QJsonObject{{"do", "signOut"}}}), signOuts);
    ASSERT_EQ(finished(signingOut), 0);

    restart();
    const CachedPromptPtr row = store->prompt(id);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->deletedAt().has_value());
}

} // namespace
} // namespace cadrel::test
