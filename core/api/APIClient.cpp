/*
 * Sends requests to the service over HTTP and turns the answers into typed records or exceptions.
 * An endpoint method builds a path and body and ends in send(), which adds headers and the bearer
 * token, awaits the reply under time and size limits, and maps the outcome to bytes or an error.
 * The token lives in m_token and is stored through TokenKeeper; m_tokenChanges lets a slow read
 * notice that the token changed meanwhile. With delayed loading, restoreToken() or readTokenNow()
 * has to run before authorised requests find the stored token. shutDown() aborts what is in flight
 * and refuses later sends.
 */
#include "core/api/APIClient.h"

#include "core/api/APIError.h"
#include "core/api/AnswerDecoding.h"
#include "core/api/AuthResponse.h"
#include "core/api/CollectionList.h"
#include "core/api/DecodingError.h"
#include "core/api/GoogleStartResponse.h"
#include "core/api/KeychainTokenStore.h"
#include "core/api/NetworkLog.h"
#include "core/api/NotificationCenter.h"
#include "core/api/PromptCounts.h"
#include "core/api/PromptsParams.h"
#include "core/api/ResponseDecoding.h"
#include "core/api/ShareContext.h"
#include "core/api/SingleSendWrite.h"
#include "core/api/TokenKeeper.h"
#include "core/api/TransportError.h"
#include "core/api/URLEncoding.h"
#include "core/models/MeResponse.h"
#include "core/models/Prompt.h"
#include "core/models/PromptCollection.h"
#include "core/models/PromptVersion.h"
#include "core/models/SharedCollectionResponse.h"
#include "core/models/SharedPromptMetadata.h"
#include "core/models/Stitch.h"
#include "core/models/StitchSummary.h"
#include "core/models/SyncDelta.h"
#include "core/models/Template.h"
#include "core/models/User.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace cadrel::core {

namespace decode = ResponseDecoding;

namespace {

QString idText(qint64 id) {
    return QString::number(id);
}

// The word a record's kind is named by, in the refusal below.
template <typename Record> constexpr const char* kindWord();
// The general template has no body, so askedFor() can be used for a further record type only once
// that type has its own specialization here.
template <> constexpr const char* kindWord<Prompt>() {
    return "prompt";
}
template <> constexpr const char* kindWord<PromptCollection>() {
    return "collection";
}
template <> constexpr const char* kindWord<Stitch>() {
    return "stitch";
}

// A record read back for one id is taken only as that record's: a service or a cache on the way
// that answers with another record would otherwise have it stored in the wrong row, or shown as
// the one asked for. It is refused as an answer that cannot be used, as one that cannot be read is.
template <typename Record> Record askedFor(Record record, qint64 id) {
    // Asking for prompt 12 and receiving prompt 15 gives "prompt 15 answered for prompt 12" as the
    // detail; the first arg() fills both %1 places, the next two the answered and the asked id.
    if (record.id != id) {
        const QString kind = QString::fromLatin1(kindWord<Record>());
        throw DecodingError(
            QStringLiteral("%1 %2 answered for %1 %3").arg(kind).arg(record.id).arg(id),
            QStringLiteral("The service sent back another %1 than the one asked for.").arg(kind));
    }
    return record;
}

// Qt reports an HTTP answer with a failure status as a content, protocol or server error. Connection
// and proxy errors (codes below 200: refused, time-out, TLS, a refused redirect) happened below HTTP,
// even when a status line had already arrived.
bool isHTTPAnswer(QNetworkReply::NetworkError error) {
    // A 404 arrives as code 203 and counts as an answer, while an aborted reply has code 5 and
    // does not.
    return error == QNetworkReply::NoError || int(error) >= 200;
}

// Both fields stay empty when the body is no JSON object, so callers need a text of their own to
// fall back on.
struct ErrorBody {
    std::optional<QString> message;
    std::optional<QString> code;
};

// What the watchers of one reply saw; shared with them because they may outlive the request.
struct ReplyWatch {
    // The flags keep the reason for an abort, which the reply itself would report as a plain
    // cancellation in both cases.
    bool timedOut = false;
    bool tooLarge = false;
};

QString sizeText(qint64 bytes) {
    // Whole megabytes, rounded down: 1572864 bytes read "1 MB", and a cap below 1048576 bytes
    // would read "0 MB".
    return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
}

// Aborts the reply once the request's deadline passes or its answer grows beyond the size cap.
// A request's path for the verbose log: no query, and only the service's own words and numeric
// ids; anything else, and whatever follows "share" (a share token, even an all-letter one), is
// left out.
QString loggablePath(const QUrl& url) {
    static const QRegularExpression word(QStringLiteral("^[a-z-]+$"));
    static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    QStringList segments = url.path().split(QLatin1Char('/'));
    bool afterShare = false;
    for (QString& segment : segments) {
        // For /api/share/collection/abcd/save, "share" sets afterShare, "collection" is let
        // through and keeps it set, "abcd" is replaced although it is all letters, and "save" is
        // shown again. The result is /api/share/collection/…/save.
        const bool known =
            number.match(segment).hasMatch() ||
            (word.match(segment).hasMatch() && (!afterShare || segment == QLatin1String("collection")));
        // Has to be worked out before the segment is replaced below, as it compares the original
        // text.
        afterShare =
            segment == QLatin1String("share") || (afterShare && segment == QLatin1String("collection"));
        if (!segment.isEmpty() && !known)
            segment = QStringLiteral("\u2026");
    }
    return segments.join(QLatin1Char('/'));
}

// Puts two timers and a size check on the reply. The timers are its children and the connections
// end with it, so nothing here fires for a deleted reply. The returned flags stay readable for as
// long as the caller holds them.
std::shared_ptr<ReplyWatch> watchReply(QNetworkReply* reply, const RequestLimits& limits) {
    auto watch = std::make_shared<ReplyWatch>();
    const auto expire = [reply, watch] {
        // The flag is set before abort(), because abort() finishes the reply at once and the
        // waiting task may read the flag before it returns.
        watch->timedOut = true;
        reply->abort();
    };
    // This timer is never restarted, so it bounds the whole exchange even when data keeps
    // trickling in.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, expire);
    deadline->start(limits.deadline);
    // The idle time-out restarts with every sign of progress in either direction.
    auto* idle = new QTimer(reply);
    idle->setSingleShot(true);
    QObject::connect(idle, &QTimer::timeout, reply, expire);
    idle->start(limits.idleTimeout);
    const auto restartIdle = [idle] { idle->start(); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, idle, restartIdle);
    QObject::connect(reply, &QNetworkReply::downloadProgress, idle, restartIdle);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, idle, restartIdle);

