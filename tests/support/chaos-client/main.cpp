// cadrel-chaos-client: a client process for the sync chaos test, which kills it at random moments
// and starts it again on the same store. It opens the store, the real sync engine and a signed-in
// service client, pulls as the application does at start, then makes the script's edits through
// LocalWrites (each edit committed together with the script position, so a restart neither skips
// nor repeats an edit) and drains until nothing is owed. A conflict is settled as a user keeping
// their own version would ("Keep mine"); it ends with a pull once nothing is owed. A collection's
// members are loaded from the service as the library window loads them when a collection is
// selected, owed edits or not. A collection the user made may be renamed, moved or deleted at once
// (offline) or later. Some prompts are created online, as the editor's Save does (OnlineCreate),
// the script position committed with the create's entry into the outbox and taken back with a
// create that never reached the service; one that fails is saved again, as a user would (a run
// killed before that saves it at its start).
//
// At a script's "switchAccount" step the user signs out and another account (--other-token,
// --other-user) signs in while answers asked for by the first are still out: an online create, a
// collection's members and a share's read-back. The other account loads its library, makes a
// prompt online and loads a collection of its own, and the first signs in again while those
// answers are out in turn. Each account's store is written to --account-log once the other's
// answers are in, as lines "<user> prompt <id>" and "<user> collection <id>". The script position
// lives in the store, which a sign-out empties: across the switch it is kept in --position-file
// too.
//
// The machine's wall clock as the engine reads it may be set off by a number of milliseconds
// (--wall-offset-ms, forward or back), the time since boot staying honest. Each conflict the client
// settles is first appended to --conflict-log as the record's id and its first refused operation on
// a line of its own, marked "unread" when the service's record could not be read at the refusal.
//
// A script's "stepClock" step sets that clock forward or back by "byMs" between two edits, while
// the edits before it may still be owed.
//
// --create-log FILE gets, appended, what happened to each prompt create: each create operation as
// the outbox first shows it (its id and text, the script step that made it), the engine's own
// account of its sends, answers, copies taken and online creates, and what a sign-out dropped;
// each line starts with the process id, so a run killed half-way reads apart from the next.
//
// With --keyring DIR the token is kept across runs in DIR (a file standing in for the keyring,
// with the sign-out's record of an owed removal beside it) and read at the start as the
// application reads it; a start that finds none signs in again with --token. A script's "signOut"
// step then signs the user out as the application's Sign out does (after sending what is owed)
// and in again; with --kill-in-sign-out N the run kills itself at the N-th moment of its first
// sign-out (its emptying owed and the token about to be dropped, the token dropped, the sync
// stopped, the store emptied, each as it comes); with --signal-in-sign-out it sends itself SIGTERM
// there instead, which the application takes at its next turn of the event loop (the sign-out goes
// on to its end first, as it does on the window's thread) and answers as its Quit does: it waits
// for the keyring's removal where nothing on disk records it and for the library's emptying under
// way, then ends with status 7. Each start
// ("<pid> start signed-in", or "start signed-out" with "keyring-empty" or "keyring-holds-token"),
// each sign-out begun ("<pid> signing out") and its end with the user signed in again
// ("<pid> signed in again") are appended to --session-log. With --hold-in-sign-out another
// connection holds the library's write lock through the first sign-out (until the run dies, or
// signs in again), so its emptying is left owed. A start that finds an emptying owed finishes it
// as the application's start does, before anything else, and logs how many of the library's
// titles any of its files still holds ("<pid> wipe-owed at start: titles left N of M").
//
// usage: cadrel-chaos-client --store FILE --service URL --token TOKEN --user ID --script FILE
//        [--service-timeout-ms N] [--request-timeout-ms N] [--wall-offset-ms N] [--conflict-log FILE]
//        [--other-token TOKEN --other-user ID --account-log FILE --position-file FILE]
//        [--create-log FILE] [--keyring DIR --session-log FILE [--kill-in-sign-out N
//        [--signal-in-sign-out]] [--hold-in-sign-out]]
// Exit status: 0 done, 2 bad arguments or script, 3 no pull got through, 4 an edit's record is
// missing from the store, 5 the outbox never emptied, 6 the store failed, 7 quit on a signal.
#include "app/platform/QuitSignals.h"
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/api/AuthService.h"
#include "core/api/OwedTokenRemoval.h"
#include "core/api/TokenStore.h"
#include "core/models/Prompt.h"
#include "core/store/LibraryStore.h"
#include "core/store/OutboxOrder.h"
#include "core/store/OwedWipe.h"
#include "core/store/StoreError.h"
#include "core/store/WriteOp.h"
#include "core/store/WriteOpKind.h"
#include "core/sync/ConflictResolver.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/NextSignal.h"
#include "core/sync/OnlineCreate.h"
#include "core/sync/ServiceRecords.h"
#include "core/sync/SignOut.h"
#include "core/sync/StoreEraseRetry.h"
#include "core/sync/SyncCoordinator.h"
#include "core/transfer/PromptSharing.h"
#include "tests/support/LibraryFileWriter.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/SteppedClock.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include <signal.h>
#include <unistd.h>

