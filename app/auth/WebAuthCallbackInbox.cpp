/*
 * Lets one sign-in attempt at a time wait for its callback link. A matching link, a cancel and the
 * time-out all go through finish(), whose signal wakes the coroutine in waitForCallback().
 */
#include "app/auth/WebAuthCallbackInbox.h"

#include "app/platform/SingleInstance.h"

#include <QCoro/QCoroSignal>

namespace cadrel::app {

WebAuthCallbackInbox::WebAuthCallbackInbox(QObject* parent) : QObject(parent) {
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { finish({Outcome::Kind::timedOut, {}}); });
}

bool WebAuthCallbackInbox::isCallbackLink(const QUrl& url) {
    return url.scheme() == QLatin1String("cadrel") && url.host() == QLatin1String("auth") &&
           url.path() == QLatin1String("/callback");
}

QCoro::Task<WebAuthCallbackInbox::Outcome>
WebAuthCallbackInbox::waitForCallback(std::chrono::milliseconds timeout) {
    // Ends the old attempt before the counter moves on, so the signal still carries the old
    // number.
    if (m_waiting)
        finish({Outcome::Kind::cancelled, {}});
    const quint64 attempt = ++m_attempt;
    m_waiting = true;
    m_timeout.start(timeout);
    while (true) {
        // Another attempt's end may arrive here too; only the own number ends the wait.
        const auto [ended, outcome] = co_await qCoro(this, &WebAuthCallbackInbox::attemptEnded);
        if (ended == attempt)
            co_return outcome;
    }
}

void WebAuthCallbackInbox::receiveFrom(SingleInstance* channel) {
    connect(channel, &SingleInstance::requestReceived, this, [this](const InstanceRequest& request) {
        for (const QString& link : request.links)
            deliver(QUrl(link));
    });
}

bool WebAuthCallbackInbox::deliver(const QUrl& url) {
    if (!m_waiting || !isCallbackLink(url))
        return false;
    finish({Outcome::Kind::callback, url});
    return true;
}

void WebAuthCallbackInbox::cancel() {
    if (m_waiting)
        finish({Outcome::Kind::cancelled, {}});
}

void WebAuthCallbackInbox::cancel(quint64 attempt) {
    if (isWaiting(attempt))
        finish({Outcome::Kind::cancelled, {}});
}

void WebAuthCallbackInbox::finish(const Outcome& outcome) {
    m_timeout.stop();
    // Cleared before the signal, since a receiver may start the next attempt straight away.
    m_waiting = false;
    emit attemptEnded(m_attempt, outcome);
}

} // namespace cadrel::app
