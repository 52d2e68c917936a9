#pragma once

#include "tests/support/FakeFaultPlan.h"
#include "tests/support/FakeRequest.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace cadrel::test {

// An in-process stand-in for the maker's web service, served over real HTTP on 127.0.0.1 from a
// background thread. Tests talk to it through `baseUrl()` and inspect or arrange its state directly;
// every method is thread-safe (handlers run on the server's threads, tests call from the Qt thread).
class FakeService {
public:
    struct Account {
        qint64 userId = 0;
        QString token;
    };

    // Serves on the given port, or on a free one when `port` is 0. Aborts when it cannot listen.
    explicit FakeService(quint16 port = 0);
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    QUrl baseUrl() const;
    quint16 port() const;
    // Stops listening (connections are refused) while keeping every account and record; restart()
    // listens on the same port again.
    void stop();
    void restart();

    // ---- accounts ----
    qint64 addUser(const QString& username, const QString& email, const QString& password,
                   bool verified = true);
    // A verified user with a valid bearer token, ready for authenticated requests.
    Account addSignedInUser(const QString& username = "tester", const QString& password = "password123");
    QString issueToken(qint64 userId);
    void revokeToken(const QString& token);
    std::optional<qint64> userForToken(const QString& token) const;
    std::optional<QJsonObject> user(qint64 userId) const;
    // The code the service "e-mailed" at registration (or resend), by user name or e-mail.
    std::optional<QString> verificationCode(const QString& identifier) const;
    // The token of the last password-reset e-mail for that address.
    std::optional<QString> passwordResetToken(const QString& email) const;
    // Binds a started web sign-in (by its state) to a user and returns the one-time code that
    // "/api/auth/exchange" accepts with that state and the client's nonce.
    QString completeWebSignIn(const QString& state, qint64 userId);

    // ---- library state, as the service would answer it ----
    QJsonArray prompts(qint64 userId, bool includeDeleted = true) const;
    std::optional<QJsonObject> prompt(qint64 userId, qint64 promptId) const;
    QJsonArray collections(qint64 userId, bool includeDeleted = true) const;
    QList<qint64> collectionPromptIds(qint64 userId, qint64 collectionId) const;
    QJsonArray versions(qint64 userId, qint64 promptId) const; // newest first
    QJsonArray stitches(qint64 userId, bool includeDeleted = true) const;
    QJsonArray templates(qint64 userId) const;
    QJsonArray changeLog(qint64 userId) const;

    // ---- seeding (each appends to the user's change log like a request would) ----
    // `fields` take the keys of the prompt record; "collectionId" also files the prompt.
    qint64 addPrompt(qint64 userId, const QJsonObject& fields);
    // Edits as another device would (new content stamp, a version, a change-log entry); returns
    // the updated record, or nothing for an unknown prompt or invalid fields.
    std::optional<QJsonObject> updatePrompt(qint64 userId, qint64 promptId, const QJsonObject& fields);
    // A service that answers an edit of a prompt in its trash as if the prompt were not there (404
    // "Prompt not found"), as seen in the field; off unless a test asks for it.
    void setTrashRefusesEdits(bool refuses);
    // Moves a prompt to the trash, or removes it for good.
    bool deletePrompt(qint64 userId, qint64 promptId, bool permanently = false);
    // `fields`: "name", "icon", "parentId", "sortOrder".
    qint64 addCollection(qint64 userId, const QJsonObject& fields);
    // Renames, moves or trashes a collection as another device would; false for an unknown one.
    bool updateCollection(qint64 userId, qint64 collectionId, const QJsonObject& fields);
    bool deleteCollection(qint64 userId, qint64 collectionId);
    void addPromptToCollection(qint64 collectionId, qint64 promptId);
    qint64 addStitch(qint64 userId, const QString& title, const QList<qint64>& promptIds);
    // A template for everybody (`ownerId` absent, a system template) or for one user.
    qint64 addTemplate(const QJsonObject& fields, std::optional<qint64> ownerId = std::nullopt);
    // Publishes a prompt or collection (`kind` "prompt" or "collection") through a share link,
    // protected by `password` when one is given; returns the link's token.
    QString share(qint64 userId, const QString& kind, qint64 id, const QString& password = {});
    // Stamps follow `now` (still strictly increasing) instead of the system clock.
    void setNow(const QDateTime& now);
    // Stamps follow the system clock shifted by `msecs` (negative: the service's clock is behind).
    void setClockOffset(qint64 msecs);

    // ---- received requests ----
    QList<FakeRequest> requests() const;
    int requestCount() const;
    void clearRequests();

    // ---- fault injection (counted per received request; the request is still logged) ----
    // A queued delay comes on top of the other faults; a drop wins over a queued answer; the
    // random mode applies only to requests that no queued fault touched.
    // Answer `status` (any status, 2xx and 3xx included) with `body` sent as is (possibly empty)
    // and the extra headers, instead of the endpoint. A later call replaces an earlier one.
    void answerNext(int count, int status, const QByteArray& body = {},
                    const QList<QPair<QByteArray, QByteArray>>& headers = {});
    void failNext(int count, int status, const QByteArray& body = {}) { answerNext(count, status, body); }
    void delayNext(int count, std::chrono::milliseconds delay);
    // Close the connection without any answer. Qt sends a read (GET) again, once, when its
    // connection closes before any answer, so one failed read takes dropNext(2); writes go once
    // (SingleSendWrite), so one failed write takes dropNext(1).
    void dropNext(int count);
    // Answer 200 with an empty feed page padded with spaces to `bytes`, sent chunked `chunk` bytes
    // at a time with `interval` between pieces (a trickling or a huge answer).
    void streamNext(int count, qint64 bytes, qint64 chunk, std::chrono::milliseconds interval);
    void setRandomFaults(const FakeRandomFaults& faults);
    // Answers compressed as the client accepts (the default), or always plain: the in-process
    // compression costs more than everything else the service does for a request.
    void setCompressesAnswers(bool compresses);
    void clearFaults();
    int faultsInjected() const;
    FakeFaultCounts faultCounts() const;
    // Keeps the `ordinal`-th request from now (1 is the next one) waiting before it does anything,
    // so a test can act while that request is in flight (kill the client), then let it go on
    // (`proceed`: handled as usual, answered to whoever still listens) or drop it unhandled.
    void holdRequest(int ordinal);
    bool isHoldingRequest() const;
    void releaseHeldRequest(bool proceed);
    // As a service's own request time-out: a held request goes on by itself after `limit` (none:
    // it waits for releaseHeldRequest).
    void setHoldLimit(std::optional<std::chrono::milliseconds> limit);
    // Requests whose handling has not ended yet (a held or delayed one included).
    int requestsInProgress() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace cadrel::test
