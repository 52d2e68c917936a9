/*
 * Runs the fake service on a local port for a test and gives the test direct access to its state.
 * Impl owns the backend, the HTTP server and the thread that serves it; stop() and restart()
 * replace the server but keep the backend, so data and port survive. Methods that touch accounts,
 * library or clock take the backend's mutex, the same one the endpoints run under. Methods for
 * logging and faults go to backend.traffic without it, as the request handlers do.
 */
#include "tests/support/FakeService.h"

#include "tests/support/FakeBackend.h"
#include "tests/support/FakeRoutes.h"
#include "tests/support/FakeTraffic.h"

#include <httplib.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

namespace cadrel::test {

// The backend is declared first and so destroyed last, after the server whose handlers refer to
// it. The thread must be joined before destruction, because destroying a joinable std::thread ends
// the program; shutDown() sees to that.
struct FakeService::Impl {
    FakeBackend backend;
    // Null while the service is stopped; shutDown() and restart() go by this.
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    // Atomic because the test sets it while the server's threads read it.
    std::atomic<bool> compresses{true};

    // Listens on `port` (a free one when 0) and serves from a thread; returns the port or -1.
    int listen(quint16 port) {
        // Each start gets a fresh server, so its settings and routes are set up again below.
        server = std::make_unique<httplib::Server>();
        // Headers and body leave in separate writes; without this, Nagle holds the body until the
        // client's delayed ACK, and every request on a kept-alive connection waits about 40 ms.
        server->set_tcp_nodelay(true);
        // bind_to_any_port() returns the port it was given, while bind_to_port() returns only
        // success or failure, hence the mapping to one port number or -1.
        const int bound = port == 0 ? server->bind_to_any_port("127.0.0.1")
                                    : (server->bind_to_port("127.0.0.1", port) ? port : -1);
        if (bound <= 0)
            return -1;
        // A real service closes a connection left idle for a while, and a write the client sends at
        // that instant is lost with it (the client handles that: it checks before sending again).
        // Here an idle connection stays open for longer than any test runs, so that race is met
        // only by the tests that cause it on purpose; idle connections each hold a worker thread,
        // so there are enough of them, and shutDown() closes the connections still open.
        server->set_keep_alive_timeout(FakeTraffic::idleConnectionSeconds);
        // The server takes ownership of the pool and deletes it.
        server->new_task_queue = [] { return new httplib::ThreadPool(FakeTraffic::workerThreads); };
        // The server compresses whatever the client accepts; without compression the request is
        // read as if it had accepted none (the request object is not const, only the handler's view).
        // Brotli is never offered: the library compresses it at its slowest setting, which takes
        // half a minute for a 20 MB answer (a long sample output); gzip takes well under a second.
        server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            // Runs before the routes, so the request log shows the Accept-Encoding left by these
            // edits and not the one the client sent.
            auto& headers = const_cast<httplib::Request&>(req).headers;
            if (!compresses) {
                headers.erase("Accept-Encoding");
            } else if (const auto accepted = headers.find("Accept-Encoding"); accepted != headers.end()) {
                // Copied before the erase, which invalidates the iterator. An offer of "gzip,
                // deflate, br" becomes "gzip", and an offer of "br" alone becomes none, so that
                // answer goes out uncompressed.
                const std::string offered = accepted->second;
                headers.erase(accepted);
                if (offered.find("gzip") != std::string::npos)
                    headers.emplace("Accept-Encoding", "gzip");
            }
            // Tells the server to go on to the routes as usual.
            return httplib::Server::HandlerResponse::Unhandled;
        });
        FakeRoutes::install(*server, backend);
        // The thread gets the plain pointer, which stays valid because shutDown() joins the thread
        // before it resets the server.
        thread = std::thread([s = server.get()] { s->listen_after_bind(); });
        // The caller may send a request or stop the service right after this returns, so it waits
        // until the serving loop has really started.
        while (!server->is_running())
            std::this_thread::yield();
        return bound;
    }

    // Does nothing when already stopped, so the destructor may follow an explicit stop(). The
    // order of the steps matters: traffic, listener, open connections, and only then the join.
    void shutDown() {
        if (!server)
            return;
        // Handlers may be sitting in traffic.wait() or traffic.hold(), and the join below returns
        // only when they have finished, so the traffic is stopped first.
        backend.traffic.stop();
        server->stop();
        // Idle keep-alive connections would otherwise hold the worker threads until they time out.
        FakeTraffic::shutdownConnections(backend.port, std::nullopt);
        thread.join();
        // Marks the service as stopped, and only after the join, since the thread uses the server
        // until then.
        server.reset();
    }
};