namespace {

using namespace cadrel::core;

const QString positionKey = QStringLiteral("chaos.nextEdit");
const QString trashReadKey = QStringLiteral("chaos.trashRead");
// Every pull or drain that fails counts; the test's faults are bounded, so this is never reached
// by an engine that makes progress.
constexpr int attemptLimit = 400;

enum Exit {
    done = 0,
    badInput = 2,
    noPull = 3,
    missingRecord = 4,
    outboxStuck = 5,
    storeFailed = 6,
    quitOnSignal = 7
};

// Where the account of each create goes (empty: nowhere).
QString createLogPath;

void logCreate(const QString& line) {
    if (createLogPath.isEmpty())
        return;
    QFile log(createLogPath);
    if (log.open(QIODevice::Append))
        log.write(QByteArray::number(QCoreApplication::applicationPid()) + ' ' + line.toUtf8() + '\n');
}

// The engine's debug lines about its sends go to the create log.
void engineMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (context.category && qstrcmp(context.category, "cadrel.sync") == 0) {
        logCreate(message);
        if (type == QtDebugMsg)
            return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Where --session-log goes (empty: nowhere).
QString sessionLogPath;

void logSession(const QString& line) {
    if (sessionLogPath.isEmpty())
        return;
    QFile log(sessionLogPath);
    if (log.open(QIODevice::Append))
        log.write(QByteArray::number(QCoreApplication::applicationPid()) + ' ' + line.toUtf8() + '\n');
}

// The keyring of --keyring: one file, written in one step, that outlives a killed run.
class FileTokenStore : public TokenStore {
public:
    explicit FileTokenStore(QString path) : m_path(std::move(path)) {}

    std::optional<QString> loadToken() override {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(file.readAll());
    }
    std::optional<SaveFailure> saveToken(const QString& token) override {
        QSaveFile file(m_path);
        if (file.open(QIODevice::WriteOnly) && file.write(token.toUtf8()) >= 0 && file.commit())
            return std::nullopt;
        return SaveFailure{false, QStringLiteral("the token file could not be written")};
    }
    void deleteToken() override { QFile::remove(m_path); }

private:
    QString m_path;
};

// Says when a prompt's create or read leaves for the service, so a sign-out can come while its
// answer is out.
class WatchedAPIClient : public APIClient {
    Q_OBJECT

public:
    using APIClient::APIClient;

    int createsSent = 0;
    int readsSent = 0;

    QCoro::Task<Prompt> createPrompt(QJsonObject payload) override {
        QCoro::Task<Prompt> answer = APIClient::createPrompt(std::move(payload));
        ++createsSent;
        emit sent();
        co_return co_await std::move(answer);
    }
    QCoro::Task<Prompt> getPrompt(qint64 id) override {
        QCoro::Task<Prompt> answer = APIClient::getPrompt(id);
        ++readsSent;
        emit sent();
        co_return co_await std::move(answer);
    }

    // The sign-out drops the token once its emptying is owed: `droppingToken` comes between the two.
    void setToken(const std::optional<QString>& token) override {
        if (!token)
            emit droppingToken();
        APIClient::setToken(token);
    }

signals:
    void sent();
    void droppingToken();
};

// The second account of a switch.
struct OtherAccount {
    QString token;
    qint64 userId = 0;
};

class ChaosClient {
public:
    ChaosClient(WatchedAPIClient& api, LibraryStore& store, SyncCoordinator& sync, QString conflictLog)
        : m_api(api), m_store(store), m_sync(sync), m_writes(store, sync), m_conflicts(api, m_writes, sync),
          m_sharing(api, m_writes), m_conflictLog(std::move(conflictLog)) {}

    void setClock(cadrel::test::SteppedClock& clock) { m_clock = &clock; }
    void killInSignOut(int moment, bool bySignal) {
        m_killInSignOut = moment;
        m_signalInSignOut = bySignal;
    }
    void holdInSignOut(bool hold) { m_holdInSignOut = hold; }

    void setAccounts(qint64 user, QString token, OtherAccount other, QString accountLog,
                     QString positionFile) {
        m_user = user;
        m_token = std::move(token);
        m_other = std::move(other);
        m_accountLog = std::move(accountLog);
        m_positionFile = std::move(positionFile);
    }

    QCoro::Task<int> run(const QJsonArray& script) {
        m_script = script;
        logCreate(QStringLiteral("run starts at step %1").arg(startPosition()));
        noteCreates(-1);
        // The application's start: the library is pulled before the user can touch it, and what an
        // earlier run left in the outbox goes out after that pull.
        if (!co_await pullOnce() || !co_await fetchTrashed(script))
            co_return noPull;
        m_sync.requestDrain();
        for (int index = startPosition(); index < script.size(); ++index) {
            const QJsonObject edit = script.at(index).toObject();
            if (edit.value("do").toString() == "switchAccount") {
                if (const Exit failure = co_await switchAccount(edit, index + 1); failure != done)
                    co_return failure;
                continue;
            }
            if (edit.value("do").toString() == "signOut") {
                if (const Exit failure = co_await signOutAndIn(index + 1); failure != done)
                    co_return failure;
                continue;
            }
            if (edit.value("do").toString() == "createOnline") {
                if (!co_await createOnline(edit, index + 1))
                    co_return storeFailed;
                if (edit.value("settle").toBool())
                    co_await m_sync.drainSettled();
                keepMine();
                continue;
            }
            if (edit.value("do").toString() == "loadCollection")
                co_await loadCollection(edit.value("collection").toInteger());
            if (const Exit failure = apply(edit, index + 1); failure != done)
                co_return failure;
            noteCreates(index);
            if (edit.value("do").toString() == "createCollection") {
                // As the collection editor does: it waits for the drain that sends the create.
                co_await m_sync.drainSettled();
            } else if (edit.value("settle").toBool()) {
                co_await m_sync.drainSettled();
            }
            keepMine();
        }
        co_return co_await settleEverything() ? done : outboxStuck;
    }

private:
    // Where the script goes on: the store's position, else the one kept across a switch (a run
    // killed while the other account was signed in finds the store emptied).
    int startPosition() const {
        if (const std::optional<QString> stored = m_store.metadata(positionKey))
            return stored->toInt();
        QFile kept(m_positionFile);
        if (!m_positionFile.isEmpty() && kept.open(QIODevice::ReadOnly))
            return kept.readAll().trimmed().toInt();
        return 0;
    }

    bool keepPosition(int next) const {
        QSaveFile file(m_positionFile);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QByteArray::number(next));
        return file.commit();
    }

    // A library pulled into an emptied store (the first start, any sign-in) lacks the prompts in
    // the trash, which the feed names but does not carry: the trash is read as a whole then, as the
    // user opening it would. The store notes the read, so a run killed before it reads the trash at
    // its start, and a sign-out's emptying takes the note with it.
    QCoro::Task<bool> fetchTrashed(const QJsonArray& script) {
        QSet<qint64> ids;
        for (const QJsonValue& edit : script) {
            if (edit.toObject().value("prompt").isDouble())
                ids.insert(edit.toObject().value("prompt").toInteger());
        }
        const auto owed = [&] {
            return !m_store.metadata(trashReadKey) ||
                   std::any_of(ids.cbegin(), ids.cend(), [&](qint64 id) { return !m_store.prompt(id); });
        };
        const BackgroundWriter writer = m_writes.backgroundWriter();
        for (int attempt = 0; owed(); ++attempt) {
            if (attempt == attemptLimit)
                co_return false;
            try {
                const QList<Prompt> trash = co_await m_api.getDeletedPrompts();
                writer.record([&] {
                    const ServiceRecords service(m_store, writer);
                    for (const Prompt& record : trash)
                        service.storePrompt(record);
                    m_store.setMetadata(QStringLiteral("1"), trashReadKey);
                });
            } catch (...) {
            }
        }
        co_return true;
    }

    // Signs out and lets `user` sign in, as the application's sign-out and sign-in do.
    QCoro::Task<bool> signInAs(qint64 user, const QString& token) {
        for (const WriteOpPtr& op : m_store.allWriteOps()) {
            if (op->kind() == WriteOpKind::promptCreate)
                logCreate(QStringLiteral("create %1 %2 dropped as user %3 signs in")
                              .arg(op->id().toString(), op->statusRaw())
                              .arg(user));
        }
        if (!m_sync.resetForSignOut())
            co_return false;
        // As the application's sign-in: the sign-out's record ends before the token is kept.
        OwedWipe::signInFollows(m_store.config(), QString::fromLatin1(OwedTokenRemoval::fingerprint(token)));
        m_api.setToken(token);
        if (!co_await m_sync.prepareForUser(user))
            co_return false;
        co_return co_await pullOnce();
    }

    // The user's Sign out, as the application's: what is owed is sent first (a sign-out drops what
    // is unsent), then the user signs in again. The first sign-out of a run given
    // --kill-in-sign-out ends the run at that moment of it.
    QCoro::Task<Exit> signOutAndIn(int next) {
        if (sessionLogPath.isEmpty() || m_positionFile.isEmpty())
            co_return badInput;
        if (!co_await settleEverything())
            co_return outboxStuck;
        if (!keepPosition(next))
            co_return storeFailed;
        AuthService auth(&m_api);
        int moments = 0;
        bool signalled = false;
        const auto moment = [&moments, &signalled, killAt = std::exchange(m_killInSignOut, 0),
                             bySignal = m_signalInSignOut] {
            if (++moments != killAt)
                return;
            signalled = bySignal;
            ::kill(::getpid(), bySignal ? SIGTERM : SIGKILL);
        };
        const QList<QMetaObject::Connection> watched{
            QObject::connect(&m_api, &WatchedAPIClient::droppingToken, moment),
            QObject::connect(&m_api, &APIClient::tokenKeepingChanged, moment),
            QObject::connect(&m_sync, &SyncCoordinator::accountEnded, moment),
            QObject::connect(&m_store, &LibraryStore::changed, moment)};
        logSession(QStringLiteral("signing out"));
        std::optional<cadrel::test::LibraryFileWriter> held;
        if (std::exchange(m_holdInSignOut, false) && !held.emplace(m_store.config().storage.filePath).held())
            co_return storeFailed;
        (void)SignOut::run(m_sync, auth);
        for (const QMetaObject::Connection& connection : watched)
            QObject::disconnect(connection);
        moment(); // signed out, not yet in again
        // The signal is taken at the next turn of the event loop, before the user can sign in again;
        // its quit ends the run.
        while (signalled)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        held.reset();
        if (!co_await signInAs(m_user, m_token) || !co_await fetchTrashed(m_script))
            co_return noPull;
        if (!m_writes.batch([&] { m_store.setMetadata(QString::number(next), positionKey); }))
            co_return storeFailed;
        logSession(QStringLiteral("signed in again"));
        co_return done;
    }

    // Waits until `done` holds, as each watched request leaves or a task ends.
    QCoro::Task<> until(const std::function<bool()>& done) {
        while (!done())
            co_await NextSignal(&m_api, &WatchedAPIClient::sent);
    }

    // The store's records, as the account signed in sees them, once the other's answers are in.
    bool logStore(qint64 user) const {
        QFile log(m_accountLog);
        if (!log.open(QIODevice::Append))
            return false;
        for (const CachedPromptPtr& prompt : m_store.allPrompts(true))
            log.write(QByteArray::number(user) + " prompt " + QByteArray::number(prompt->id()) + '\n');
        for (const CachedCollectionPtr& collection : m_store.allCollections(true))
            log.write(QByteArray::number(user) + " collection " + QByteArray::number(collection->id()) +
                      '\n');
        return true;
    }

    // The user signs out while an online create, a collection's members and a share's read-back
    // are out; the other account signs in and works; the user signs in again while the other's
    // answers are out. What the user owed is sent first: a sign-out drops what is unsent.
    QCoro::Task<Exit> switchAccount(const QJsonObject& edit, int next) {
        if (m_other.token.isEmpty() || m_positionFile.isEmpty())
            co_return badInput;
        if (!co_await settleEverything())
            co_return outboxStuck;
        if (!keepPosition(next))
            co_return storeFailed;

        // The create's entry into the outbox moves the position on: a run killed after it finds the
        // create owed (or in flight) and the switch done.
        const int creates = m_api.createsSent;
        bool created = false;
        QCoro::Task<OnlineCreate::Result> create = [](ChaosClient& self, QJsonObject payload, int next,
                                                      bool& ended) -> QCoro::Task<OnlineCreate::Result> {
            const OnlineCreate::Result result =
                co_await OnlineCreate::run(self.m_api, self.m_writes, std::move(payload), [&self, next] {
                    self.m_store.setMetadata(QString::number(next), positionKey);
                });
            ended = true;
            emit self.m_api.sent();
            co_return result;
        }(*this, {{"title", edit.value("title")}, {"prompt", edit.value("text")}}, next, created);
        co_await until([&] { return created || m_api.createsSent > creates; });
        QCoro::Task<> members = loadCollection(edit.value("collection").toInteger());
        const int reads = m_api.readsSent;
        bool shared = false;
        QCoro::Task<> share = [](ChaosClient& self, qint64 id, bool& ended) -> QCoro::Task<> {
            co_await self.m_sharing.share(id, std::nullopt);
            ended = true;
            emit self.m_api.sent();
        }(*this, edit.value("share").toInteger(), shared);
        // The share's read-back out too, when the script says so.
        if (edit.value("signOutAfter").toString() == "readBack")
            co_await until([&] { return shared || m_api.readsSent > reads; });

        if (!co_await signInAs(m_other.userId, m_other.token))
            co_return noPull;
        co_await std::move(create);
        co_await std::move(members);
        co_await std::move(share);
        if (!logStore(m_other.userId))
            co_return storeFailed;

        // The other account's own online create and collection load, out while the user returns.
        const int otherCreates = m_api.createsSent;
        bool otherCreated = false;
        QCoro::Task<OnlineCreate::Result> otherCreate = [](ChaosClient& self, QJsonObject payload,
                                                           bool& ended) -> QCoro::Task<OnlineCreate::Result> {
            const OnlineCreate::Result result =
                co_await OnlineCreate::run(self.m_api, self.m_writes, payload);
            ended = true;
            emit self.m_api.sent();
            co_return result;
        }(*this, {{"title", edit.value("otherTitle")}, {"prompt", edit.value("otherText")}}, otherCreated);
        co_await until([&] { return otherCreated || m_api.createsSent > otherCreates; });
        QCoro::Task<> otherMembers = loadCollection(edit.value("otherCollection").toInteger());

        if (!co_await signInAs(m_user, m_token) || !co_await fetchTrashed(m_script))
            co_return noPull;
        co_await std::move(otherCreate);
        co_await std::move(otherMembers);
        if (!logStore(m_user))
            co_return storeFailed;
        if (!m_writes.batch([&] { m_store.setMetadata(QString::number(next), positionKey); }))
            co_return storeFailed;
        co_return done;
    }

    QCoro::Task<bool> pullOnce() {
        for (int attempt = 0; attempt < attemptLimit; ++attempt) {
            // A pull the engine started itself may have begun before the latest changes.
            while (m_sync.isPulling())
                co_await NextSignal(static_cast<SyncEngine*>(&m_sync), &SyncEngine::isPullingChanged);
            co_await m_sync.pullDeltas();
            if (m_sync.lastError().isNull())
                co_return true;
        }
        co_return false;
    }

    // Sends what is owed and settles every conflict, then pulls what the service changed
    // meanwhile, until a pull finds nothing owed and nothing in conflict.
    QCoro::Task<bool> settleEverything() {
        for (int attempt = 0; attempt < attemptLimit; ++attempt) {
            co_await m_sync.drainSettled();
            keepMine();
            if (!m_store.pendingWriteOps().isEmpty()) {
                m_sync.requestDrain();
                continue;
            }
            if (!co_await pullOnce())
                co_return false;
            co_await m_sync.drainSettled();
            if (m_store.allWriteOps().isEmpty() && m_sync.conflicts().isEmpty())
                co_return true;
        }
        co_return false;
    }

    // As the library window does when a collection is selected: its members, as the service lists
    // them, go into the store through the one entry for service records. A load that fails
    // changes nothing.
    // Stored only while the account that asked is the one here.
    QCoro::Task<> loadCollection(qint64 id) {
        const BackgroundWriter writer = m_writes.backgroundWriter();
        QList<Prompt> members;
        try {
            members = co_await m_api.getCollectionPrompts(id);
        } catch (...) {
            co_return;
        }
        writer.record([&] {
            const ServiceRecords service(m_store, writer);
            for (const Prompt& member : std::as_const(members))
                service.storePrompt(member);
        });
    }

    // The editor's Save: at once on the service; saved again after a failure. The step is done
    // with the create's entry into the outbox, and no longer once the create is taken back (it
    // never reached the service): a run killed before the user saves again saves it at its start.
    QCoro::Task<bool> createOnline(const QJsonObject& edit, int next) {
        const QJsonObject payload{{"title", edit.value("title")}, {"prompt", edit.value("text")}};
        for (int attempt = 0; attempt < attemptLimit; ++attempt) {
            const OnlineCreate::Result result = co_await OnlineCreate::run(
                m_api, m_writes, payload,
                [this, next] {
                    m_store.setMetadata(QString::number(next), positionKey);
                    noteCreates(next - 1);
                },
                [this, next] { m_store.setMetadata(QString::number(next - 1), positionKey); });
            if (result.kind != OnlineCreate::Result::Kind::failed)
                co_return true;
        }
        co_return false;
    }

    // Each prompt create the outbox holds that was not noted yet, with its text and the step that
    // queued it (-1: found at the start).
    void noteCreates(int step) {
        if (createLogPath.isEmpty())
            return;
        for (const WriteOpPtr& op : m_store.allWriteOps()) {
            if (op->kind() != WriteOpKind::promptCreate || m_notedCreates.contains(op->id()))
                continue;
            m_notedCreates.insert(op->id());
            logCreate(QStringLiteral("create %1 %2 at step %3: \"%4\"")
                          .arg(op->id().toString(), op->statusRaw())
                          .arg(step)
                          .arg(op->payload().value(QStringLiteral("prompt")).toString()));
        }
    }

    // Each conflict is logged by its prompt and the first of its refused operations: a run killed
    // after the line is written and before "keep mine" is stored meets the same conflict again at
    // its next start, and the test counts it once.
    void keepMine() {
        const QList<SyncEngine::ConflictKey> keys = m_sync.conflicts().keys();
        for (const SyncEngine::ConflictKey& key : keys) {
            if (!m_conflictLog.isEmpty() && key.kind == SyncKind::prompt) {
                QFile log(m_conflictLog);
                if (log.open(QIODevice::Append))
                    log.write(QByteArray::number(key.id) + ' ' + firstRefused(key.id).toByteArray() +
                              (metUnread(key.id) ? " unread\n" : "\n"));
            }
            m_conflicts.keepMine(key);
        }
    }

    // The service's record could not be read when the edit was refused: the refused edits keep the
    // stamp the library had, so the kept version goes out on it and meets the same change again,
    // and the user is asked once more.
    bool metUnread(qint64 promptId) {
        const CachedPromptPtr row = m_store.prompt(promptId);
        if (!row)
            return false;
        WriteOpPtr last;
        for (const WriteOpPtr& op : m_store.allWriteOps()) {
            if (op->status() == WriteOpStatus::conflict && op->targetId() == promptId &&
                !WriteOpKinds::isCollectionKind(op->kind()) &&
                (!last || OutboxOrder::position(*op) > OutboxOrder::position(*last)))
                last = op;
        }
        return last && last->lastSeenContentUpdatedAt() == row->contentUpdatedAt();
    }

    QUuid firstRefused(qint64 promptId) {
        std::optional<std::pair<qint64, QUuid>> first;
        for (const WriteOpPtr& op : m_store.allWriteOps()) {
            if (op->status() != WriteOpStatus::conflict || op->targetId() != promptId ||
                WriteOpKinds::isCollectionKind(op->kind()))
                continue;
            const qint64 position = OutboxOrder::position(*op);
            if (!first || position < first->first)
                first = std::pair{position, op->id()};
        }
        // None stored (not expected): a name of its own, so the conflict is never taken for another.
        return first ? first->second : QUuid::createUuid();
    }

    // The edit and the script position in one transaction.
    Exit apply(const QJsonObject& edit, int next) {
        bool found = true;
        const bool committed = m_writes.batch([&] {
            found = change(edit);
            if (found)
                m_store.setMetadata(QString::number(next), positionKey);
        });
        if (!found)
            return missingRecord;
        return committed ? done : storeFailed;
    }

    // The wall clock set forward or back between two edits.
    bool stepClock(const QJsonObject& edit) {
        if (!m_clock)
            return false;
        m_clock->step(std::chrono::milliseconds(edit.value("byMs").toInteger()));
        return true;
    }

    bool change(const QJsonObject& edit) {
        const QString what = edit.value("do").toString();
        if (what == "stepClock")
            return stepClock(edit);
        if (what == "createPrompt")
            return m_writes.queuePromptCreate(
                {{"title", edit.value("title")}, {"prompt", edit.value("text")}});
        // Several at once, as an import queues a slice of a file.
        if (what == "createPrompts") {
            for (const QJsonValue& prompt : edit.value("prompts").toArray()) {
                if (!change(prompt.toObject()))
                    return false;
            }
            return true;
        }
        if (what == "createCollection")
            return createCollection(edit) && changeCreated(edit);
        if (what == "changeCreated")
            return changeCreated(edit);
        if (what == "move" || what == "rename")
            return changeCollection(what, edit);
        if (what == "loadCollection")
            return true; // loaded before the position moves on
        const CachedPromptPtr prompt = m_store.prompt(edit.value("prompt").toInteger());
        if (!prompt)
            return false;
        PromptEdit change;
        if (what == "title")
            change.title = edit.value("value").toString();
        else if (what == "text")
            change.promptText = edit.value("value").toString();
        // A toggle with an edit of the same prompt queued right behind it.
        if (what == "pinThenTitle" || what == "archiveThenTitle") {
            change.title = edit.value("value").toString();
            const bool toggled =
                what == "pinThenTitle" ? m_writes.togglePin(prompt) : m_writes.toggleArchive(prompt);
            return toggled && m_writes.updatePrompt(prompt, change);
        }
        // Out of the trash and back in one change (offline), an edit right behind the restore: the
        // restore's answer may be lost, or the run killed while the service holds it.
        if (what == "trashRestoreThenTitle") {
            change.title = edit.value("value").toString();
            return m_writes.moveToTrash(prompt) && m_writes.restore(m_store.prompt(prompt->id())) &&
                   m_writes.updatePrompt(m_store.prompt(prompt->id()), change);
        }
        if (what == "titleThenTrash") {
            change.title = edit.value("value").toString();
            return m_writes.updatePrompt(prompt, change) && m_writes.moveToTrash(prompt);
        }
        if (change.title || change.promptText)
            return m_writes.updatePrompt(prompt, change);
        if (what == "favorite")
            return m_writes.toggleFavorite(prompt);
        if (what == "pin")
            return m_writes.togglePin(prompt);
        if (what == "archive")
            return m_writes.toggleArchive(prompt);
        if (what == "trash")
            return m_writes.moveToTrash(prompt);
        return what == "restore" && m_writes.restore(prompt);
    }

    bool createCollection(const QJsonObject& edit) {
        CachedCollection::Attributes attributes;
        attributes.id = -edit.value("provisionalId").toInteger();
        attributes.name = edit.value("name").toString();
        if (edit.value("parent").isDouble())
            attributes.parentId = edit.value("parent").toInteger();
        attributes.sortOrder = 1000;
        attributes.localModifiedAt = QDateTime::currentDateTime();
        attributes.syncStateRaw = SyncStates::rawValue(SyncState::pendingCreate);
        return m_writes.createCollection(std::make_shared<CachedCollection>(std::move(attributes)));
    }

    // A collection the user made: its provisional row while the service has not made it, else the
    // service's record, found by the name the user gave it last (each is unique in the script).
    CachedCollectionPtr created(const QJsonObject& edit) {
        if (const CachedCollectionPtr row = m_store.collection(-edit.value("provisionalId").toInteger()))
            return row;
        // Another device's collections of the same name carry an icon; the user's never do here,
        // but for twins of the user's create: those come right after a copy of the user's lands,
        // and the create then goes again, so the user's collection is the newest of them.
        CachedCollectionPtr newest;
        for (const CachedCollectionPtr& row : m_store.allCollections()) {
            if (!LocalWrites::isProvisional(row->id()) && row->name() == edit.value("name").toString() &&
                !row->icon() && (!newest || row->id() > newest->id()))
                newest = row;
        }
        return newest;
    }

    // A rename, a move or a delete of a collection the user made, right after its create (in the
    // same write: offline, before any drain took it up) or later (its create perhaps in flight).
    bool changeCreated(const QJsonObject& edit) {
        if (!edit.contains("renameTo") && !edit.contains("moveTo") && !edit.value("thenDelete").toBool())
            return true;
        const CachedCollectionPtr collection = created(edit);
        if (!collection)
            return false;
        if (edit.contains("renameTo"))
            return m_writes.updateCollection(collection, edit.value("renameTo").toString(),
                                             collection->icon(), collection->parentId());
        if (edit.contains("moveTo")) {
            std::optional<qint64> parent;
            if (edit.value("moveTo").isDouble())
                parent = edit.value("moveTo").toInteger();
            return m_writes.placeCollections({{collection->id(), parent, 0}});
        }
        return m_writes.deleteCollection(collection);
    }

    bool changeCollection(const QString& what, const QJsonObject& edit) {
        const CachedCollectionPtr collection = m_store.collection(edit.value("collection").toInteger());
        if (!collection)
            return false;
        if (what == "rename")
            return m_writes.updateCollection(collection, edit.value("name").toString(), collection->icon(),
                                             collection->parentId());
        std::optional<qint64> parent;
        if (edit.value("parent").isDouble())
            parent = edit.value("parent").toInteger();
        return m_writes.placeCollections({{collection->id(), parent, edit.value("sortOrder").toInteger()}});
    }

    WatchedAPIClient& m_api;
    LibraryStore& m_store;
    SyncCoordinator& m_sync;
    LocalWrites m_writes;
    ConflictResolver m_conflicts;
    PromptSharing m_sharing;
    QString m_conflictLog;
    qint64 m_user = 0;
    QString m_token;
    OtherAccount m_other;
    QString m_accountLog;
    QString m_positionFile;
    QJsonArray m_script;
    QSet<QUuid> m_notedCreates;
    cadrel::test::SteppedClock* m_clock = nullptr;
    int m_killInSignOut = 0;
    bool m_signalInSignOut = false;
    bool m_holdInSignOut = false;
};

// The application's quit on a signal, in the order of its aboutToQuit: the request on its way
// ends, the keyring's removal of a sign-out nothing on disk records is waited for, and so is an
// emptying of the library under way. Then the run ends, with nothing left running.
[[noreturn]] void quitAsTheApplication(APIClient& api, LibraryStore& store, SyncCoordinator& sync) {
    sync.finishBeforeQuit(std::chrono::seconds(3));
    while (api.tokenRemovalUnrecorded() && api.isKeepingToken())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    while (store.emptyingRuns())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    logSession(QStringLiteral("quit on a signal"));
    std::fflush(nullptr);
    ::_exit(quitOnSignal);
}

// How many of `titles` the library's own files hold.
int titlesLeft(const QString& file, const QStringList& titles) {
    QByteArray bytes;
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile part(file + suffix);
        if (part.open(QIODevice::ReadOnly))
            bytes += part.readAll();
    }
    return int(std::count_if(titles.cbegin(), titles.cend(),
                             [&](const QString& title) { return bytes.contains(title.toUtf8()); }));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption storeOption("store", "Store file.", "file");
    const QCommandLineOption serviceOption("service", "Service address.", "url");
    const QCommandLineOption tokenOption("token", "Bearer token.", "token");
    const QCommandLineOption userOption("user", "Signed-in user id.", "id");
    const QCommandLineOption scriptOption("script", "Edits to make (JSON array).", "file");
    const QCommandLineOption serviceTimeoutOption("service-timeout-ms", "The service's request time-out.",
                                                  "ms");
    const QCommandLineOption requestTimeoutOption("request-timeout-ms", "The client's idle time-out.", "ms");
    const QCommandLineOption wallOffsetOption("wall-offset-ms", "The wall clock set off by this.", "ms");
    const QCommandLineOption conflictLogOption("conflict-log", "Settled conflicts, appended.", "file");
    const QCommandLineOption otherTokenOption("other-token", "The second account's token.", "token");
    const QCommandLineOption otherUserOption("other-user", "The second account's user id.", "id");
    const QCommandLineOption accountLogOption("account-log", "Each account's store after a switch.", "file");
    const QCommandLineOption positionFileOption("position-file", "The script position across a switch.",
                                                "file");
    const QCommandLineOption createLogOption("create-log", "What happened to each create, appended.", "file");
    const QCommandLineOption keyringOption("keyring", "Where the token is kept across runs.", "dir");
    const QCommandLineOption sessionLogOption("session-log", "Starts and sign-outs, appended.", "file");
    const QCommandLineOption killInSignOutOption("kill-in-sign-out",
                                                 "The moment of the first sign-out to die at.", "n");
    const QCommandLineOption signalInSignOutOption("signal-in-sign-out",
                                                   "SIGTERM at that moment instead of a kill.");
    const QCommandLineOption holdInSignOutOption("hold-in-sign-out",
                                                 "Holds the write lock through the first sign-out.");
    parser.addOptions({storeOption, serviceOption, tokenOption, userOption, scriptOption,
                       serviceTimeoutOption, requestTimeoutOption, wallOffsetOption, conflictLogOption,
                       otherTokenOption, otherUserOption, accountLogOption, positionFileOption,
                       createLogOption, keyringOption, sessionLogOption, killInSignOutOption,
                       signalInSignOutOption, holdInSignOutOption});
    parser.process(app);
    createLogPath = parser.value(createLogOption);
    sessionLogPath = parser.value(sessionLogOption);
    const QString keyring = parser.value(keyringOption);
    if (!createLogPath.isEmpty()) {
        QLoggingCategory::setFilterRules(QStringLiteral("cadrel.sync.debug=true"));
        qInstallMessageHandler(engineMessage);
    }

