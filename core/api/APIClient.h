#pragma once

#include "core/api/APIClientConfig.h"
#include "core/api/RequestLimits.h"
#include "core/api/TokenStore.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <variant>

class QNetworkAccessManager;
class QNetworkReply;

namespace cadrel::core {

class TokenKeeper;
struct AuthResponse;
struct CollectionList;
struct GoogleStartResponse;
struct Prompt;
struct PromptCollection;
struct PromptCounts;
struct PromptsParams;
struct PromptVersion;
struct ShareContext;
struct SharedCollectionResponse;
struct SharedPromptMetadata;
struct Stitch;
struct StitchSummary;
struct SyncDelta;
struct Template;
struct User;

// The one road to the service's REST interface. Lives on the main thread; transfers overlap
// (every operation is a QCoro::Task that suspends while its transfer runs), and each request reads
// the configuration and the token when it is built.
//
// Errors: every operation but trackCopy/trackStitchCopy completes with its result or throws one of
//   - APIError (core/api/APIError.h): a non-2xx answer (serverError with the status, conflict for
//     409 or an error "code" of "CONFLICT"), a path that is not a URL reference (invalidURL), or a
//     request that needs the token while none is held (unauthorized; nothing was sent);
//   - TransportError (core/api/TransportError.h): the transfer failed (connection, 60 s time-out,
//     TLS, a redirect to another origin); never an APIError;
//   - DecodingError (core/api/DecodingError.h): a 2xx answer that does not decode.
// QCoro carries the exception through co_await; catch std::exception for a user-facing what().
// (QCoro::waitFor never returns for a task that throws: tests wait with cadrel::test::awaitTask.)
// The client never retries, nor lets Qt send a write (any method but GET) again: a write whose
// connection closes before its answer ends in a TransportError (RemoteHostClosedError) whether or
// not the service applied it (SingleSendBody), and the caller checks before sending it again.
//
// The result records are only declared here: callers include the headers of those they use
// (core/models/Prompt.h, core/api/AuthResponse.h, ...).
//
// Session expiry: a 401 answer to a request sent with the token clears the token (memory and
// keyring) and posts Notifications::authSessionExpired, but only while the client still holds the
// token that request carried, so a late 401 for an old token never signs out a newer session.
class APIClient : public QObject {
    Q_OBJECT

public:
    enum class Method { get, post, put, patch, delete_ };
    static QByteArray methodName(Method method);
    static std::optional<Method> methodFromName(const QString& name);

    // A protected share answers with its metadata; an open one with the prompt itself.
    using SharedPromptResult = std::variant<Prompt, SharedPromptMetadata>;

    // Extra request headers, applied in order after the standard ones.
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // When the kept token is read: at construction, or by restoreToken (an application's start,
    // whose window must not wait on a keyring that takes long to answer).
    enum class TokenLoading { atOnce, later };

    // The client keeps the token in `tokenStore` (the keyring when none is given) and loads it now,
    // or with TokenLoading::later when restoreToken is awaited.
    // `network` is the process's shared access manager (a private one when none is given).
    APIClient(APIClientConfig config, QNetworkAccessManager* network = nullptr,
              std::unique_ptr<TokenStore> tokenStore = nullptr, QObject* parent = nullptr,
              TokenLoading loading = TokenLoading::atOnce);
    ~APIClient() override;

    // Reads the kept token of a client made with TokenLoading::later, without holding the thread,
    // for as long as the keyring takes (tokenReadDelayed says a wait); every caller meanwhile waits
    // for the same read. A token set meanwhile (a sign-in, a sign-out) stays, and ends the read.
    // A token whose removal an earlier run's sign-out owes is removed instead of read. Finishes at
    // once when there is nothing left to read.
    QCoro::Task<> restoreToken();
    // Why the kept token could not be read by restoreToken (nothing when it was read or none is kept).
    std::optional<TokenStore::SaveFailure> tokenLoadFailure() const { return m_tokenLoadFailure; }
    // Where a removal the keyring still owes is recorded, so that no later run uses the signed-out
    // token, and the next start finishes the removal.
    void setOwedTokenRemovalMarker(const QString& path);
    // Reads the kept token of a client made with TokenLoading::later while the thread waits, as a
    // client made with TokenLoading::atOnce does, but after the marker is set: a token whose
    // removal it records is not read (and left to the application to remove). Such a client
    // borrows the application's session: a token the service refuses is forgotten here only, and
    // its removal is left to the application too.
    void readTokenNow();

