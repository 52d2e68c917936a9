#include "theme/DialogReturnKey.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>

namespace cadrel::theme {

namespace {

constexpr char guardedProperty[] = "cadrelReturnKeyGuarded";

bool isGuarded(const QWidget* window) {
    return qobject_cast<const QDialog*>(window) && window->property(guardedProperty).toBool();
}

void disarm(QPushButton* button) {
    if (button->autoDefault())
        button->setAutoDefault(false);
}

} // namespace

void DialogReturnKey::guard(QDialog* dialog) {
    if (!dialog)
        return;
    static QPointer<DialogReturnKey> filter;
    if (!filter && qApp) {
        filter = new DialogReturnKey(qApp);
        qApp->installEventFilter(filter);
    }
    dialog->setProperty(guardedProperty, true);
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        disarm(button);
}

bool DialogReturnKey::eventFilter(QObject* watched, QEvent* event) {
    // Both arrive before Qt acts on them: a dialog picks its default after its show event, and a
    // button makes itself the default in its own focus-in handler.
    switch (event->type()) {
    case QEvent::Show:
        if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && isGuarded(dialog)) {
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                disarm(button);
        }
        break;
    case QEvent::FocusIn:
        if (auto* button = qobject_cast<QPushButton*>(watched); button && isGuarded(button->window()))
            disarm(button);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace cadrel::theme
