/*
 * Sends chat requests to OpenRouter and checks whether a key is accepted. stream() builds the
 * request and body, sends them once and hands the reply to an OpenRouterStream, which reads the
 * answer. checkKey() is a coroutine that waits for its reply and returns failures as a
 * KeyCheckResult instead of throwing. Both trim the key first, refuse an empty one without any
 * network traffic, and forbid redirects.
 */
#include "core/openrouter/OpenRouterClient.h"

#include "core/api/SingleSendWrite.h"
#include "core/api/TransportError.h"
#include "core/openrouter/OpenRouterAddress.h"
#include "core/openrouter/OpenRouterError.h"
#include "core/openrouter/OpenRouterResponses.h"
#include "core/openrouter/OpenRouterStream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace cadrel::core {
namespace {

// Removes whitespace at both ends, line breaks included, so a key of blanks alone counts as empty
// in both callers.
QString trimmedKey(const QString& key) {
    return key.trimmed();
}

// The key must not follow a redirect anywhere: a 3xx is reported like any other refusal.
void forbidRedirects(QNetworkRequest& request) {
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
}

} // namespace

OpenRouterClient::OpenRouterClient(QNetworkAccessManager& network, QUrl root, QObject* parent)
    : QObject(parent), m_network(network), m_root(std::move(root)) {}

// Guesses from the slug alone, by looking for a keyword anywhere in its lower-cased form:
// "acme/Model-Image-2" matches "-image". stream() does not call this; its caller passes the flag
// in.
bool OpenRouterClient::isImageModel(const QString& slug) {
    static const char* const keywords[] = {"imagen",       "flux",        "dall-e",        "stable-diffusion",
                                           "grok-2-image", "nano-banana", "image-preview", "image-generation",
                                           "-image"};
    const QString lower = slug.toLower();
    for (const char* keyword : keywords) {
        if (lower.contains(QLatin1String(keyword)))
            return true;
    }
    return false;
}

// Expects a key that is already trimmed and not empty, since it goes into the header as given.
QNetworkRequest OpenRouterClient::makeChatRequest(const QString& key, bool isImageModel) const {
    QNetworkRequest request(OpenRouterAddress::endpoint(m_root, QStringLiteral("chat/completions")));
    request.setTransferTimeout(isImageModel ? m_limits.imageTransferTimeoutMs
                                            : m_limits.textTransferTimeoutMs);
    forbidRedirects(request);
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("HTTP-Referer", OpenRouterAddress::refererSite().toUtf8());
    request.setRawHeader("X-Title", "Cadrel");
    return request;
}

QByteArray OpenRouterClient::chatBody(const QString& model, const QString& message,
                                      std::optional<double> temperature, std::optional<qint64> maxTokens,
                                      bool isImageModel) {
    // The message is sent as a single user turn, with no earlier conversation. Image models are
    // asked for one whole answer, other models for a stream.
    QJsonObject body{
        {"model", model},
        {"messages", QJsonArray{QJsonObject{{"role", "user"}, {"content", message}}}},
        {"provider", QJsonObject{{"allow_fallbacks", true}, {"require_parameters", true}}},
        {"stream", !isImageModel},
    };
    if (isImageModel)
        body.insert("modalities", QJsonArray{"text", "image"});
    // Presence is tested, not value, so a temperature of 0 is sent. An absent setting leaves its
    // key out of the body instead of sending null.
    if (temperature)
        body.insert("temperature", *temperature);
    if (maxTokens)
        body.insert("max_tokens", *maxTokens);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// A missing key is reported through a stream that has already failed, so callers handle it the
// same way as a failure during the run.
OpenRouterStream* OpenRouterClient::stream(const QString& apiKey, const QString& model,
                                           const QString& message, std::optional<double> temperature,
                                           std::optional<qint64> maxTokens, bool isImageModel,
                                           QObject* owner) {
    const QString key = trimmedKey(apiKey);
    if (key.isEmpty())
        return OpenRouterStream::failedAtOnce(OpenRouterError::missingKey().errorDescription(), owner);
    // A chat run is paid for: Qt must not start a second one by itself when the answer is lost.
    QNetworkReply* reply =
        SingleSendWrite::send(m_network, makeChatRequest(key, isImageModel), "POST",
                              chatBody(model, message, temperature, maxTokens, isImageModel));
    // The same flag sets the timeout, the body's "stream" value and this mode. They must agree, or
    // the reader would expect streamed text where a whole answer was requested, or the reverse.
    const auto mode =
        isImageModel ? OpenRouterStream::Mode::wholeImageAnswer : OpenRouterStream::Mode::streamedText;
    return new OpenRouterStream(reply, mode, m_limits, owner);
}

// The key is taken by value so that the coroutine holds its own copy while suspended.
QCoro::Task<KeyCheckResult> OpenRouterClient::checkKey(QString apiKey) {
    const QString key = trimmedKey(apiKey);
    if (key.isEmpty())
        co_return KeyCheckResult{false, std::nullopt, std::nullopt, QStringLiteral("Key is empty."), {}};

    QNetworkRequest request(OpenRouterAddress::endpoint(m_root, QStringLiteral("auth/key")));
    request.setTransferTimeout(m_limits.textTransferTimeoutMs);
    forbidRedirects(request);
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    // The reply is released with deleteLater() on every way out, including an exception. After the
    // await only locals are used, so the result does not depend on the client's members.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        m_network.get(request), [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();

    const QNetworkReply::NetworkError error = reply->error();
    // Only errors below 200, Qt's network and proxy range, mean that the service gave no usable
    // answer. A refusal such as 401 (error 204) goes on to keyCheckResult() with its status and
    // body.
    if (error != QNetworkReply::NoError && int(error) < 200) {
        const TransportError failure(error, reply->errorString(), TransportError::Peer::openRouter);
        co_return KeyCheckResult{false, std::nullopt, std::nullopt, failure.description(), failure.detail()};
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply that carries no HTTP status is passed on as status 0.
    co_return OpenRouterResponses::keyCheckResult(status.isValid() ? status.toInt() : 0, reply->readAll());
}

} // namespace cadrel::core
