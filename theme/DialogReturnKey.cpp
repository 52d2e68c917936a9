#include "theme/DialogReturnKey.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace cadrel::theme {

namespace {

constexpr char guardedProperty[] = "cadrelReturnKeyGuarded";
constexpr char inertProperty[] = "cadrelReturnKeyInert";

bool isGuarded(const QWidget* window) {
    return qobject_cast<const QDialog*>(window) && window->property(guardedProperty).toBool();
}

constexpr char safeProperty[] = "cadrelSafeButton";

void disarm(QPushButton* button) {
    if (button->autoDefault())
        button->setAutoDefault(false);
}

// The button a destroying question opens on, if it is one.
QPushButton* safeButton(QDialog* dialog) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->property(safeProperty).toBool())
            return button;
    }
    auto* box = qobject_cast<QMessageBox*>(dialog);
    if (!box)
        return nullptr;
    const QList<QAbstractButton*> buttons = box->buttons();
    const bool destroys = std::any_of(buttons.begin(), buttons.end(), [box](QAbstractButton* button) {
        return box->buttonRole(button) == QMessageBox::DestructiveRole;
    });
    if (!destroys)
        return nullptr;
    if (auto* escape = qobject_cast<QPushButton*>(box->escapeButton()))
        return escape;
    for (QAbstractButton* button : buttons) {
        if (box->buttonRole(button) == QMessageBox::RejectRole)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

} // namespace

void DialogReturnKey::install() {
    static QPointer<DialogReturnKey> filter;
    if (!filter && qApp) {
        filter = new DialogReturnKey(qApp);
        qApp->installEventFilter(filter);
    }
}

void DialogReturnKey::makeInert(QLineEdit* field) {
    if (!field)
        return;
    install();
    field->setProperty(inertProperty, true);
}

void DialogReturnKey::openOnSafeButton(QPushButton* button) {
    if (button)
        button->setProperty(safeProperty, true);
}

void DialogReturnKey::guard(QDialog* dialog) {
    if (!dialog)
        return;
    install();
    dialog->setProperty(guardedProperty, true);
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        disarm(button);
}

bool DialogReturnKey::eventFilter(QObject* watched, QEvent* event) {
    // Both arrive before Qt acts on them: a dialog picks its default after its show event, and a
    // button makes itself the default in its own focus-in handler.
    switch (event->type()) {
    case QEvent::KeyPress:
        // Eaten before the field or its dialog sees it.
        if (auto* key = static_cast<QKeyEvent*>(event);
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            watched->property(inertProperty).toBool())
            return true;
        break;
    case QEvent::Show:
        if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && isGuarded(dialog)) {
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                disarm(button);
            // Before the window is activated, which focuses the dialog's focus widget or, without
            // one, the first button in the chain.
            if (QPushButton* safe = safeButton(dialog)) {
                safe->setFocus(Qt::OtherFocusReason);
                // Styles draw the focus mark only once the keyboard has moved the focus in the
                // window; Space presses this button from the first frame, so it shows as focused
                // from the first frame.
                dialog->setAttribute(Qt::WA_KeyboardFocusChange);
            }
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