    const qint64 cap = limits.maxAnswerBytes;
    const auto exceeds = [reply, watch, cap](qint64 bytes) {
        // An answer of exactly the cap passes. Once the flag is set, further progress signals are
        // ignored and the reply is aborted only once for its size.
        if (bytes <= cap || watch->tooLarge)
            return;
        watch->tooLarge = true;
        reply->abort();
    };
    // A declared length above the cap ends the request as soon as the headers are in, before the
    // body is downloaded.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, exceeds] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            exceeds(length.toLongLong());
    });
    // Counts what has really arrived, which covers answers that declare no length.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [exceeds](qint64 received, qint64) { exceeds(received); });
    return watch;
}

ErrorBody readErrorBody(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A body that is not JSON, such as a proxy's HTML page, or that holds a JSON array, yields an
    // empty result rather than an exception; the HTTP status still decides the error.
    if (!document.isObject())
        return {};
    const QJsonObject object = document.object();
    ErrorBody result;
    // Only strings are taken; a number or an object under either key is treated as absent.
    if (object.value(QStringLiteral("error")).isString())
        result.message = object.value(QStringLiteral("error")).toString();
    if (object.value(QStringLiteral("code")).isString())
        result.code = object.value(QStringLiteral("code")).toString();
    return result;
}

QJsonArray idArray(const QList<qint64>& ids) {
    // Order and duplicates are kept as given, and an empty list becomes [] rather than a missing
    // value.
    QJsonArray array;
    for (qint64 id : ids)
        array.append(id);
    return array;
}

} // namespace

QByteArray APIClient::methodName(Method method) {
    switch (method) {
    case Method::get:
        return "GET";
    case Method::post:
        return "POST";
    case Method::put:
        return "PUT";
    case Method::patch:
        return "PATCH";
    case Method::delete_:
        return "DELETE";
    }
    // Reached only by a value outside the enumeration; the switch covers each named method.
    return "GET";
}

std::optional<APIClient::Method> APIClient::methodFromName(const QString& name) {
    // The names come from methodName(), so the two directions agree. The match is exact and
    // case-sensitive: "PATCH" is found, "patch" is not. A new method has to be added to this list
    // as well as to the switch.
    for (Method method : {Method::get, Method::post, Method::put, Method::patch, Method::delete_}) {
        if (name == QLatin1String(methodName(method)))
            return method;
    }
    return std::nullopt;
}

// A null network gets a manager owned by this client, while one passed in keeps its owner. A null
// token store is replaced by the keychain store. With TokenLoading::atOnce the token is read
// before the constructor returns; otherwise the read is owed, and requests that need a token fail
// as unauthorized until it has been made or setToken() supplies one.
APIClient::APIClient(APIClientConfig config, QNetworkAccessManager* network,
                     std::unique_ptr<TokenStore> tokenStore, QObject* parent, TokenLoading loading)
    : QObject(parent), m_config(std::move(config)),
      m_network(network ? network : new QNetworkAccessManager(this)),
      m_tokenKeeper(new TokenKeeper(
          tokenStore ? std::move(tokenStore) : std::make_unique<KeychainTokenStore>(), this)) {
    connect(m_tokenKeeper, &TokenKeeper::keepingChanged, this, &APIClient::tokenKeepingChanged);
    connect(m_tokenKeeper, &TokenKeeper::readDelayed, this, &APIClient::tokenReadDelayed);
    if (loading == TokenLoading::atOnce)
        m_token = m_tokenKeeper->readNow();
    else
        m_tokenRead = TokenRead::owed;
}

void APIClient::setOwedTokenRemovalMarker(const QString& path) {
    m_tokenKeeper->setOwedRemovalMarker(path);
}

// Reads the token without suspending and marks the session as borrowed: a later 401 then clears
// the token in memory but does not tell the keeper to drop it from the store.
void APIClient::readTokenNow() {
    m_token = m_tokenKeeper->readNow();
    m_tokenRead = TokenRead::done;
    m_sessionBorrowed = true;
}

std::optional<TokenStore::SaveFailure> APIClient::tokenSaveFailure() const {
    return m_tokenKeeper->failure();
}

bool APIClient::isKeepingToken() const {
    return m_tokenKeeper->isKeeping();
}

std::optional<QString> APIClient::tokenRemovalUnrecorded() const {
    return m_tokenKeeper->unrecordedRemoval();
}

bool APIClient::tokenRemovalOwed() const {
    return m_tokenKeeper->removalOwed();
}

// Makes the owed read once, however many callers ask. The first caller reads, callers that come
// during the read wait for tokenRestored, and later ones return at once.
QCoro::Task<> APIClient::restoreToken() {
    if (m_tokenRead == TokenRead::done)
        co_return;
    // The client may be destroyed while the read is suspended, so self is checked before a member
    // is touched again.
    QPointer<APIClient> self(this);
    if (m_tokenRead == TokenRead::running) {
        co_await qCoro(this, &APIClient::tokenRestored);
        co_return;
    }
    m_tokenRead = TokenRead::running;
    // If the count is 3 here and setToken() raises it to 4 during the read, the loaded token is
    // older than the one in memory and is dropped. Without this check, a sign-out during the read
    // would be undone by the stored token.
    const quint64 changes = m_tokenChanges;
    TokenStore::Loaded loaded = co_await m_tokenKeeper->read();
    if (!self)
        co_return;
    if (m_tokenChanges == changes)
        m_token = std::move(loaded.token);
    // The failure is recorded even when the token itself was dropped, since it describes the store
    // and not the session.
    m_tokenLoadFailure = std::move(loaded.failure);
    // Set before the signal, so a slot that calls restoreToken() returns at once instead of
    // waiting for a signal that has already gone out.
    m_tokenRead = TokenRead::done;
    emit tokenRestored();
}

// The replies have to be aborted while the members still exist. A QPointer is cleared only in
// ~QObject, so tasks resumed here still find self set and go on to use m_inFlight.
APIClient::~APIClient() {
    shutDown();
}

// With no later sign-ins the whole session ends, in memory and in the store. Otherwise m_token is
// left alone and the keeper is told to owe a removal that spares tokens with the given prints.
void APIClient::honourSignOut(const QStringList& signedInSince) {
    if (signedInSince.isEmpty()) {
        setToken(std::nullopt);
        return;
    }
    QSet<QByteArray> prints;
    for (const QString& print : signedInSince)
        prints.insert(print.toLatin1());
    m_tokenKeeper->oweRemovalSparing(prints);
}

