#pragma once

#include <QObject>

class QDialog;
class QLineEdit;
class QPushButton;

namespace cadrel::theme {

// Return in a dialog does what the focused field does with it and, beyond that, presses only a
// default button the dialog chose itself (setDefault), never one Qt picked for it. Qt makes every
// push button of a dialog "auto-default": with no default chosen, the first one after the focus
// becomes the default when the dialog is shown, and one that takes the focus becomes the default
// and stays it. A line edit passes Return on once it has acted on it, so Return in a form's field
// would also press its Cancel and throw away what was typed. Every dialog that holds typed text
// calls guard(): its push buttons are never auto-default, those it adds later included (one
// application filter turns it off before a button shown or focused could take the default). A
// focused button is pressed with Space, so a guarded question that destroys (a message box with a
// DestructiveRole button, or a dialog that named its safe button) opens with the focus on the
// button that keeps things, drawn focused from its first frame: Qt would otherwise focus the first
// button, often the destructive one.
class DialogReturnKey : public QObject {
    Q_OBJECT
public:
    // Idempotent; the filter lives as long as the application object.
    static void guard(QDialog* dialog);
    // Return (or Enter) in `field` does nothing at all: no action of the field's own, and no
    // default button of its dialog. For a secret's field, whose commit is nobody's cue to act.
    static void makeInert(QLineEdit* field);
    // The button of a guarded dialog that keeps things (Cancel): the dialog opens with the focus on
    // it. A guarded QMessageBox with a DestructiveRole button needs no call: its escape button is it.
    static void openOnSafeButton(QPushButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    static void install();
};

} // namespace cadrel::theme
