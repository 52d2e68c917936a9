#include "core/openrouter/OpenRouterStream.h"

#include "core/openrouter/OpenRouterError.h"
#include "core/openrouter/OpenRouterResponses.h"

#include <QNetworkReply>
#include <QTimer>

namespace cadrel::core {
namespace {

// A refused streamed request's body is read only this far (one byte more tells that it is longer).
const qsizetype errorBodyLimit = 16384;

QString nonHTTPResponse() {
    return QStringLiteral("OpenRouter returned a non-HTTP response");
}

// Qt reports HTTP error statuses as reply errors too (codes 200 and up); those below are transfer
// failures.
bool isTransferFailure(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError && int(error) < 200;
}

} // namespace

OpenRouterStream::OpenRouterStream(QNetworkReply* reply, Mode mode, QObject* parent)
    : QObject(parent), m_reply(reply), m_mode(mode) {
    if (!reply)
        return;
    reply->setParent(this);
    if (mode == Mode::streamedText)
        connect(reply, &QNetworkReply::readyRead, this, &OpenRouterStream::readAvailable);
    connect(reply, &QNetworkReply::finished, this, &OpenRouterStream::replyFinished);
}

OpenRouterStream* OpenRouterStream::failedAtOnce(const QString& message, QObject* parent) {
    auto* stream = new OpenRouterStream(nullptr, Mode::streamedText, parent);
    // Later, so the caller can connect first.
    QTimer::singleShot(0, stream, [stream, message] { stream->fail(message); });
    return stream;
}

OpenRouterStream::~OpenRouterStream() {
    dropReply();
}

void OpenRouterStream::abort() {
    if (m_ended)
        return;
    m_aborted = true;
    m_ended = true;
    dropReply();
}

void OpenRouterStream::dropReply() {
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

int OpenRouterStream::status() const {
    const QVariant attribute =
        m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
    return attribute.isValid() ? attribute.toInt() : 0;
}

void OpenRouterStream::readAvailable() {
    if (m_ended || !m_reply)
        return;
    const int code = status();
    if (code == 0)
        return;
    if (code == 200) {
        readTextBody(m_reply->readAll());
        return;
    }
    m_errorBody += m_reply->read(errorBodyLimit + 1 - m_errorBody.size());
    if (m_errorBody.size() > errorBodyLimit)
        fail(OpenRouterResponses::statusMessage(code, m_errorBody));
}

void OpenRouterStream::readTextBody(const QByteArray& bytes) {
    for (const QByteArray& line : m_lines.feed(bytes)) {
        handleLine(line);
        if (m_ended)
            return;
    }
}

void OpenRouterStream::handleLine(const QByteArray& line) {
    const OpenRouterResponses::LineResult result = OpenRouterResponses::readDataLine(line);
    if (std::holds_alternative<OpenRouterResponses::Done>(result))
        end();
    else if (const QString* text = std::get_if<QString>(&result))
        emit textReceived(*text);
}

void OpenRouterStream::replyFinished() {
    if (m_ended || !m_reply)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    if (isTransferFailure(error)) {
        fail(m_reply->errorString());
        return;
    }
    const int code = status();
    if (code == 0) {
        fail(nonHTTPResponse());
        return;
    }
    if (m_mode == Mode::wholeImageAnswer) {
        readImageAnswer();
        return;
    }
    if (code != 200) {
        m_errorBody += m_reply->read(errorBodyLimit + 1 - m_errorBody.size());
        fail(OpenRouterResponses::statusMessage(code, m_errorBody));
        return;
    }
    readTextBody(m_reply->readAll());
    if (m_ended)
        return;
    for (const QByteArray& line : m_lines.finish()) {
        handleLine(line);
        if (m_ended)
            return;
    }
    end();
}

void OpenRouterStream::readImageAnswer() {
    const int code = status();
    const QByteArray body = m_reply->readAll();
    if (code != 200) {
        fail(OpenRouterResponses::statusMessage(code, body));
        return;
    }
    try {
        const OpenRouterResponses::ImageAnswer answer = OpenRouterResponses::readImageAnswer(body);
        QPointer<OpenRouterStream> self(this);
        if (answer.text)
            emit textReceived(*answer.text);
        for (const GeneratedImage& image : answer.images) {
            if (!self || m_ended)
                return;
            emit imageReceived(image);
        }
        if (self)
            end();
    } catch (const OpenRouterError& error) {
        fail(error.errorDescription());
    }
}

void OpenRouterStream::end() {
    if (m_ended)
        return;
    m_ended = true;
    dropReply();
    emit finished();
}

void OpenRouterStream::fail(const QString& message) {
    if (m_ended)
        return;
    m_ended = true;
    dropReply();
    emit failed(message);
}

} // namespace cadrel::core