// The change counts in memory at once: the next request uses the new token, or fails as
// unauthorized after a nullopt. Raising m_tokenChanges keeps a running restoreToken() from
// overwriting it, and requests already sent notice the difference through their own copy of the
// token.
void APIClient::setToken(const std::optional<QString>& token) {
    m_token = token;
    ++m_tokenChanges;
    m_tokenKeeper->keep(token);
}

std::optional<QString> APIClient::currentToken() const {
    return m_token;
}

QUrl APIClient::getBaseURL() const {
    return m_config.baseURL;
}

QString APIClient::getClientPlatform() const {
    return m_config.clientPlatform;
}

// Takes effect from the next request. One already sent keeps its address and headers, because
// send() copied them into the network request.
void APIClient::updateConfig(const APIClientConfig& config) {
    m_config = config;
}

// ---- request cores ----

QCoro::Task<QByteArray> APIClient::request(Method method, QString path, std::optional<QJsonObject> body,
                                           bool requiresAuth, Headers headers) {
    co_return co_await sendObject(method, std::move(path), std::move(body), requiresAuth, std::move(headers),
                                  {});
}

QCoro::Task<QByteArray> APIClient::sendObject(Method method, QString path, std::optional<QJsonObject> body,
                                              bool requiresAuth, Headers headers, AnswerRule rule) {
    // No body and an empty object are different things: nullopt sends no bytes, while an empty
    // object sends the two bytes {}.
    std::optional<QByteArray> bytes;
    if (body)
        bytes = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    co_return co_await send(method, std::move(path), std::move(bytes), requiresAuth, std::move(headers), true,
                            rule);
}

QCoro::Task<QByteArray> APIClient::requestArray(Method method, QString path, QJsonArray arrayBody,
                                                bool requiresAuth) {
    QByteArray bytes = QJsonDocument(arrayBody).toJson(QJsonDocument::Compact);
    // The false turns off the reading of the CONFLICT code, so for array bodies only status 409
    // becomes a conflict error.
    co_return co_await send(method, std::move(path), std::move(bytes), requiresAuth, {}, false, {});
}

QString APIClient::timeoutMessage() {
    return QStringLiteral("The service did not answer in time");
}

void APIClient::shutDown() {
    // Set before the aborts: a task that resumes inside abort() and tries another request is then
    // refused by send().
    m_shutDown = true;
    m_tokenKeeper->endPausedRead();
    // Aborting finishes each reply at once, and its task resumes (and ends) inside abort().
    const QList<QPointer<QNetworkReply>> replies = std::exchange(m_inFlight, {});
    // The list was moved out of m_inFlight first, as each resumed task removes its own entry from
    // that member and would otherwise change the list being walked. The QPointer check skips
    // replies deleted by an earlier step of the loop.
    for (const QPointer<QNetworkReply>& reply : replies) {
        if (reply)
            reply->abort();
    }
}

// Counts the request bodies not yet fully passed to the network and emits bodiesHandedOver when
// the last one is through. With two uploads the count is 2; the first completes and makes it 1,
// its later finished signal changes nothing, and the second brings it to 0 and emits.
void APIClient::followBodyHandOver(QNetworkReply* reply) {
    ++m_bodiesHandingOver;
    // Shared by the three connections below, so whichever signal comes first lowers the count and
    // the others leave it alone. A second decrement would announce the hand-over while another
    // body is still on its way.
    auto counted = std::make_shared<bool>(false);
    const auto handedOver = [this, counted] {
        if (std::exchange(*counted, true))
            return;
        if (--m_bodiesHandingOver == 0)
            emit bodiesHandedOver();
    };
    // A total of 0 or -1 (size unknown) says nothing about the body, so equal numbers count only
    // with a positive total.
    connect(reply, &QNetworkReply::uploadProgress, this, [handedOver](qint64 sent, qint64 total) {
        if (total > 0 && sent == total)
            handedOver();
    });
    connect(reply, &QNetworkReply::finished, this, handedOver);
    // A reply deleted unfinished (its network access manager went first) hands nothing over either.
    connect(reply, &QObject::destroyed, this, handedOver);
}

