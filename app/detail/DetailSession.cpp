/*
 * Runs the slow work behind the detail views as coroutines. Writes are stored locally first, their
 * error is recorded, and then drained() waits for the sync engine before the conflict state is
 * read. Suggestions, templates and downloads go through send(), which keeps the reply in m_sent
 * for the destructor, and answer(), which turns it into a status and body or a transport error for
 * the caller to judge. Since the session can be destroyed during a wait, code after a co_await
 * uses members only once a guard has shown that it still exists.
 */
#include "app/detail/DetailSession.h"

#include "app/common/PromptCopier.h"
#include "app/detail/SuggestionRequest.h"
#include "app/output-editing/ImageUploader.h"
#include "core/api/APIClient.h"
#include "core/api/APIError.h"
#include "core/api/SingleSendWrite.h"
#include "core/api/UploadAddress.h"
#include "core/models/Prompt.h"
#include "core/store/LibraryStore.h"
#include "core/sync/ConflictResolver.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SyncEngine.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

#include <memory>

namespace cadrel::app {

namespace {

core::SyncEngine::ConflictKey promptKey(qint64 id) {
    return {core::SyncKind::prompt, id};
}

} // namespace

DetailSession::DetailSession(core::LibraryStore& store, core::SyncEngine& sync, core::LocalWrites& writes,
                             core::APIClient& api, core::ConflictResolver& conflicts, PromptCopier& copier,
                             QNetworkAccessManager& network, QObject* parent)
    : QObject(parent), m_store(store), m_sync(sync), m_writes(writes), m_api(api), m_conflicts(conflicts),
      m_copier(copier), m_network(network) {}

DetailSession::~DetailSession() {
    // A reply destroyed unanswered would leave its task suspended for good; aborted, each task ends
    // now (views it would update check that they still exist).
    const QList<QPointer<QNetworkReply>> sent = std::exchange(m_sent, {});
    // Each pointer is tested because a reply may already have been deleted, and the list was moved
    // out beforehand so that nothing run by an abort can change it under this loop.
    for (const QPointer<QNetworkReply>& reply : sent) {
        if (reply)
            reply->abort();
    }
}

// A successful write passes an empty string, which clears the error of an earlier one without
// emitting writeFailed.
void DetailSession::record(qint64 promptId, const QString& error) {
    m_lastError = error;
    if (!error.isEmpty())
        emit writeFailed(promptId, error);
}

bool DetailSession::hasConflict(qint64 promptId) const {
    return m_sync.conflict(promptKey(promptId)).has_value();
}

// Polls the engine every 20 ms; when no drain is running the loop is skipped and the caller goes
// on without waiting.
QCoro::Task<bool> DetailSession::drained() {
    using namespace std::chrono_literals;
    // The session and the engine may go away while this waits (the application quitting).
    const QPointer<DetailSession> self(this);
    const QPointer<core::SyncEngine> sync(&m_sync);
    while (sync && sync->isDraining()) {
        co_await QCoro::sleepFor(20ms);
        if (!self)
            co_return false;
    }
    // The loop also ends when the engine is gone, so it is tested again here; a true result lets
    // the caller use m_sync.
    co_return self&& sync;
}

QCoro::Task<DetailSession::SaveOutcome> DetailSession::save(core::CachedPromptPtr prompt,
                                                            core::PromptEdit edit,
                                                            std::optional<std::optional<QString>> madeOn) {
    const qint64 id = prompt->id();
    // madeOn has two levels: an unset outer optional picks the overload without a stamp, while a
    // set one holding an empty inner optional passes that empty stamp on.
    const bool queued =
        madeOn ? m_writes.updatePrompt(prompt, edit, {}, *madeOn) : m_writes.updatePrompt(prompt, edit);
    // The error is read before the wait, as another write made meanwhile could replace what
    // lastError() returns.
    const QString error = queued ? QString() : m_writes.lastError();
    record(id, error);
    // On false the session or the engine is gone, so hasConflict() must not be called; conflict is
    // then false because it was not looked up.
    if (!co_await drained())
        co_return SaveOutcome{queued, false, error};
    co_return SaveOutcome{queued, hasConflict(id), error};
}

QCoro::Task<DetailSession::SaveOutcome> DetailSession::toggle(core::CachedPromptPtr prompt,
                                                              core::WriteOpKind kind) {
    const qint64 id = prompt->id();
    const bool queued = kind == core::WriteOpKind::promptTogglePin ? m_writes.togglePin(prompt)
                                                                   : m_writes.toggleArchive(prompt);
    const QString error = queued ? QString() : m_writes.lastError();
    record(id, error);
    if (!co_await drained())
        co_return SaveOutcome{queued, false, error};
    co_return SaveOutcome{queued, hasConflict(id), error};
}

QCoro::Task<bool> DetailSession::keepMine(core::CachedPromptPtr prompt) {
    const qint64 id = prompt->id();
    const bool queued = m_conflicts.keepMine(promptKey(id));
    record(id, queued ? QString() : m_conflicts.lastError());
    if (!queued)
        co_return false;
    // The result can be ignored because no member is used afterwards; true means the write was
    // queued, not that the service took it.
    co_await drained();
    co_return true;
}

QCoro::Task<bool> DetailSession::useServer(qint64 promptId) {
    const QPointer<DetailSession> self(this);
    const bool stored = co_await m_conflicts.useServer(promptKey(promptId));
    if (!stored && self)
        qWarning("Detail: taking the service's version of prompt %lld failed: %s", promptId,
                 qPrintable(m_conflicts.lastError()));
    co_return stored;
}

void DetailSession::copy(const core::CachedPromptPtr& prompt) {
    m_copier.copy(prompt, CopyOptions{.recordUse = true, .reportCopy = true});
}

// Waits for the reply (which it deletes afterwards) and reads its status and body.
QCoro::Task<DetailSession::Answer> DetailSession::answer(QNetworkReply* sent) {
    // The task may resume inside the reply's own finished signal, where deleting the reply at once
    // is not allowed, so the deleter leaves that to the event loop.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        sent, [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();
    Answer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status code means that no HTTP answer arrived. A 404 does carry one, so it comes back as
    // status 404 with its body and no transport error.
    if (!status.isValid()) {
        answer.transportError.emplace(core::SingleSendWrite::error(*reply),
                                      core::SingleSendWrite::errorString(*reply));
        co_return answer;
    }
    answer.status = status.toInt();
    answer.body = reply->readAll();
    co_return answer;
}

QCoro::Task<DetailSession::Answer> DetailSession::send(QNetworkRequest request, QByteArray verb,
                                                       QByteArray body) {
    // A request carrying the token may only be redirected within its own origin.
    if (request.hasRawHeader("Authorization"))
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* reply = verb == "GET" ? m_network.sendCustomRequest(request, verb, body)
                                         : core::SingleSendWrite::send(m_network, request, verb, body);
    // Drops the entries of replies deleted since the last request, so the list does not keep
    // growing over the life of the session.
    m_sent.removeIf([](const QPointer<QNetworkReply>& sent) { return sent.isNull(); });
    m_sent.append(reply);
    co_return co_await answer(reply);
}

QCoro::Task<DetailSession::SuggestOutcome> DetailSession::suggest(qint64 promptId, bool force) {
    const QUrl base = m_api.getBaseURL();
    const std::optional<QString> token = m_api.currentToken();
    if (!token)
        co_return Failure{core::APIError::unauthorized().errorDescription(), {}};
    const std::optional<QUrl> url = SuggestionRequest::url(base, promptId, force);
    if (!url)
        co_return Failure{core::APIError::serverError(QStringLiteral("Bad URL"), 0).errorDescription(), {}};
    const Answer answer =
        co_await send(SuggestionRequest::make(*url, *token), "POST", QJsonDocument(QJsonObject()).toJson());
    if (answer.transportError)
        co_return Failure{answer.transportError->description(), answer.transportError->detail()};
    // Any 2xx passes this test. A 204 without a body would go on to the parser, give no object and
    // end as the unreadable failure.
    if (answer.status < 200 || answer.status > 299)
        co_return Failure{SuggestionRequest::failureMessage(answer.body), {}};
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body, &parseError);
    const Failure unreadable{QStringLiteral("The suggestions could not be read."), {}};
    // Broken JSON gives a null document, so this one test covers both parse errors and valid JSON
    // with an array at the top.
    if (!doc.isObject())
        co_return unreadable;
    if (std::optional<core::SuggestImprovementsResult> result =
            core::SuggestImprovementsResult::fromJson(doc.object()))
        co_return *result;
    co_return unreadable;
}

