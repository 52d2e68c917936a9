#pragma once

#include "core/openrouter/GeneratedImage.h"
#include "core/openrouter/SseLineReader.h"
#include "core/openrouter/StreamLimits.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkReply;
class QTimer;

namespace cadrel::core {

// One chat-completions answer as it arrives: text pieces as soon as their lines are complete (the
// lines of one slice of at most `readSliceBytes`, read per turn of the event loop, come as one
// piece), then (for image models) the decoded images, then exactly one of finished() or failed().
// Nothing is accumulated beyond the limits: the reply holds at most `readBufferBytes`, and a line
// longer than `maxLineBytes`, an image answer larger than `maxImageAnswerBytes` or no complete
// line for `stallTimeoutMs` fail the stream with a message. abort() cancels the HTTP request; an
// aborted stream emits nothing more, so a stopped run's late events can never reach anyone.
class OpenRouterStream : public QObject {
    Q_OBJECT

public:
    enum class Mode { streamedText, wholeImageAnswer };

    // Takes ownership of the reply (none: the stream fails at once with `immediateFailure`).
    OpenRouterStream(QNetworkReply* reply, Mode mode, const StreamLimits& limits = {},
                     QObject* parent = nullptr);
    static OpenRouterStream* failedAtOnce(const QString& message, QObject* parent = nullptr);
    ~OpenRouterStream() override;

    bool isEnded() const { return m_ended; }
    bool wasAborted() const { return m_aborted; }
    void abort();

    static QString lineTooLongMessage();
    static QString imageAnswerTooLargeMessage();
    static QString stalledMessage();
    static QString timedOutMessage();

signals:
    void textReceived(const QString& text);
    void imageReceived(const cadrel::core::GeneratedImage& image);
    void finished();
    // message: the whole user-facing text; detail: the network's own words behind it, for a
    // tooltip (empty when the message is all there is).
    void failed(const QString& message, const QString& detail);

private:
    void readAvailable();
    void replyFinished();
    // At most one slice of the answer, the rest on a later turn of the event loop.
    void readTextSlice();
    void readTextBody(const QByteArray& bytes);
    void handleLines(const QList<QByteArray>& lines);
    void readImageAnswer();
    void end();
    void fail(const QString& message, const QString& detail = QString());
    void dropReply();
    int status() const;

    QPointer<QNetworkReply> m_reply;
    Mode m_mode;
    StreamLimits m_limits;
    SseLineReader m_lines;
    QByteArray m_errorBody;
    QByteArray m_imageAnswer;
    QTimer* m_stall = nullptr;
    bool m_slicePosted = false;
    bool m_ended = false;
    bool m_aborted = false;
};

} // namespace cadrel::core
