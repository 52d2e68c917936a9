#include "app/detail/DetailSession.h"

#include "app/detail/DetailPayload.h"
#include "app/detail/ImageFile.h"
#include "app/detail/SuggestionRequest.h"
#include "core/api/APIClient.h"
#include "core/api/APIError.h"
#include "core/api/UploadAddress.h"
#include "core/models/Prompt.h"
#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"
#include "core/sync/SyncCoordinator.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

#include <memory>

namespace cadrel::app {

namespace {

core::SyncCoordinator::ConflictKey promptKey(qint64 id) {
    return {core::SyncKind::prompt, id};
}

} // namespace

DetailSession::DetailSession(core::LibraryStore& store, core::SyncCoordinator& sync,
                             QNetworkAccessManager& network, QObject* parent)
    : QObject(parent), m_store(store), m_sync(sync), m_network(network), m_writer(store) {}

void DetailSession::record(qint64 promptId, const QString& error) {
    m_lastError = error;
    if (!error.isEmpty())
        emit writeFailed(promptId, error);
}

bool DetailSession::hasConflict(qint64 promptId) const {
    return m_sync.conflict(promptKey(promptId)).has_value();
}

// A drain already running may have read the outbox before this write was stored: wait for it to
// end, then drain once more, so the write is sent now and not with some later edit.
QCoro::Task<> DetailSession::drain() {
    using namespace std::chrono_literals;
    while (m_sync.isDraining())
        co_await QCoro::sleepFor(20ms);
    co_await m_sync.drainQueue();
}

QCoro::Task<DetailSession::SaveOutcome> DetailSession::save(core::CachedPromptPtr prompt) {
    const qint64 id = prompt->id();
    const DetailWriter::Outcome outcome = m_writer.saveEdit(prompt);
    record(id, outcome.error);
    if (!outcome.queued)
        co_return SaveOutcome{false, hasConflict(id), outcome.error};
    co_await drain();
    co_return SaveOutcome{true, hasConflict(id), {}};
}

QCoro::Task<DetailSession::SaveOutcome> DetailSession::toggle(core::CachedPromptPtr prompt,
                                                              core::WriteOpKind kind) {
    const qint64 id = prompt->id();
    const DetailWriter::Outcome outcome = m_writer.toggle(prompt, kind);
    record(id, outcome.error);
    if (outcome.queued)
        co_await drain();
    co_return SaveOutcome{outcome.queued, hasConflict(id), outcome.error};
}

QCoro::Task<bool> DetailSession::keepMine(core::CachedPromptPtr prompt) {
    const qint64 id = prompt->id();
    // The user's own rejected version; the cache may hold the service's by now.
    std::optional<QJsonObject> payload = m_writer.conflictedPayload(id);
    QString error;
    if (!payload)
        payload = DetailPayload::full(*prompt, {}, &error);
    const DetailWriter::Outcome outcome =
        payload ? m_writer.queueOverwrite(id, *payload) : DetailWriter::Outcome{false, error};
    record(id, outcome.error);
    if (!outcome.queued)
        co_return false;
    m_sync.clearConflict(promptKey(id));
    co_await drain();
    co_return true;
}

QCoro::Task<bool> DetailSession::useServer(qint64 promptId) {
    core::APIClient* api = m_sync.api();
    std::optional<core::Prompt> record;
    try {
        record = co_await api->getPrompt(promptId);
    } catch (const std::exception& error) {
        qWarning("Detail: fetching prompt %lld failed: %s", promptId, error.what());
        co_return false;
    }
    try {
        m_store.upsertFromServer(*record);
    } catch (const core::StoreError& error) {
        qWarning("Detail: storing prompt %lld failed: %s", promptId, qPrintable(error.message()));
        co_return false;
    }
    m_sync.clearConflict(promptKey(promptId));
    co_return true;
}

void DetailSession::copy(const core::CachedPromptPtr& prompt) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(prompt->promptText());
    m_writer.touchLastUsed(prompt);
    // Reports nothing back; the copy is done either way.
    m_sync.api()->trackCopy(prompt->id());
}

