#pragma once

#include "core/openrouter/KeyCheckResult.h"
#include "core/openrouter/StreamLimits.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

class QNetworkAccessManager;

namespace cadrel::core {

class OpenRouterStream;

// The application's client of OpenRouter's generation interface: one chat-completions request per
// stream with the user's own key (callers pass it in; the client never reads the keyring), the key
// check, and the image-model test. Keys, headers and bodies are never logged.
class OpenRouterClient : public QObject {
    Q_OBJECT

public:
    // root: OpenRouterAddress::fromEnvironment() in the application.
    OpenRouterClient(QNetworkAccessManager& network, QUrl root, QObject* parent = nullptr);

    QUrl root() const { return m_root; }
    const StreamLimits& streamLimits() const { return m_limits; }
    // Later streams and requests follow these (tests shorten them).
    void setStreamLimits(const StreamLimits& limits) { m_limits = limits; }

    // Starts the request and returns its stream at once (owned by `owner`). A key that is blank
    // after trimming fails the stream with the missing-key message without sending anything.
    OpenRouterStream* stream(const QString& apiKey, const QString& model, const QString& message,
                             std::optional<double> temperature, std::optional<qint64> maxTokens,
                             bool isImageModel, QObject* owner);

    // Never throws: every problem is inside the result.
    QCoro::Task<KeyCheckResult> checkKey(QString apiKey);

    static bool isImageModel(const QString& slug);

    // The request and its JSON body, as sent (exposed for tests).
    QNetworkRequest makeChatRequest(const QString& trimmedKey, bool isImageModel) const;
    static QByteArray chatBody(const QString& model, const QString& message,
                               std::optional<double> temperature, std::optional<qint64> maxTokens,
                               bool isImageModel);

private:
    QNetworkAccessManager& m_network;
    QUrl m_root;
    StreamLimits m_limits;
};

} // namespace cadrel::core