    // A start's answer to a sign-out recorded beside the library (OwedWipe::signInsSinceSignOut),
    // before the kept token is read: the kept token is dropped, and removed, unless its
    // fingerprint is one of `signedInSince` (an empty list drops any at once).
    void honourSignOut(const QStringList& signedInSince);

    // Sets the in-memory token at once, and keeps it in the store (present) or removes the kept one
    // (absent) behind: the token serves this run whatever the store does, and no request carries a
    // token once it is unset. tokenSaveFailure says why the store has not done it (yet).
    virtual void setToken(const std::optional<QString>& token);
    std::optional<TokenStore::SaveFailure> tokenSaveFailure() const;
    // Whether the last setToken is still to be carried out in the store.
    bool isKeepingToken() const;
    // Why the removal a sign-out owes could not be recorded on disk (TokenKeeper::unrecordedRemoval).
    std::optional<QString> tokenRemovalUnrecorded() const;
    // Whether a sign-out still owes the keyring's removal of a token (TokenKeeper::removalOwed).
    bool tokenRemovalOwed() const;
    virtual std::optional<QString> currentToken() const;
    virtual QUrl getBaseURL() const;
    virtual QString getClientPlatform() const;
    virtual void updateConfig(const APIClientConfig& config);
    APIClientConfig config() const { return m_config; }
    // Applies to requests sent from now on.
    void setLimits(const RequestLimits& limits) { m_limits = limits; }
    const RequestLimits& limits() const { return m_limits; }
    // What a request that ran out of time reports.
    static QString timeoutMessage();
    // Ends the client's work (the application quitting, or the client going away): every request
    // in flight is aborted, so the tasks awaiting it end with "Operation canceled" instead of
    // staying suspended forever, and later requests fail at once without being sent.
    void shutDown();
    bool isShutDown() const { return m_shutDown; }
    // Whether a request's body is still being handed to the network thread. It takes the body from
    // this thread's event loop, so work done here meanwhile holds the request back: bodiesHandedOver()
    // tells when there is none left to hand over.
    bool isHandingOverBody() const { return m_bodiesHandingOver > 0; }

    // Account
    virtual QCoro::Task<AuthResponse> login(QString identifier, QString password);
    // The service's "register"; the answer object is returned unread.
    virtual QCoro::Task<QJsonObject> registerUser(QString username, QString email, QString password);
    virtual QCoro::Task<AuthResponse> verifyEmail(QString identifier, QString code);
    virtual QCoro::Task<> resendVerificationCode(QString identifier);
    virtual QCoro::Task<> forgotPassword(QString email);
    virtual QCoro::Task<> resetPassword(QString token, QString password);
    virtual QCoro::Task<User> getMe();
    virtual QCoro::Task<AuthResponse> updateProfile(QMap<QString, QString> fields);
    virtual QCoro::Task<AuthResponse> appleSignIn(QString identityToken, std::optional<QJsonObject> user);
    virtual QCoro::Task<> deleteAccount(std::optional<QString> password);
    virtual QCoro::Task<bool> checkUsernameAvailability(QString username);
    virtual QCoro::Task<GoogleStartResponse> googleStart(QString clientNonce);
    virtual QCoro::Task<GoogleStartResponse> appleStart(QString clientNonce);
    virtual QCoro::Task<AuthResponse> exchangeCode(QString code, QString state, QString clientNonce);

