#include "app/common/ToastController.h"

#include <QTimer>

namespace cadrel::app {

ToastController::ToastController(QObject* parent) : QObject(parent) {}

void ToastController::setMessage(std::optional<QString> message, Lifetime lifetime, Details details) {
    if (!message) {
        lifetime = Lifetime::timed;
        details = {};
    }
    if (message == m_message && lifetime == m_lifetime && details == m_details)
        return;
    // A timed text starts its timer when it comes into view, or takes over from a report.
    const bool startsTimer = message && lifetime == Lifetime::timed && (!m_message || untilDismissed());
    m_message = std::move(message);
    m_lifetime = lifetime;
    m_details = std::move(details);
    emit messageChanged(m_message);
    if (!startsTimer)
        return;
    const int showing = ++m_timedShowing;
    QTimer::singleShot(m_displayTime, this, [this, showing] {
        if (showing == m_timedShowing && !untilDismissed())
            setMessage(std::nullopt);
    });
}

} // namespace cadrel::app