QCoro::Task<DetailSession::Answer> DetailSession::send(QNetworkRequest request, QByteArray verb,
                                                       QByteArray body) {
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        m_network.sendCustomRequest(request, verb, body), [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();
    Answer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        answer.transportError = reply->errorString();
        co_return answer;
    }
    answer.status = status.toInt();
    answer.body = reply->readAll();
    co_return answer;
}

QCoro::Task<DetailSession::Answer> DetailSession::sendMultipart(QNetworkRequest request, QByteArray data,
                                                                QString filename) {
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    QString safeName = filename;
    safeName.remove('"').remove('\r').remove('\n');
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(safeName));
    part.setBody(data);
    multipart->append(part);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        m_network.post(request, multipart), [](QNetworkReply* r) { r->deleteLater(); });
    multipart->setParent(reply.get());
    co_await reply.get();
    Answer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        answer.transportError = reply->errorString();
        co_return answer;
    }
    answer.status = status.toInt();
    answer.body = reply->readAll();
    co_return answer;
}

QCoro::Task<DetailSession::SuggestOutcome> DetailSession::suggest(qint64 promptId, bool force) {
    core::APIClient* api = m_sync.api();
    const QUrl base = api->getBaseURL();
    const std::optional<QString> token = api->currentToken();
    if (!token)
        co_return core::APIError::unauthorized().errorDescription();
    const std::optional<QUrl> url = SuggestionRequest::url(base, promptId, force);
    if (!url)
        co_return core::APIError::serverError(QStringLiteral("Bad URL"), 0).errorDescription();
    const Answer answer =
        co_await send(SuggestionRequest::make(*url, *token), "POST", QJsonDocument(QJsonObject()).toJson());
    if (answer.transportError)
        co_return *answer.transportError;
    if (answer.status < 200 || answer.status > 299)
        co_return SuggestionRequest::failureMessage(answer.body);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body, &parseError);
    if (!doc.isObject())
        co_return QStringLiteral("The suggestions could not be read.");
    if (std::optional<SuggestImprovementsResult> result = SuggestImprovementsResult::fromJson(doc.object()))
        co_return *result;
    co_return QStringLiteral("The suggestions could not be read.");
}

QCoro::Task<bool> DetailSession::saveAsTemplate(QJsonObject body) {
    core::APIClient* api = m_sync.api();
    const QUrl base = api->getBaseURL();
    const std::optional<QString> token = api->currentToken();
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
    std::variant<QByteArray, QString> file = ImageFile::read(path);
    if (const QString* error = std::get_if<QString>(&file))
        co_return Uploaded{std::nullopt, *error};
    core::APIClient* api = m_sync.api();
    const QUrl base = api->getBaseURL();
    const std::optional<QString> token = api->currentToken();
    if (!token)
        co_return Uploaded{std::nullopt, core::APIError::unauthorized().errorDescription()};
    QNetworkRequest request(appendedPath(base, QStringLiteral("api/upload")));
    request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    request.setTransferTimeout(SuggestionRequest::timeoutMs);
    const Answer answer =
        co_await sendMultipart(request, std::get<QByteArray>(std::move(file)), QFileInfo(path).fileName());
    if (answer.transportError)
        co_return Uploaded{std::nullopt, *answer.transportError};
    const QJsonObject object = QJsonDocument::fromJson(answer.body).object();
    if (answer.status < 200 || answer.status > 299) {
        const QJsonValue error = object.value(QLatin1String("error"));
        co_return Uploaded{std::nullopt,
                           error.isString() ? error.toString() : QStringLiteral("Upload failed")};
    }
    const QJsonValue url = object.value(QLatin1String("url"));
    if (!url.isString() || url.toString().isEmpty())
        co_return Uploaded{std::nullopt, QStringLiteral("Unexpected response from /api/upload")};
    co_return Uploaded{core::UploadAddress::absolute(api->getBaseURL(), url.toString()), {}};
}

QCoro::Task<QByteArray> DetailSession::fetch(QUrl url) {
    QNetworkRequest request(url);
    request.setTransferTimeout(15'000);
    const Answer answer = co_await send(request, "GET", QByteArray());
    if (answer.transportError || answer.status < 200 || answer.status > 299)
        co_return QByteArray();
    co_return answer.body;
}

} // namespace cadrel::app