QCoro::Task<bool> DetailSession::saveAsTemplate(QJsonObject body) {
    const QUrl base = m_api.getBaseURL();
    const std::optional<QString> token = m_api.currentToken();
    if (!token)
        co_return false;
    QNetworkRequest request(appendedPath(base, QStringLiteral("api/templates")));
    request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(SuggestionRequest::timeoutMs);
    const Answer answer = co_await send(request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact));
    co_return !answer.transportError && answer.status >= 200 && answer.status <= 299;
}

QCoro::Task<DetailSession::Uploaded> DetailSession::uploadImage(QString path) {
    const std::optional<PastedImage> file = ImageUploader::readFile(path);
    if (!file)
        co_return Uploaded::failed(QStringLiteral("\u201C%1\u201D could not be read as an image file.")
                                       .arg(QFileInfo(path).fileName()));
    // An empty result meant the path could not be read as an image; a set failure inside the
    // result is reported as a file that is too large.
    if (file->failure)
        co_return Uploaded::failed(ImageUploader::tooLargeMessage());
    // The base address is read before the upload because the session, through which m_api is
    // reached, may be gone when the wait ends.
    const QUrl base = m_api.getBaseURL();
    const ImageUploader::Outcome outcome =
        co_await ImageUploader::upload(file->data, file->filename, m_api, m_network);
    if (!outcome.url)
        co_return Uploaded::failed(outcome.error, outcome.errorDetail);
    co_return Uploaded{core::UploadAddress::absolute(base, *outcome.url), {}, {}};
}

QCoro::Task<QByteArray> DetailSession::fetch(QUrl url) {
    QNetworkRequest request(url);
    request.setTransferTimeout(15'000);
    const Answer answer = co_await send(request, "GET", QByteArray());
    // An empty array stands for failure, so a successful answer without a body looks the same to
    // the caller.
    if (answer.transportError || answer.status < 200 || answer.status > 299)
        co_return QByteArray();
    co_return answer.body;
}

} // namespace cadrel::app