    QFile scriptFile(parser.value(scriptOption));
    if (!scriptFile.open(QIODevice::ReadOnly))
        return badInput;
    const QJsonDocument script = QJsonDocument::fromJson(scriptFile.readAll());
    if (!script.isArray() || parser.value(storeOption).isEmpty())
        return badInput;

    try {
        LibraryStore store(LibraryStoreConfig::onDisk(parser.value(storeOption)));
        // The application's start: an emptying a sign-out left owed is done before anything else.
        const QString storeFile = store.config().storage.filePath;
        QStringList titles;
        const bool wipeOwed = OwedWipe::owed(storeFile);
        // Read before the retry's emptying ends the record: a sign-out cut short is finished below.
        const std::optional<QStringList> signInsSinceSignOut = OwedWipe::signInsSinceSignOut({storeFile});
        if (wipeOwed) {
            for (const CachedPromptPtr& prompt : store.allPrompts(true)) {
                if (prompt->title().size() >= 5)
                    titles << prompt->title();
            }
        }
        StoreEraseRetry eraseRetry(store, {storeFile});
        // The emptying goes on on a thread of its own while the start goes on; what it left is
        // logged once it and the retry's follow-up have ended, or the retry says why not.
        while (wipeOwed && (store.emptyingRuns() || (eraseRetry.owed() && !eraseRetry.notice())))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (wipeOwed)
            logSession(QStringLiteral("wipe-owed at start: titles left %1 of %2%3")
                           .arg(titlesLeft(storeFile, titles))
                           .arg(titles.size())
                           .arg(eraseRetry.owed() ? QStringLiteral(", still owed") : QString()));
        const APIClientConfig config{QUrl(parser.value(serviceOption)), "macos", "CadrelChaos/1.0", "1.0"};
        std::unique_ptr<TokenStore> tokenStore;
        if (keyring.isEmpty())
            tokenStore = std::make_unique<cadrel::test::MemoryTokenStore>(parser.value(tokenOption));
        else
            tokenStore = std::make_unique<FileTokenStore>(keyring + QStringLiteral("/token"));
        WatchedAPIClient api(config, nullptr, std::move(tokenStore), nullptr,
                             keyring.isEmpty() ? APIClient::TokenLoading::atOnce
                                               : APIClient::TokenLoading::later);
        if (!keyring.isEmpty()) {
            // The application's start: whatever a sign-out recorded is honoured before the token is.
            api.setOwedTokenRemovalMarker(keyring + QStringLiteral("/sign-out-owed"));
            if (signInsSinceSignOut)
                api.honourSignOut(*signInsSinceSignOut);
            QCoro::waitFor(api.restoreToken());
            while (api.isKeepingToken())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (api.currentToken()) {
                logSession(QStringLiteral("start signed-in"));
            } else {
                logSession(QFile::exists(keyring + QStringLiteral("/token"))
                               ? QStringLiteral("start signed-out keyring-holds-token")
                               : QStringLiteral("start signed-out keyring-empty"));
                // Signed out: the user signs in again.
                OwedWipe::signInFollows(
                    storeFile, QString::fromLatin1(OwedTokenRemoval::fingerprint(parser.value(tokenOption))));
                api.setToken(parser.value(tokenOption));
            }
        }
        if (parser.isSet(requestTimeoutOption)) {
            RequestLimits limits = api.limits();
            limits.idleTimeout = std::chrono::milliseconds(parser.value(requestTimeoutOption).toLongLong());
            api.setLimits(limits);
        }
        cadrel::test::SteppedClock clock;
        clock.setOffset(std::chrono::milliseconds(parser.value(wallOffsetOption).toLongLong()));
        SyncCoordinator sync(&api, &store);
        sync.setClock(clock);
        if (parser.isSet(serviceTimeoutOption))
            sync.setServiceRequestTimeout(
                std::chrono::milliseconds(parser.value(serviceTimeoutOption).toLongLong()));
        if (!QCoro::waitFor(sync.prepareForUser(parser.value(userOption).toLongLong())))
            return noPull;
        QObject::connect(&sync, &SyncEngine::accountEnded, &eraseRetry, &StoreEraseRetry::queueTry);
        ChaosClient client(api, store, sync, parser.value(conflictLogOption));
        client.setClock(clock);
        client.killInSignOut(parser.value(killInSignOutOption).toInt(), parser.isSet(signalInSignOutOption));
        // SIGTERM, SIGINT and SIGHUP are a quit, as in the application.
        cadrel::app::QuitSignals quitSignals;
        QObject::connect(&quitSignals, &cadrel::app::QuitSignals::received,
                         [&] { quitAsTheApplication(api, store, sync); });
        client.holdInSignOut(parser.isSet(holdInSignOutOption));
        client.setAccounts(parser.value(userOption).toLongLong(), parser.value(tokenOption),
                           {parser.value(otherTokenOption), parser.value(otherUserOption).toLongLong()},
                           parser.value(accountLogOption), parser.value(positionFileOption));
        return QCoro::waitFor(client.run(script.array()));
    } catch (const StoreError& error) {
        std::fprintf(stderr, "cadrel-chaos-client: %s\n", qPrintable(error.message()));
        return storeFailed;
    }
}

#include "main.moc"
