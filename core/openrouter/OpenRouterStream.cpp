#include "core/openrouter/OpenRouterStream.h"

#include "core/api/SingleSendWrite.h"
#include "core/api/TransportError.h"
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

// What a transfer failure says: Qt words a request that went silent as "Operation canceled" (a
// stream's own abort is never reported).
QString transferFailureMessage(const TransportError& failure) {
    switch (failure.code()) {
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return OpenRouterStream::timedOutMessage();
    default:
        return failure.description();
    }
}

} // namespace

OpenRouterStream::OpenRouterStream(QNetworkReply* reply, Mode mode, const StreamLimits& limits,
                                   QObject* parent)
    : QObject(parent), m_reply(reply), m_mode(mode), m_limits(limits), m_lines(limits.maxLineBytes) {
    if (!reply)
        return;
    reply->setParent(this);
    reply->setReadBufferSize(limits.readBufferBytes);
    // Qt hands the size to the thread that reads the socket only once the request has started,
    // which it does from a call posted by post(): a size set before that is kept by the reply but
    // never bounds the network thread, which then reads an endless answer into memory as fast as
    // the peer sends it. Set again after that call, it reaches the network thread before any answer.
    QMetaObject::invokeMethod(
        reply, [reply, size = limits.readBufferBytes] { reply->setReadBufferSize(size); },
        Qt::QueuedConnection);
    connect(reply, &QNetworkReply::readyRead, this, &OpenRouterStream::readAvailable);
    connect(reply, &QNetworkReply::finished, this, &OpenRouterStream::replyFinished);
    if (mode == Mode::streamedText) {
        // Bytes that keep coming without completing a line hold the transfer time-out off.
        m_stall = new QTimer(this);
        m_stall->setSingleShot(true);
        m_stall->setInterval(limits.stallTimeoutMs);
        connect(m_stall, &QTimer::timeout, this, [this] { fail(stalledMessage()); });
        m_stall->start();
    }
}

OpenRouterStream* OpenRouterStream::failedAtOnce(const QString& message, QObject* parent) {
    auto* stream = new OpenRouterStream(nullptr, Mode::streamedText, {}, parent);
    // Later, so the caller can connect first.
    QTimer::singleShot(0, stream, [stream, message] { stream->fail(message); });
    return stream;
}

OpenRouterStream::~OpenRouterStream() {
    dropReply();
}

QString OpenRouterStream::lineTooLongMessage() {
    return QStringLiteral("OpenRouter sent a response line too long to read, so the run was stopped.");
}

QString OpenRouterStream::imageAnswerTooLargeMessage() {
    return QStringLiteral("OpenRouter's image answer is too large to show, so the run was stopped.");
}

QString OpenRouterStream::stalledMessage() {
    return QStringLiteral("OpenRouter stopped sending the response, so the run was stopped. Try again.");
}

QString OpenRouterStream::timedOutMessage() {
    return QStringLiteral("OpenRouter did not answer in time, so the run was stopped. Try again.");
}

void OpenRouterStream::abort() {
    if (m_ended)
        return;
    m_aborted = true;
    m_ended = true;
    dropReply();
}

void OpenRouterStream::dropReply() {
    if (m_stall)
        m_stall->stop();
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
    if (code == 200 && m_mode == Mode::wholeImageAnswer) {
        m_imageAnswer += m_reply->read(m_limits.maxImageAnswerBytes + 1 - m_imageAnswer.size());
        if (m_imageAnswer.size() > m_limits.maxImageAnswerBytes)
            fail(imageAnswerTooLargeMessage());
        return;
    }
    if (code == 200) {
        readTextSlice();
        return;
    }
    m_errorBody += m_reply->read(errorBodyLimit + 1 - m_errorBody.size());
    if (m_errorBody.size() > errorBodyLimit)
        fail(OpenRouterResponses::statusMessage(code, m_errorBody));
}

void OpenRouterStream::readTextSlice() {
    readTextBody(m_reply->read(m_limits.readSliceBytes));
    // The rest on a later turn: the reply announces only bytes that arrive, not those left unread.
    if (m_ended || !m_reply || m_reply->bytesAvailable() == 0 || m_slicePosted)
        return;
    m_slicePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_slicePosted = false;
            readAvailable();
        },
        Qt::QueuedConnection);
}

void OpenRouterStream::readTextBody(const QByteArray& bytes) {
    const QList<QByteArray> lines = m_lines.feed(bytes);
    if (m_lines.overflowed()) {
        fail(lineTooLongMessage());
        return;
    }
    if (!lines.isEmpty() && m_stall)
        m_stall->start();
    handleLines(lines);
}

void OpenRouterStream::handleLines(const QList<QByteArray>& lines) {
    // One piece per read: a fast stream then costs its reader one update per read, not per line.
    QString piece;
    bool done = false;
    for (const QByteArray& line : lines) {
        const OpenRouterResponses::LineResult result = OpenRouterResponses::readDataLine(line);
        if (std::holds_alternative<OpenRouterResponses::Done>(result)) {
            done = true;
            break;
        }
        if (const QString* text = std::get_if<QString>(&result))
            piece += *text;
    }
    if (!piece.isEmpty()) {
        QPointer<OpenRouterStream> self(this);
        emit textReceived(piece);
        if (!self || m_ended)
            return;
    }
    if (done)
        end();
}

void OpenRouterStream::replyFinished() {
    if (m_ended || !m_reply)
        return;
    const QNetworkReply::NetworkError error = SingleSendWrite::error(*m_reply);
    if (isTransferFailure(error)) {
        const TransportError failure(error, SingleSendWrite::errorString(*m_reply),
                                     TransportError::Peer::openRouter);
        fail(transferFailureMessage(failure), failure.detail());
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
    handleLines(m_lines.finish());
    end();
}

void OpenRouterStream::readImageAnswer() {
    const int code = status();
    if (code != 200) {
        m_errorBody += m_reply->read(errorBodyLimit + 1 - m_errorBody.size());
        fail(OpenRouterResponses::statusMessage(code, m_errorBody));
        return;
    }
    m_imageAnswer += m_reply->read(m_limits.maxImageAnswerBytes + 1 - m_imageAnswer.size());
    if (m_imageAnswer.size() > m_limits.maxImageAnswerBytes) {
        fail(imageAnswerTooLargeMessage());
        return;
    }
    const QByteArray body = std::exchange(m_imageAnswer, QByteArray());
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

void OpenRouterStream::fail(const QString& message, const QString& detail) {
    if (m_ended)
        return;
    m_ended = true;
    dropReply();
    emit failed(message, detail);
}

} // namespace cadrel::core
