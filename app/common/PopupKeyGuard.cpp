#include "app/common/PopupKeyGuard.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>

namespace cadrel::app {

void PopupKeyGuard::install() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->findChild<PopupKeyGuard*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new PopupKeyGuard(app));
}

bool PopupKeyGuard::popupHasKeys() {
    QWidget* popup = QApplication::activePopupWidget();
    return popup && !qobject_cast<QMenu*>(popup);
}

// Accepting the override makes Qt deliver the key as a plain key press, which goes to the popup.
bool PopupKeyGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && popupHasKeys()) {
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace cadrel::app