    // Prompts
    virtual QCoro::Task<QList<Prompt>> getPrompts(PromptsParams params);
    virtual QCoro::Task<Prompt> getPrompt(qint64 id);
    virtual QCoro::Task<PromptCounts> getPromptCounts();
    virtual QCoro::Task<Prompt> createPrompt(QJsonObject payload);
    // A create whose record the caller does not need: any 2xx answer means the prompt exists,
    // whatever its body holds (unreadable, or beyond the answer cap).
    virtual QCoro::Task<> createPromptIgnoringAnswer(QJsonObject payload);
    // The same with the request's JSON already written: a body of many megabytes is sent without
    // a JSON value of it, and the answer's bytes are let go as they arrive.
    virtual QCoro::Task<> createPromptFromJsonIgnoringAnswer(QByteArray json);
    // Sends "If-Unmodified-Since" with the stamp unchanged when one is given.
    virtual QCoro::Task<Prompt> updatePrompt(qint64 id, QJsonObject data,
                                             std::optional<QString> lastSeenContentUpdatedAt);
    virtual QCoro::Task<> deletePrompt(qint64 id);
    virtual QCoro::Task<QList<Prompt>> getDeletedPrompts();
    virtual QCoro::Task<> restorePrompt(qint64 id);
    virtual QCoro::Task<> permanentlyDeletePrompt(qint64 id);
    virtual QCoro::Task<QMap<QString, bool>> togglePin(qint64 id);
    virtual QCoro::Task<QMap<QString, bool>> toggleArchive(qint64 id);
    // Fire and forget: never throws.
    virtual QCoro::Task<> trackCopy(qint64 id);

    // Versions and share links. Share tokens travel as one encoded path segment; "", "." and ".."
    // fail with APIError::invalidURL.
    virtual QCoro::Task<QList<PromptVersion>> getVersions(qint64 id);
    virtual QCoro::Task<PromptVersion> getVersion(qint64 id, qint64 versionId);
    virtual QCoro::Task<Prompt> restoreVersion(qint64 id, qint64 versionId,
                                               std::optional<QStringList> fields);
    virtual QCoro::Task<QJsonObject> sharePrompt(qint64 id, std::optional<QString> password,
                                                 bool clearPassword, std::optional<qint64> expiresInDays);
    virtual QCoro::Task<> unsharePrompt(qint64 id);
    virtual QCoro::Task<QJsonObject> shareCollection(qint64 id, std::optional<QString> password,
                                                     bool clearPassword, std::optional<qint64> expiresInDays);
    virtual QCoro::Task<> unshareCollection(qint64 id);
    virtual QCoro::Task<SharedPromptResult> getSharedPrompt(QString token);
    virtual QCoro::Task<Prompt> unlockSharedPrompt(QString token, QString password);
    virtual QCoro::Task<SharedCollectionResponse> getSharedCollection(QString token);
    virtual QCoro::Task<SharedCollectionResponse> unlockSharedCollection(QString token, QString password);
    virtual QCoro::Task<ShareContext> getShareContext(QString token);
    virtual QCoro::Task<QJsonObject> saveSharedPrompt(QString token, std::optional<qint64> collectionId);
    virtual QCoro::Task<ShareContext> getCollectionShareContext(QString token);
    virtual QCoro::Task<QJsonObject> saveSharedCollection(QString token);

    // Collections, stitches and templates
    virtual QCoro::Task<QList<PromptCollection>> getCollections();
    // The same list with each record read on its own: one that does not decode is set apart
    // instead of failing the list (the sync engine's reading).
    virtual QCoro::Task<CollectionList> getCollectionList();
    virtual QCoro::Task<PromptCollection> createCollection(QString name, std::optional<qint64> parentId,
                                                           std::optional<QString> icon);
    virtual QCoro::Task<PromptCollection> updateCollection(qint64 id, QJsonObject fields);
    virtual QCoro::Task<> deleteCollection(qint64 id);
    virtual QCoro::Task<QList<PromptCollection>> getDeletedCollections();
    virtual QCoro::Task<> restoreCollection(qint64 id);
    virtual QCoro::Task<> permanentlyDeleteCollection(qint64 id);
    virtual QCoro::Task<> reorderCollections(QList<QJsonObject> entries);
    virtual QCoro::Task<QList<Prompt>> getCollectionPrompts(qint64 id);
    virtual QCoro::Task<> addToCollection(qint64 id, qint64 promptId);
    virtual QCoro::Task<> removeFromCollection(qint64 id, qint64 promptId);
    virtual QCoro::Task<QList<StitchSummary>> getStitches();
    virtual QCoro::Task<Stitch> getStitch(qint64 id);
    virtual QCoro::Task<Stitch> createStitch(std::optional<QString> title, QList<qint64> promptIds);
    virtual QCoro::Task<Stitch> updateStitch(qint64 id, std::optional<QString> title,
                                             std::optional<QString> separator);
    virtual QCoro::Task<Stitch> setStitchPrompts(qint64 id, QList<qint64> promptIds);
    virtual QCoro::Task<> deleteStitch(qint64 id);
    virtual QCoro::Task<> restoreStitch(qint64 id);
    // Fire and forget: never throws.
    virtual QCoro::Task<> trackStitchCopy(qint64 id);
    virtual QCoro::Task<QList<Template>> getTemplates();