// Starts serving at once; a port that cannot be had ends the test program, as no test could go on
// without the service.
FakeService::FakeService(quint16 port) : d(std::make_unique<Impl>()) {
    // Writing to a connection the client already closed must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);

    const int bound = d->listen(port);
    if (bound <= 0)
        qFatal("FakeService: cannot listen on 127.0.0.1:%d", int(port));
    // Stores the port that was really bound, which for a requested 0 is known only now. restart()
    // listens on this one again, so addresses handed out earlier remain valid.
    d->backend.port = bound;
    d->backend.baseUrl = QString("http://127.0.0.1:%1").arg(bound);
    d->backend.library.setBaseUrl(d->backend.baseUrl);
}

FakeService::~FakeService() {
    d->shutDown();
}

// Keeps the backend, so accounts, prompts and the port are still there after restart().
void FakeService::stop() {
    d->shutDown();
}

// Has no effect while the service is running. The traffic is resumed before listening, so the
// first new request does not meet a stopped one.
void FakeService::restart() {
    if (d->server)
        return;
    d->backend.traffic.resume();
    if (d->listen(static_cast<quint16>(d->backend.port)) <= 0)
        qFatal("FakeService: cannot listen again on 127.0.0.1:%d", d->backend.port);
}

QUrl FakeService::baseUrl() const {
    return QUrl(d->backend.baseUrl);
}

quint16 FakeService::port() const {
    return static_cast<quint16>(d->backend.port);
}

// Goes straight to the accounts without an HTTP request, so it neither appears in the request log
// nor uses up a fault. The same holds for the other state methods below.
qint64 FakeService::addUser(const QString& username, const QString& email, const QString& password,
                            bool verified) {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.accounts.addUser(username, email, password, verified);
}

FakeService::Account FakeService::addSignedInUser(const QString& username, const QString& password) {
    std::lock_guard lock(d->backend.mutex);
    const qint64 id = d->backend.accounts.addUser(username, username + "@example.com", password, true);
    return {id, d->backend.accounts.issueToken(id)};
}

QString FakeService::issueToken(qint64 userId) {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.accounts.issueToken(userId);
}

void FakeService::revokeToken(const QString& token) {
    std::lock_guard lock(d->backend.mutex);
    d->backend.accounts.revokeToken(token);
}

// The same lookup that the endpoints use to authenticate a request, so it tells whether a token
// would be accepted now.
std::optional<qint64> FakeService::userForToken(const QString& token) const {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.accounts.userForToken(token);
}

std::optional<QJsonObject> FakeService::user(qint64 userId) const {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.accounts.userJson(userId);
}

std::optional<QString> FakeService::verificationCode(const QString& identifier) const {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.accounts.verificationCode(identifier);
}

std::optional<QString> FakeService::passwordResetToken(const QString& email) const {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.accounts.passwordResetToken(email);
}

// Binds a sign-in state to the given user through the accounts, without opening the sign-in page.
QString FakeService::completeWebSignIn(const QString& state, qint64 userId) {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.accounts.bindWebSignIn(state, userId);
}

QJsonArray FakeService::prompts(qint64 userId, bool includeDeleted) const {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.library.prompts(userId, includeDeleted);
}

std::optional<QJsonObject> FakeService::prompt(qint64 userId, qint64 promptId) const {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.library.prompt(userId, promptId);
}

QJsonArray FakeService::collections(qint64 userId, bool includeDeleted) const {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.library.collections(userId, includeDeleted);
}

QList<qint64> FakeService::collectionPromptIds(qint64 userId, qint64 collectionId) const {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.library.collectionPromptIds(userId, collectionId);
}

QJsonArray FakeService::versions(qint64 userId, qint64 promptId) const {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.library.versions(userId, promptId);
}

QJsonArray FakeService::stitches(qint64 userId, bool includeDeleted) const {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.library.stitches(userId, includeDeleted);
}

QJsonArray FakeService::templates(qint64 userId) const {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.library.templates(userId);
}

QJsonArray FakeService::changeLog(qint64 userId) const {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.library.changeLog(userId);
}

qint64 FakeService::addPrompt(qint64 userId, const QJsonObject& fields) {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.library.addPrompt(userId, fields);
}

// Uses the library method behind the PUT endpoint, but passes no If-Unmodified-Since stamp. A
// status other than 200 becomes nullopt, so the reason for a refusal is not passed on.
std::optional<QJsonObject> FakeService::updatePrompt(qint64 userId, qint64 promptId,
                                                     const QJsonObject& fields) {
    std::lock_guard lock(d->backend.mutex);
    const FakeReply reply = d->backend.library.updatePrompt(userId, promptId, fields, std::nullopt);
    return reply.status == 200 ? std::optional(reply.body.toObject()) : std::nullopt;
}

// Chooses between the two methods behind the DELETE endpoints: the plain one or the one under
// "/permanent".
bool FakeService::deletePrompt(qint64 userId, qint64 promptId, bool permanently) {
    std::lock_guard lock(d->backend.mutex);
    const FakeReply reply = permanently ? d->backend.library.purgePrompt(userId, promptId)
                                        : d->backend.library.deletePrompt(userId, promptId);
    return reply.status == 200;
}