// The one place where requests leave. It returns the body of a 2xx answer and throws otherwise:
// TransportError when no usable HTTP answer came, DecodingError when a needed success body is over
// the cap, APIError for the rest. Member state is used after the wait only where the client is
// known to be alive.
QCoro::Task<QByteArray> APIClient::send(Method method, QString path, std::optional<QByteArray> body,
                                        bool requiresAuth, Headers headers, bool readsErrorCode,
                                        AnswerRule rule) {
    if (m_shutDown)
        throw TransportError(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
    const QUrl reference(path, QUrl::StrictMode);
    if (!reference.isValid())
        throw APIError::invalidURL();
    // A path starting with a slash replaces the path of the base URL: a base path of /v2 with
    // /api/prompts gives /api/prompts, not /v2/api/prompts.
    const QUrl url = m_config.baseURL.resolved(reference);
    if (!url.isValid())
        throw APIError::invalidURL();

    QNetworkRequest request(url);
    // The bearer token may follow a redirect only within the same scheme, host and port.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("User-Agent", m_config.userAgent.toUtf8());
    request.setRawHeader("X-App-Version", m_config.appVersion.toUtf8());
    request.setRawHeader("X-App-Platform", m_config.clientPlatform.toUtf8());
    // Set after the fixed headers, so a caller's header of the same name replaces them.
    // Authorization is set later still, so for an authorised request the session's token wins.
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);

    // A copy of the token this request went out with. It is compared with m_token when the answer
    // comes, as the user may have signed out or in as someone else by then.
    std::optional<QString> sentToken;
    if (requiresAuth) {
        // Without a token the request fails here and nothing is sent; m_token stays empty and no
        // session-expired notification is posted.
        if (!m_token)
            throw APIError::unauthorized();
        sentToken = m_token;
        request.setRawHeader("Authorization", "Bearer " + m_token->toUtf8());
    }

    QPointer<APIClient> self(this);
    const QByteArray verb = methodName(method);
    // deleteLater() instead of delete, because the task can resume inside one of the reply's own
    // signals, where destroying the reply at once would pull it from under its caller. The deleter
    // also runs on each throw below.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        nullptr, [](QNetworkReply* r) { r->deleteLater(); });
    // Only the caller (the drain, which checks the service first) decides whether a write whose
    // answer was lost goes out again. A read may be sent again by Qt: that is what carries it past a
    // kept-alive connection the service closed just as it left.
    if (method == Method::get)
        reply.reset(body ? m_network->sendCustomRequest(request, verb, *body)
                         : m_network->sendCustomRequest(request, verb));
    else
        reply.reset(SingleSendWrite::send(*m_network, request, verb, body.value_or(QByteArray())));
    // A copy for this request alone, which also stays readable after the wait if the client is
    // gone. The rule's cap replaces the general one, whether larger or smaller.
    RequestLimits limits = m_limits;
    limits.maxAnswerBytes = rule.cap.value_or(limits.maxAnswerBytes);
    const auto watch = watchReply(reply.get(), limits);
    if (!rule.bodyNeeded) {
        // A success's body is not read: it may repeat a text of many megabytes. An error's is kept
        // for its message.
        QNetworkReply* answering = reply.get();
        connect(answering, &QNetworkReply::readyRead, answering, [answering] {
            const int status = answering->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status >= 200 && status <= 299)
                answering->skip(answering->bytesAvailable());
        });
    }
    // Requests without bytes to upload are not counted, so bodiesHandedOver does not wait for
    // them.
    if (body && !body->isEmpty())
        followBodyHandOver(reply.get());
    // Drops entries whose reply was deleted elsewhere, which keeps the list to live replies.
    m_inFlight.removeIf([](const QPointer<QNetworkReply>& sent) { return sent.isNull(); });
    m_inFlight.append(reply.get());
    co_await reply.get();
    // If the client was destroyed during the wait, its list went with it. Up to the next check of
    // self, the code uses only locals, the reply and the watch.
    if (self)
        m_inFlight.removeOne(reply.get());

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    qCDebug(lcNetwork).noquote() << verb << loggablePath(url) << "->"
                                 << (statusAttribute.isValid() ? QString::number(statusAttribute.toInt())
                                                               : reply->errorString());
    // Comes before the transfer error, since the abort for size shows up there as a cancellation.
    // With a 200 status the outcome depends on the rule: an ignored body means the write succeeded
    // and returns empty, a needed one throws DecodingError. A 500 stays a server error with its
    // status.
    if (watch->tooLarge) {
        const QString detail =
            QStringLiteral("the service's answer is larger than %1").arg(sizeText(limits.maxAnswerBytes));
        const int answered = statusAttribute.toInt();
        if (answered >= 200 && answered <= 299 && !rule.bodyNeeded)
            co_return QByteArray();
        if (answered >= 200 && answered <= 299)
            throw DecodingError(detail);
        throw APIError::serverError(detail, answered);
    }
    const QNetworkReply::NetworkError transferError = SingleSendWrite::error(*reply);
    // A status alone is not enough: a connection that drops after the 200 line still leaves a
    // truncated body, and its error code below 200 sends it here. A 404 has both a status and an
    // HTTP error code, and goes on to the status handling below.
    if (!statusAttribute.isValid() || !isHTTPAnswer(transferError)) {
        // Asked first, as the abort by a timer leaves the same error code as a cancellation and
        // the caller would not learn that time ran out.
        if (watch->timedOut)
            throw TransportError(QNetworkReply::TimeoutError, timeoutMessage());
        if (transferError != QNetworkReply::NoError)
            throw TransportError(transferError, SingleSendWrite::errorString(*reply));
        throw APIError::networkError(QStringLiteral("Invalid response"));
    }
    // From here on members are read again, so a destroyed client ends the request as cancelled.
    // Endpoint methods rely on this when they read m_limits after awaiting a body they need.
    if (!self)
        throw TransportError(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));

    const int status = statusAttribute.toInt();
    const QByteArray answer = reply->readAll();
    if (status >= 200 && status <= 299) {
        // Announced only if the current token is the one that was sent. When token A's answer
        // arrives after setToken(B), it proves nothing about B's session.
        if (requiresAuth && m_token && m_token == sentToken)
            emit sessionAnswered();
        co_return answer;
    }

    const ErrorBody error = readErrorBody(answer);
    if (status == 401) {
        // Only the session that sent this request ends; a newer token stays signed in.
        if (requiresAuth && m_token && m_token == sentToken) {
            // Clearing the token makes the expiry happen once: if two requests sent with the same
            // token both get a 401, the second finds m_token empty and posts no further
            // notification.
            m_token.reset();
            // Keeps a restoreToken() still waiting for its read from putting the expired token
            // back.
            ++m_tokenChanges;
            // A borrowed session leaves the stored token in place; see readTokenNow().
            if (!m_sessionBorrowed)
                m_tokenKeeper->keep(std::nullopt);
            NotificationCenter::instance().post(Notifications::authSessionExpired);
        }
        throw APIError::serverError(error.message.value_or(QStringLiteral("Session expired")), 401);
    }
    // The code lets a service report a conflict under another failure status: a 412 with code
    // CONFLICT ends here too, unless the request came from requestArray().
    if (status == 409 || (readsErrorCode && error.code == QLatin1String("CONFLICT")))
        throw APIError::conflict(
            error.message.value_or(QStringLiteral("Resource was modified by another client")));
    // Without a message in the body, a 503 reads "Request failed (503)".
    throw APIError::serverError(error.message.value_or(QStringLiteral("Request failed (%1)").arg(status)),
                                status);
}

QCoro::Task<QByteArray> APIClient::get(QString path, bool requiresAuth) {
    co_return co_await request(Method::get, std::move(path), std::nullopt, requiresAuth);
}

QCoro::Task<QByteArray> APIClient::post(QString path, std::optional<QJsonObject> body, bool requiresAuth) {
    co_return co_await request(Method::post, std::move(path), std::move(body), requiresAuth);
}

QCoro::Task<QByteArray> APIClient::requestRecord(Method method, QString path, std::optional<QJsonObject> body,
                                                 bool requiresAuth, Headers headers) {
    // Same path as request(), but with the size cap for a single record instead of the general
    // one, and with the body needed.
    co_return co_await sendObject(method, std::move(path), std::move(body), requiresAuth, std::move(headers),
                                  {m_limits.maxRecordAnswerBytes, true});
}

// Builds the path for a share token, for example /api/share/ + abc + /context. A token that cannot
// be made into one path segment throws invalidURL before anything is sent.
QString APIClient::sharePath(const QString& prefix, const QString& token, const QString& suffix) {
    const std::optional<QString> segment = URLEncoding::pathSegment(token);
    if (!segment)
        throw APIError::invalidURL();
    return prefix + *segment + suffix;
}

// ---- account ----