    // One page of the change feed.
    virtual QCoro::Task<SyncDelta> getSyncChanges(std::optional<QString> since, std::optional<QString> cursor,
                                                  std::optional<qint64> limit);

    // The request cores: resolve `path` (an absolute path with any query already encoded) against
    // the base URL, send, and return the body of a 2xx answer as it is (possibly empty).
    virtual QCoro::Task<QByteArray> request(Method method, QString path, std::optional<QJsonObject> body,
                                            bool requiresAuth, Headers headers = {});
    // The same with a JSON array body, always sent; only status 409 means a conflict here.
    virtual QCoro::Task<QByteArray> requestArray(Method method, QString path, QJsonArray arrayBody,
                                                 bool requiresAuth);

signals:
    // restoreToken's read has ended.
    void tokenRestored();
    // restoreToken's read is taking long, or broke off and is asked again (`failure` says why).
    void tokenReadDelayed(std::optional<cadrel::core::TokenStore::SaveFailure> failure);
    // tokenSaveFailure changed.
    void tokenKeepingChanged();
    // A request sent with the token the client still holds was answered with success: the service
    // is reachable and accepts the session (an offline session learns it is back from this).
    void sessionAnswered();
    // The last body being handed over is with the network thread, or its request has ended.
    void bodiesHandedOver();

private:
    struct Outgoing;
    // How much of an answer a request reads, and whether a 2xx answer's body matters at all.
    struct AnswerRule {
        std::optional<qint64> cap; // the limits' cap when absent
        bool bodyNeeded = true;
    };
    QCoro::Task<QByteArray> send(Method method, QString path, std::optional<QByteArray> body,
                                 bool requiresAuth, Headers headers, bool readsErrorCode, AnswerRule rule);
    QCoro::Task<QByteArray> sendObject(Method method, QString path, std::optional<QJsonObject> body,
                                       bool requiresAuth, Headers headers, AnswerRule rule);
    // A create is answered with the record it made, the sent text included.
    AnswerRule createAnswerRule(const QByteArray& body, bool bodyNeeded) const;
    void followBodyHandOver(QNetworkReply* reply);
    // The typed wrappers: a GET or POST through the object core, body returned for decoding.
    QCoro::Task<QByteArray> get(QString path, bool requiresAuth);
    // A request answered with one prompt or version: its answer may be as large as the largest
    // prompt anyone can save, not only a page's worth.
    QCoro::Task<QByteArray> requestRecord(Method method, QString path, std::optional<QJsonObject> body,
                                          bool requiresAuth, Headers headers = {});
    QCoro::Task<QByteArray> post(QString path, std::optional<QJsonObject> body, bool requiresAuth);
    static QString sharePath(const QString& prefix, const QString& token, const QString& suffix = {});
    // Absent when no option is set, so the request then goes without a body.
    std::optional<QJsonObject> shareOptions(std::optional<QString> password, bool clearPassword,
                                            std::optional<qint64> expiresInDays) const;

    APIClientConfig m_config;
    RequestLimits m_limits;
    std::optional<QString> m_token;
    QNetworkAccessManager* m_network;
    TokenKeeper* m_tokenKeeper;
    std::optional<TokenStore::SaveFailure> m_tokenLoadFailure;
    enum class TokenRead { done, owed, running };
    TokenRead m_tokenRead = TokenRead::done;
    // Counts the token's changes, so a read that ends after one leaves it alone.
    quint64 m_tokenChanges = 0;
    // The session is the application's (readTokenNow): this client neither removes its token from
    // the keyring nor records a removal, which it could not order with the application's sign-ins.
    bool m_sessionBorrowed = false;
    QList<QPointer<QNetworkReply>> m_inFlight;
    int m_bodiesHandingOver = 0;
    bool m_shutDown = false;
};

} // namespace cadrel::core
