#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>

namespace cadrel::app {

class SingleInstance;

// Where the browser's answer to a web sign-in arrives. The browser opens a cadrel://auth/… link,
// which reaches the running instance through the URL-scheme handler and the single-instance
// channel and is handed to deliver(). Only an attempt that is waiting takes it, and only once:
// a late or second answer, or a Cancel after the attempt ended, changes nothing.
class WebAuthCallbackInbox : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        enum class Kind { callback, cancelled, timedOut };
        Kind kind = Kind::cancelled;
        QUrl url; // the answer, for `callback`
    };

    explicit WebAuthCallbackInbox(QObject* parent = nullptr);

    // Links of the application's scheme addressed to the sign-in ("cadrel://auth/callback?…").
    static bool isCallbackLink(const QUrl& url);

    // Waits for the answer of a new attempt; an attempt still waiting ends as cancelled.
    QCoro::Task<Outcome> waitForCallback(std::chrono::milliseconds timeout);
    bool isWaiting() const { return m_waiting; }
    // The attempt that waitForCallback() started last, and whether that one still waits.
    quint64 currentAttempt() const { return m_attempt; }
    bool isWaiting(quint64 attempt) const { return m_waiting && m_attempt == attempt; }

    // Takes the links of every request another start of the program forwards, which is how the
    // URL-scheme handler hands over the browser's answer.
    void receiveFrom(SingleInstance* channel);

    // True when a waiting attempt took the link.
    bool deliver(const QUrl& url);
    void cancel();
    // Ends that attempt only: nothing when another one waits by now.
    void cancel(quint64 attempt);

signals:
    void attemptEnded(quint64 attempt, const cadrel::app::WebAuthCallbackInbox::Outcome& outcome);

private:
    void finish(const Outcome& outcome);

    QTimer m_timeout;
    quint64 m_attempt = 0;
    bool m_waiting = false;
};

} // namespace cadrel::app
