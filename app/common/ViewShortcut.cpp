#include "app/common/ViewShortcut.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace cadrel::app {

ViewShortcut::ViewShortcut(const QList<QKeySequence>& keys, QWidget* view)
    : QObject(view), m_view(view), m_keys(keys) {
    // Before the window's shortcuts: Qt asks the focused widget whether it overrides a shortcut
    // (ShortcutOverride) and only then looks the key up among the window's actions.
    qApp->installEventFilter(this);
}

ViewShortcut::~ViewShortcut() {
    qApp->removeEventFilter(this);
}

bool ViewShortcut::claims(QObject* receiver, const QKeyEvent& key) const {
    if (!m_view || !m_view->isVisible() || QApplication::activePopupWidget())
        return false;
    const QKeySequence pressed(QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key())));
    if (!m_keys.contains(pressed))
        return false;
    // The key is typed in the view's own window (a widget of it, or the window itself when nothing
    // in it has the focus), not in a dialog or popup over it.
    QWidget* window = m_view->window();
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        return widget->window() == window;
    return receiver->isWindowType() && receiver == window->windowHandle();
}

bool ViewShortcut::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) &&
        claims(watched, *static_cast<QKeyEvent*>(event))) {
        // An accepted override makes Qt deliver the key as a plain key press, which is taken here
        // before the focused widget (a list, a field) does anything of its own with it.
        event->accept();
        if (type == QEvent::KeyPress)
            emit activated();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace cadrel::app
