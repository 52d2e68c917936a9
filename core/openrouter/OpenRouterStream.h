#pragma once

#include "core/openrouter/GeneratedImage.h"
#include "core/openrouter/SseLineReader.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkReply;

namespace cadrel::core {

// One chat-completions answer as it arrives: text pieces as soon as their lines are complete,
// then (for image models) the decoded images, then exactly one of finished() or failed(). Nothing
// is accumulated. abort() cancels the HTTP request; an aborted stream emits nothing more, so a
// stopped run's late events can never reach anyone.
class OpenRouterStream : public QObject {
    Q_OBJECT

public:
    enum class Mode { streamedText, wholeImageAnswer };

    // Takes ownership of the reply (none: the stream fails at once with `immediateFailure`).
    OpenRouterStream(QNetworkReply* reply, Mode mode, QObject* parent = nullptr);
    static OpenRouterStream* failedAtOnce(const QString& message, QObject* parent = nullptr);
    ~OpenRouterStream() override;

    bool isEnded() const { return m_ended; }
    bool wasAborted() const { return m_aborted; }
    void abort();

signals:
    void textReceived(const QString& text);
    void imageReceived(const cadrel::core::GeneratedImage& image);
    void finished();
    // message: the whole user-facing text.
    void failed(const QString& message);

private:
    void readAvailable();
    void replyFinished();
    void readTextBody(const QByteArray& bytes);
    void handleLine(const QByteArray& line);
    void readImageAnswer();
    void end();
    void fail(const QString& message);
    void dropReply();
    int status() const;

    QPointer<QNetworkReply> m_reply;
    Mode m_mode;
    SseLineReader m_lines;
    QByteArray m_errorBody;
    bool m_ended = false;
    bool m_aborted = false;
};

} // namespace cadrel::core