QCoro::Task<AuthResponse> APIClient::login(QString identifier, QString password) {
    // Sent without a bearer token. The answer is only returned: as with the other sign-in calls,
    // the session starts when the caller passes the token to setToken().
    const QJsonObject body{{QStringLiteral("identifier"), identifier},
                           {QStringLiteral("password"), password}};
    co_return decode::record<AuthResponse>(
        co_await request(Method::post, QStringLiteral("/api/auth/login"), body, false));
}

QCoro::Task<QJsonObject> APIClient::registerUser(QString username, QString email, QString password) {
    const QJsonObject body{{QStringLiteral("username"), username},
                           {QStringLiteral("email"), email},
                           {QStringLiteral("password"), password}};
    co_return decode::object(co_await post(QStringLiteral("/api/auth/register"), body, false));
}

QCoro::Task<AuthResponse> APIClient::verifyEmail(QString identifier, QString code) {
    const QJsonObject body{{QStringLiteral("identifier"), identifier}, {QStringLiteral("code"), code}};
    co_return decode::record<AuthResponse>(
        co_await request(Method::post, QStringLiteral("/api/auth/verify-email"), body, false));
}

QCoro::Task<> APIClient::resendVerificationCode(QString identifier) {
    const QJsonObject body{{QStringLiteral("identifier"), identifier}};
    // The object itself is dropped; the call is there to have the answer parsed. Deletions skip
    // this step and accept any 2xx body.
    decode::object(co_await post(QStringLiteral("/api/auth/resend-verification-code"), body, false));
}

QCoro::Task<> APIClient::forgotPassword(QString email) {
    const QJsonObject body{{QStringLiteral("email"), email},
                           {QStringLiteral("platform"), m_config.clientPlatform}};
    decode::object(co_await post(QStringLiteral("/api/auth/forgot-password"), body, false));
}

QCoro::Task<> APIClient::resetPassword(QString token, QString password) {
    const QJsonObject body{{QStringLiteral("token"), token}, {QStringLiteral("password"), password}};
    decode::object(co_await post(QStringLiteral("/api/auth/reset-password"), body, false));
}

QCoro::Task<User> APIClient::getMe() {
    co_return decode::record<MeResponse>(co_await get(QStringLiteral("/api/auth/me"), true)).user;
}

QCoro::Task<AuthResponse> APIClient::updateProfile(QMap<QString, QString> fields) {
    QJsonObject body;
    // Only the fields in the map are sent, so one left out does not appear in the body at all, not
    // even as null.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        body.insert(it.key(), it.value());
    co_return decode::record<AuthResponse>(
        co_await request(Method::put, QStringLiteral("/api/auth/profile"), body, true));
}

QCoro::Task<AuthResponse> APIClient::appleSignIn(QString identityToken, std::optional<QJsonObject> user) {
    QJsonObject body{{QStringLiteral("identityToken"), identityToken}};
    // The key is left out when there is no user, rather than sent as null.
    if (user)
        body.insert(QStringLiteral("user"), *user);
    co_return decode::record<AuthResponse>(
        co_await request(Method::post, QStringLiteral("/api/auth/apple"), body, false));
}

QCoro::Task<> APIClient::deleteAccount(std::optional<QString> password) {
    // Without a password the request has no body. Success does not clear m_token, so the caller
    // still has to end the session.
    std::optional<QJsonObject> body;
    if (password)
        body = QJsonObject{{QStringLiteral("password"), *password}};
    co_await request(Method::delete_, QStringLiteral("/api/auth/delete-account"), body, true);
}

QCoro::Task<bool> APIClient::checkUsernameAvailability(QString username) {
    const QString path =
        QStringLiteral("/api/auth/username-available?username=") + URLEncoding::queryValue(username);
    // An answer without "available" counts as a name that is taken: {} gives false.
    co_return decode::booleanMap(co_await get(path, false)).value(QStringLiteral("available"), false);
}

QCoro::Task<GoogleStartResponse> APIClient::googleStart(QString clientNonce) {
    // The nonce belongs to the whole sign-in attempt: exchangeCode() sends a client_nonce too, so
    // the caller has to hold on to it.
    const QJsonObject body{{QStringLiteral("client_nonce"), clientNonce},
                           {QStringLiteral("platform"), m_config.clientPlatform}};
    co_return decode::record<GoogleStartResponse>(
        co_await post(QStringLiteral("/api/auth/google/start"), body, false));
}

QCoro::Task<GoogleStartResponse> APIClient::appleStart(QString clientNonce) {
    // The answer has the same shape as googleStart()'s, hence the shared record type.
    const QJsonObject body{{QStringLiteral("client_nonce"), clientNonce},
                           {QStringLiteral("platform"), m_config.clientPlatform}};
    co_return decode::record<GoogleStartResponse>(
        co_await post(QStringLiteral("/api/auth/apple/start"), body, false));
}

QCoro::Task<AuthResponse> APIClient::exchangeCode(QString code, QString state, QString clientNonce) {
    const QJsonObject body{{QStringLiteral("code"), code},
                           {QStringLiteral("state"), state},
                           {QStringLiteral("client_nonce"), clientNonce}};
    co_return decode::record<AuthResponse>(
        co_await request(Method::post, QStringLiteral("/api/auth/exchange"), body, false));
}

// ---- prompts ----

QCoro::Task<QList<Prompt>> APIClient::getPrompts(PromptsParams params) {
    // The answer is awaited into a local first, which keeps the bytes alive in this task while
    // decodeAnswer() is suspended. The byte limit passed along is its threshold for decoding off
    // this thread.
    const QByteArray answer = co_await get(QStringLiteral("/api/prompts") + params.queryString(), true);
    co_return co_await decodeAnswer(answer, m_limits.offThreadDecodeBytes, &decode::recordList<Prompt>);
}

QCoro::Task<Prompt> APIClient::getPrompt(qint64 id) {
    const QByteArray answer =
        co_await requestRecord(Method::get, QStringLiteral("/api/prompts/") + idText(id), std::nullopt, true);
    Prompt record = co_await decodeAnswer(answer, m_limits.offThreadDecodeBytes, &decode::record<Prompt>);
    // Checked after decoding, so a readable record with another id is still refused with a
    // DecodingError and never reaches the caller.
    co_return askedFor(std::move(record), id);
}

QCoro::Task<PromptCounts> APIClient::getPromptCounts() {
    const QByteArray answer = co_await get(QStringLiteral("/api/prompts/counts"), true);
    co_return co_await decodeAnswer(answer, m_limits.offThreadDecodeBytes, &decode::record<PromptCounts>);
}