qint64 FakeService::addCollection(qint64 userId, const QJsonObject& fields) {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.library.addCollection(userId, fields);
}

bool FakeService::updateCollection(qint64 userId, qint64 collectionId, const QJsonObject& fields) {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.library.updateCollection(userId, collectionId, fields).status == 200;
}

bool FakeService::deleteCollection(qint64 userId, qint64 collectionId) {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.library.deleteCollection(userId, collectionId).status == 200;
}

// Takes no user id and returns nothing, unlike the endpoint that adds prompts to a collection.
void FakeService::addPromptToCollection(qint64 collectionId, qint64 promptId) {
    std::lock_guard lock(d->backend.mutex);
    d->backend.library.addPromptToCollection(collectionId, promptId);
}

qint64 FakeService::addStitch(qint64 userId, const QString& title, const QList<qint64>& promptIds) {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.library.addStitch(userId, title, promptIds);
}

qint64 FakeService::addTemplate(const QJsonObject& fields, std::optional<qint64> ownerId) {
    std::lock_guard lock(d->backend.mutex);
    return d->backend.library.addTemplate(fields, ownerId);
}

// `kind` is "prompt" or "collection", as in the share endpoints. An empty password leaves the
// option out altogether. A reply without a shareToken gives an empty string, which callers should
// check for.
QString FakeService::share(qint64 userId, const QString& kind, qint64 id, const QString& password) {
    std::lock_guard lock(d->backend.mutex);
    QJsonObject options;
    if (!password.isEmpty())
        options.insert("password", password);
    const FakeReply reply = d->backend.library.share(userId, kind, id, options);
    return reply.body.toObject().value("shareToken").toString();
}

void FakeService::setTrashRefusesEdits(bool refuses) {
    std::lock_guard lock(d->backend.mutex);
    d->backend.library.setTrashRefusesEdits(refuses);
}

// Under the lock, so the time does not change in the middle of an endpoint's action.
void FakeService::setNow(const QDateTime& now) {
    std::lock_guard lock(d->backend.mutex);
    d->backend.clock.setNow(now);
}

void FakeService::setClockOffset(qint64 msecs) {
    std::lock_guard lock(d->backend.mutex);
    d->backend.clock.setOffset(msecs);
}

// Needs no state lock, so the log can be read while an endpoint is running.
QList<FakeRequest> FakeService::requests() const {
    return d->backend.traffic.requests();
}

int FakeService::requestCount() const {
    return d->backend.traffic.count();
}

void FakeService::clearRequests() {
    d->backend.traffic.clear();
}

// The request gets this answer in place of the endpoint's, so the state does not change.
void FakeService::answerNext(int count, int status, const QByteArray& body,
                             const QList<QPair<QByteArray, QByteArray>>& headers) {
    d->backend.traffic.faults().answerNext(count, status, body, headers);
}

// A delayed request still reaches its endpoint afterwards, unless another fault applies to it.
void FakeService::delayNext(int count, std::chrono::milliseconds delay) {
    d->backend.traffic.faults().delayNext(count, delay);
}

void FakeService::dropNext(int count) {
    d->backend.traffic.faults().dropNext(count);
}

// An interval of zero sends the bytes without pauses in a chunked body; any other declares the
// length and waits between pieces. The chunk must be above zero.
void FakeService::streamNext(int count, qint64 bytes, qint64 chunk, std::chrono::milliseconds interval) {
    d->backend.traffic.faults().streamNext(count, bytes, chunk, interval);
}

// Read for each request, so it takes effect from the next one on, without a restart.
void FakeService::setCompressesAnswers(bool compresses) {
    d->compresses = compresses;
}

void FakeService::setRandomFaults(const FakeRandomFaults& faults) {
    d->backend.traffic.faults().setRandom(faults);
}

void FakeService::clearFaults() {
    d->backend.traffic.faults().clear();
}

int FakeService::faultsInjected() const {
    return d->backend.traffic.faults().faultsInjected();
}

FakeFaultCounts FakeService::faultCounts() const {
    return d->backend.traffic.faults().faultCounts();
}

// A held request stops in intercept(), after it was logged and before its endpoint runs.
void FakeService::holdRequest(int ordinal) {
    d->backend.traffic.faults().holdRequest(ordinal);
}

void FakeService::setHoldLimit(std::optional<std::chrono::milliseconds> limit) {
    d->backend.traffic.setHoldLimit(limit);
}

bool FakeService::isHoldingRequest() const {
    return d->backend.traffic.isHolding();
}

// Ends the hold in intercept(). There, a hold that reports false cuts the connection without an
// answer, and one that reports true lets the request go on.
void FakeService::releaseHeldRequest(bool proceed) {
    d->backend.traffic.release(proceed);
}

// Route handlers keep a FakeTraffic::Handling for their whole run, holds and delays included. The
// pieces of a streamed answer are sent after the handler has returned.
int FakeService::requestsInProgress() const {
    return d->backend.traffic.inProgress();
}

} // namespace cadrel::test
