#include "app/common/TypingPlace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

namespace cadrel::app {

TypingPlace::TypingPlace(QWidget* area) : QObject(area), m_area(area) {
    const auto follow = [this](QWidget* focused) {
        if (focused && m_area->isAncestorOf(focused) && !qobject_cast<QAbstractButton*>(focused))
            m_last = focused;
    };
    follow(QApplication::focusWidget());
    connect(qApp, &QApplication::focusChanged, this, [follow](QWidget*, QWidget* now) { follow(now); });
}

void TypingPlace::giveBack() const {
    if (!m_last || !m_last->isVisible() || !m_last->isEnabled())
        return;
    m_last->setFocus(Qt::OtherFocusReason);
    // The question's window is gone; without a window manager to hand the keyboard on, no window
    // would have it.
    if (QWidget* window = m_last->window(); !window->isActiveWindow())
        window->activateWindow();
}

} // namespace cadrel::app