QCoro::Task<Prompt> APIClient::createPrompt(QJsonObject payload) {
    QByteArray body = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    // The rule needs the size of the body, so it is made before the body is moved into send(). The
    // new record's id is not known beforehand, which is why askedFor() is not used.
    const AnswerRule rule = createAnswerRule(body, true);
    co_return decode::record<Prompt>(
        co_await send(Method::post, QStringLiteral("/api/prompts"), std::move(body), true, {}, true, rule));
}

QCoro::Task<> APIClient::createPromptIgnoringAnswer(QJsonObject payload) {
    co_await createPromptFromJsonIgnoringAnswer(QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

QCoro::Task<> APIClient::createPromptFromJsonIgnoringAnswer(QByteArray json) {
    // With the body not needed, send() discards a success's bytes as they arrive and treats an
    // oversized success as done.
    const AnswerRule rule = createAnswerRule(json, false);
    co_await send(Method::post, QStringLiteral("/api/prompts"), std::move(json), true, {}, true, rule);
}

// The cap grows with the text being created but never falls below the general one: with a general
// cap of 8 MB and 20 MB reckoned for the record, 20 MB applies; with 1 MB reckoned, it stays at 8
// MB.
APIClient::AnswerRule APIClient::createAnswerRule(const QByteArray& body, bool bodyNeeded) const {
    // The record repeats the sent text, perhaps escaped again, plus the service's own fields.
    return {std::max(m_limits.maxAnswerBytes, ContentLimits::recordJsonBytes(body.size())), bodyNeeded};
}

QCoro::Task<Prompt> APIClient::updatePrompt(qint64 id, QJsonObject data,
                                            std::optional<QString> lastSeenContentUpdatedAt) {
    Headers headers;
    // Makes the write conditional on the version the caller last saw. A refusal with 409 reaches
    // the caller as a conflict error. Without a timestamp the header is left out and the write
    // carries no condition.
    if (lastSeenContentUpdatedAt)
        headers.append({"If-Unmodified-Since", lastSeenContentUpdatedAt->toUtf8()});
    const QByteArray answer = co_await requestRecord(
        Method::put, QStringLiteral("/api/prompts/") + idText(id), data, true, headers);
    co_return askedFor(decode::record<Prompt>(answer), id);
}

QCoro::Task<> APIClient::deletePrompt(qint64 id) {
    co_await request(Method::delete_, QStringLiteral("/api/prompts/") + idText(id), std::nullopt, true);
}

QCoro::Task<QList<Prompt>> APIClient::getDeletedPrompts() {
    const QByteArray answer = co_await get(QStringLiteral("/api/prompts/deleted"), true);
    co_return co_await decodeAnswer(answer, m_limits.offThreadDecodeBytes, &decode::recordList<Prompt>);
}

QCoro::Task<> APIClient::restorePrompt(qint64 id) {
    decode::object(co_await post(QStringLiteral("/api/prompts/%1/restore").arg(id), std::nullopt, true));
}

QCoro::Task<> APIClient::permanentlyDeletePrompt(qint64 id) {
    co_await request(Method::delete_, QStringLiteral("/api/prompts/%1/permanent").arg(id), std::nullopt,
                     true);
}

QCoro::Task<QMap<QString, bool>> APIClient::togglePin(qint64 id) {
    // The request carries no wanted state, so the caller learns the outcome from the returned
    // flags.
    co_return decode::booleanMap(
        co_await post(QStringLiteral("/api/prompts/%1/pin").arg(id), std::nullopt, true));
}

QCoro::Task<QMap<QString, bool>> APIClient::toggleArchive(qint64 id) {
    co_return decode::booleanMap(
        co_await post(QStringLiteral("/api/prompts/%1/archive").arg(id), std::nullopt, true));
}

QCoro::Task<> APIClient::trackCopy(qint64 id) {
    // Failures stop here and the caller sees none of them, but the effects inside send() remain: a
    // 401 has already ended the session by the time its exception is caught.
    try {
        decode::object(co_await post(QStringLiteral("/api/prompts/%1/copy").arg(id), std::nullopt, true));
    } catch (const std::exception&) {
        // Copy counts are best effort.
    }
}

// ---- versions and share links ----

QCoro::Task<QList<PromptVersion>> APIClient::getVersions(qint64 id) {
    const QByteArray answer = co_await get(QStringLiteral("/api/prompts/%1/versions").arg(id), true);
    co_return co_await decodeAnswer(answer, m_limits.offThreadDecodeBytes,
                                    &decode::recordList<PromptVersion>);
}

QCoro::Task<PromptVersion> APIClient::getVersion(qint64 id, qint64 versionId) {
    // Read under the record cap, as a single version can hold a whole prompt text, unlike the list
    // above, which uses the general cap.
    const QByteArray answer = co_await requestRecord(
        Method::get, QStringLiteral("/api/prompts/%1/versions/%2").arg(id).arg(versionId), std::nullopt,
        true);
    co_return co_await decodeAnswer(answer, m_limits.offThreadDecodeBytes, &decode::record<PromptVersion>);
}

QCoro::Task<Prompt> APIClient::restoreVersion(qint64 id, qint64 versionId,
                                              std::optional<QStringList> fields) {
    std::optional<QJsonObject> body;
    // No list sends no body, while an empty list sends {"fields":[]}; the two are not merged here.
    if (fields)
        body = QJsonObject{{QStringLiteral("fields"), QJsonArray::fromStringList(*fields)}};
    const QByteArray answer = co_await requestRecord(
        Method::post, QStringLiteral("/api/prompts/%1/versions/%2/restore").arg(id).arg(versionId), body,
        true);
    // The answer is the prompt, so its id is compared with the prompt's id and not with versionId.
    co_return askedFor(decode::record<Prompt>(answer), id);
}

std::optional<QJsonObject> APIClient::shareOptions(std::optional<QString> password, bool clearPassword,
                                                   std::optional<qint64> expiresInDays) const {
    // Collects only the options that were set: seven days and nothing else gives
    // {"expiresInDays":7}. A false clearPassword is not sent, and a password given together with
    // clearPassword sends both keys.
    QJsonObject options;
    if (password)
        options.insert(QStringLiteral("password"), *password);
    if (clearPassword)
        options.insert(QStringLiteral("clearPassword"), true);
    if (expiresInDays)
        options.insert(QStringLiteral("expiresInDays"), *expiresInDays);
    // With nothing set the result is nullopt, so the share request goes out without a body instead
    // of with {}.
    if (options.isEmpty())
        return std::nullopt;
    return options;
}

QCoro::Task<QJsonObject> APIClient::sharePrompt(qint64 id, std::optional<QString> password,
                                                bool clearPassword, std::optional<qint64> expiresInDays) {
    // Built before the co_await: GCC 12 mishandles a conditional temporary inside a co_await operand.
    const std::optional<QJsonObject> body = shareOptions(password, clearPassword, expiresInDays);
    co_return decode::object(co_await post(QStringLiteral("/api/prompts/%1/share").arg(id), body, true));
}

QCoro::Task<> APIClient::unsharePrompt(qint64 id) {
    co_await request(Method::delete_, QStringLiteral("/api/prompts/%1/share").arg(id), std::nullopt, true);
}

QCoro::Task<QJsonObject> APIClient::shareCollection(qint64 id, std::optional<QString> password,
                                                    bool clearPassword, std::optional<qint64> expiresInDays) {
    // Built before the co_await: GCC 12 mishandles a conditional temporary inside a co_await operand.
    const std::optional<QJsonObject> body = shareOptions(password, clearPassword, expiresInDays);
    co_return decode::object(co_await post(QStringLiteral("/api/collections/%1/share").arg(id), body, true));
}

QCoro::Task<> APIClient::unshareCollection(qint64 id) {
    co_await request(Method::delete_, QStringLiteral("/api/collections/%1/share").arg(id), std::nullopt,
                     true);
}

QCoro::Task<APIClient::SharedPromptResult> APIClient::getSharedPrompt(QString token) {
    // The request stays outside the try block, so its own errors, an oversized answer included,
    // reach the caller and are not mistaken for an unprotected prompt.
    const QByteArray answer = co_await requestRecord(
        Method::get, sharePath(QStringLiteral("/api/share/"), token), std::nullopt, false);
    try {
        SharedPromptMetadata metadata = decode::record<SharedPromptMetadata>(answer);
        // Metadata that decodes but asks for no password falls through to the prompt below. Trying
        // the metadata first matters, as a protected share has to be returned as such and not read
        // as a prompt.
        if (metadata.isPasswordRequired())
            co_return SharedPromptResult(std::in_place_type<SharedPromptMetadata>, std::move(metadata));
    } catch (const DecodingError&) {
        // Not protected metadata: read the same answer as the prompt itself.
    }
    // Outside the try block, so an answer that is neither form ends in the DecodingError from this
    // second reading.
    co_return SharedPromptResult(std::in_place_type<Prompt>, decode::record<Prompt>(answer));
}

QCoro::Task<Prompt> APIClient::unlockSharedPrompt(QString token, QString password) {
    // The password travels in the body, which keeps it out of the path and so out of the request
    // log.
    const QJsonObject body{{QStringLiteral("password"), password}};
    const QByteArray answer =
        co_await requestRecord(Method::post, sharePath(QStringLiteral("/api/share/"), token), body, false);
    co_return decode::record<Prompt>(answer);
}

QCoro::Task<SharedCollectionResponse> APIClient::getSharedCollection(QString token) {
    const QByteArray answer = co_await get(sharePath(QStringLiteral("/api/share/collection/"), token), false);
    co_return co_await decodeAnswer(answer, m_limits.offThreadDecodeBytes,
                                    &decode::record<SharedCollectionResponse>);
}

QCoro::Task<SharedCollectionResponse> APIClient::unlockSharedCollection(QString token, QString password) {
    const QJsonObject body{{QStringLiteral("password"), password}};
    co_return decode::record<SharedCollectionResponse>(co_await request(
        Method::post, sharePath(QStringLiteral("/api/share/collection/"), token), body, false));
}

QCoro::Task<ShareContext> APIClient::getShareContext(QString token) {
    // Needs a signed-in user, unlike reading the shared prompt itself: the true makes send() fail
    // without a token.
    const QByteArray answer =
        co_await get(sharePath(QStringLiteral("/api/share/"), token, QStringLiteral("/context")), true);
    co_return co_await decodeAnswer(answer, m_limits.offThreadDecodeBytes, &decode::record<ShareContext>);
}

QCoro::Task<QJsonObject> APIClient::saveSharedPrompt(QString token, std::optional<qint64> collectionId) {
    std::optional<QJsonObject> body;
    // Without a collection the request has no body at all.
    if (collectionId)
        body = QJsonObject{{QStringLiteral("collectionId"), *collectionId}};
    co_return decode::object(
        co_await post(sharePath(QStringLiteral("/api/share/"), token, QStringLiteral("/save")), body, true));
}

QCoro::Task<ShareContext> APIClient::getCollectionShareContext(QString token) {
    const QByteArray answer = co_await get(
        sharePath(QStringLiteral("/api/share/collection/"), token, QStringLiteral("/context")), true);
    co_return co_await decodeAnswer(answer, m_limits.offThreadDecodeBytes, &decode::record<ShareContext>);
}

QCoro::Task<QJsonObject> APIClient::saveSharedCollection(QString token) {
    co_return decode::object(
        co_await post(sharePath(QStringLiteral("/api/share/collection/"), token, QStringLiteral("/save")),
                      std::nullopt, true));
}

// ---- collections, stitches, templates ----

QCoro::Task<QList<PromptCollection>> APIClient::getCollections() {
    const QByteArray answer = co_await get(QStringLiteral("/api/collections"), true);
    co_return co_await decodeAnswer(answer, m_limits.offThreadDecodeBytes,
                                    &decode::recordList<PromptCollection>);
}

QCoro::Task<CollectionList> APIClient::getCollectionList() {
    // The same request as getCollections(), read by a decoder of its own into a CollectionList.
    const QByteArray answer = co_await get(QStringLiteral("/api/collections"), true);
    co_return co_await decodeAnswer(answer, m_limits.offThreadDecodeBytes, &CollectionList::decode);
}

QCoro::Task<PromptCollection> APIClient::createCollection(QString name, std::optional<qint64> parentId,
                                                          std::optional<QString> icon) {
    QJsonObject body{{QStringLiteral("name"), name}};
    if (parentId)
        body.insert(QStringLiteral("parentId"), *parentId);
    if (icon)
        body.insert(QStringLiteral("icon"), *icon);
    co_return decode::record<PromptCollection>(
        co_await request(Method::post, QStringLiteral("/api/collections"), body, true));
}

QCoro::Task<PromptCollection> APIClient::updateCollection(qint64 id, QJsonObject fields) {
    // Only the fields given are sent, as a PATCH, and the answer has to carry the same collection
    // id.
    co_return askedFor(decode::record<PromptCollection>(co_await request(
                           Method::patch, QStringLiteral("/api/collections/") + idText(id), fields, true)),
                       id);
}

QCoro::Task<> APIClient::deleteCollection(qint64 id) {
    co_await request(Method::delete_, QStringLiteral("/api/collections/") + idText(id), std::nullopt, true);
}

QCoro::Task<QList<PromptCollection>> APIClient::getDeletedCollections() {
    const QByteArray answer = co_await get(QStringLiteral("/api/collections/deleted"), true);
    co_return co_await decodeAnswer(answer, m_limits.offThreadDecodeBytes,
                                    &decode::recordList<PromptCollection>);
}

QCoro::Task<> APIClient::restoreCollection(qint64 id) {
    decode::object(co_await post(QStringLiteral("/api/collections/%1/restore").arg(id), std::nullopt, true));
}

QCoro::Task<> APIClient::permanentlyDeleteCollection(qint64 id) {
    co_await request(Method::delete_, QStringLiteral("/api/collections/%1/permanent").arg(id), std::nullopt,
                     true);
}

QCoro::Task<> APIClient::reorderCollections(QList<QJsonObject> entries) {
    // The array keeps the order of the entries, and an empty list sends []. The answer's body is
    // not decoded; a 2xx status is enough.
    QJsonArray array;
    for (const QJsonObject& entry : entries)
        array.append(entry);
    co_await requestArray(Method::put, QStringLiteral("/api/collections/reorder"), array, true);
}

QCoro::Task<QList<Prompt>> APIClient::getCollectionPrompts(qint64 id) {
    const QByteArray answer = co_await get(QStringLiteral("/api/collections/%1/prompts").arg(id), true);
    co_return co_await decodeAnswer(answer, m_limits.offThreadDecodeBytes, &decode::recordList<Prompt>);
}

QCoro::Task<> APIClient::addToCollection(qint64 id, qint64 promptId) {
    // The collection goes in the path and the prompt in the body; removal below puts both ids in
    // the path.
    const QJsonObject body{{QStringLiteral("promptId"), promptId}};
    decode::object(co_await post(QStringLiteral("/api/collections/%1/prompts").arg(id), body, true));
}

QCoro::Task<> APIClient::removeFromCollection(qint64 id, qint64 promptId) {
    co_await request(Method::delete_, QStringLiteral("/api/collections/%1/prompts/%2").arg(id).arg(promptId),
                     std::nullopt, true);
}

QCoro::Task<QList<StitchSummary>> APIClient::getStitches() {
    const QByteArray answer = co_await get(QStringLiteral("/api/stitches"), true);
    co_return co_await decodeAnswer(answer, m_limits.offThreadDecodeBytes,
                                    &decode::recordList<StitchSummary>);
}

QCoro::Task<Stitch> APIClient::getStitch(qint64 id) {
    const QByteArray answer = co_await get(QStringLiteral("/api/stitches/") + idText(id), true);
    Stitch record = co_await decodeAnswer(answer, m_limits.offThreadDecodeBytes, &decode::record<Stitch>);
    co_return askedFor(std::move(record), id);
}

QCoro::Task<Stitch> APIClient::createStitch(std::optional<QString> title, QList<qint64> promptIds) {
    // The ids are always sent, as [] when there are none, while the title's key is left out if no
    // title is given.
    QJsonObject body{{QStringLiteral("promptIds"), idArray(promptIds)}};
    if (title)
        body.insert(QStringLiteral("title"), *title);
    co_return decode::record<Stitch>(
        co_await request(Method::post, QStringLiteral("/api/stitches"), body, true));
}

QCoro::Task<Stitch> APIClient::updateStitch(qint64 id, std::optional<QString> title,
                                            std::optional<QString> separator) {
    // With neither value set this still sends {}, unlike shareOptions(), which then drops the
    // body.
    QJsonObject body;
    if (title)
        body.insert(QStringLiteral("title"), *title);
    if (separator)
        body.insert(QStringLiteral("separator"), *separator);
    co_return askedFor(decode::record<Stitch>(co_await request(
                           Method::put, QStringLiteral("/api/stitches/") + idText(id), body, true)),
                       id);
}

QCoro::Task<Stitch> APIClient::setStitchPrompts(qint64 id, QList<qint64> promptIds) {
    // Sends the complete list in the wanted order, not a difference, so a caller has to include
    // the prompts that should stay.
    const QJsonObject body{{QStringLiteral("promptIds"), idArray(promptIds)}};
    co_return askedFor(decode::record<Stitch>(co_await request(
                           Method::put, QStringLiteral("/api/stitches/%1/prompts").arg(id), body, true)),
                       id);
}

QCoro::Task<> APIClient::deleteStitch(qint64 id) {
    co_await request(Method::delete_, QStringLiteral("/api/stitches/") + idText(id), std::nullopt, true);
}

QCoro::Task<> APIClient::restoreStitch(qint64 id) {
    decode::object(co_await post(QStringLiteral("/api/stitches/%1/restore").arg(id), std::nullopt, true));
}

QCoro::Task<> APIClient::trackStitchCopy(qint64 id) {
    // As with trackCopy(), a failure never reaches the caller, though a 401 still ends the
    // session.
    try {
        decode::object(co_await post(QStringLiteral("/api/stitches/%1/copy").arg(id), std::nullopt, true));
    } catch (const std::exception&) {
        // Copy counts are best effort.
    }
}

QCoro::Task<QList<Template>> APIClient::getTemplates() {
    const QByteArray answer = co_await get(QStringLiteral("/api/templates"), true);
    co_return co_await decodeAnswer(answer, m_limits.offThreadDecodeBytes, &decode::recordList<Template>);
}

// ---- change feed ----

QCoro::Task<SyncDelta> APIClient::getSyncChanges(std::optional<QString> since, std::optional<QString> cursor,
                                                 std::optional<qint64> limit) {
    QStringList parts;
    // Each parameter appears only when given: cursor abc and limit 50 make
    // /api/sync/changes?cursor=abc&limit=50, and with none the path has no question mark. The two
    // texts are encoded, as a raw & in a cursor would begin another parameter; the number needs no
    // encoding.
    if (since)
        parts << QStringLiteral("since=") + URLEncoding::queryValue(*since);
    if (cursor)
        parts << QStringLiteral("cursor=") + URLEncoding::queryValue(*cursor);
    if (limit)
        parts << QStringLiteral("limit=") + QString::number(*limit);
    QString path = QStringLiteral("/api/sync/changes");
    if (!parts.isEmpty())
        path += QLatin1Char('?') + parts.join(QLatin1Char('&'));
    const QByteArray answer = co_await get(path, true);
    co_return co_await decodeAnswer(answer, m_limits.offThreadDecodeBytes, &decode::record<SyncDelta>);
}

} // namespace cadrel::core
