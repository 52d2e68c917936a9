/*
 * Turns a check request into a signal for a listener, provided the constructor was given a
 * non-empty signing key.
 */
#include "app/shell/UpdateController.h"

namespace cadrel::app {

QString UpdateController::bundledSigningKey() {
    return {};
}

UpdateController::UpdateController(const QString& publicSigningKey, QObject* parent)
    : QObject(parent), m_enabled(!publicSigningKey.isEmpty()) {}

void UpdateController::checkForUpdates() {
    if (m_enabled)
        emit updateCheckRequested();
}

} // namespace cadrel::app
