/*
 * Turns the copied state on at each trigger and off by timer, and signals only when the state
 * really changes.
 */
#include "app/outputs/CopyConfirmation.h"

#include <QTimer>

namespace cadrel::app {

CopyConfirmation::CopyConfirmation(QObject* parent) : QObject(parent) {}

void CopyConfirmation::trigger() {
    set(true);
    QTimer::singleShot(kDurationMs, this, [this] { set(false); });
}

void CopyConfirmation::set(bool copied) {
    if (m_copied == copied)
        return;
    m_copied = copied;
    emit copiedChanged(copied);
}

} // namespace cadrel::app
