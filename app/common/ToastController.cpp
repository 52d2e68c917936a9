#include "app/common/ToastController.h"

#include <QTimer>

namespace cadrel::app {

ToastController::ToastController(QObject* parent) : QObject(parent) {}

void ToastController::setMessage(std::optional<QString> message) {
    if (message == m_message)
        return;
    const bool appearing = !m_message.has_value() && message.has_value();
    m_message = std::move(message);
    emit messageChanged(m_message);
    if (appearing)
        QTimer::singleShot(m_displayTime, this, [this] { setMessage(std::nullopt); });
}

} // namespace cadrel::app
