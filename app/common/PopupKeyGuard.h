#pragma once

#include <QObject>

namespace cadrel::app {

// While a popup (a combo box's list, a completer, a popover) is open, its keys are its own: the
// window's shortcuts (Escape, Ctrl+S, Ctrl+Return...) stand aside, so Escape closes only the
// innermost popup and nothing typed in the window behind it is cancelled or saved. Menus keep
// Qt's own handling. One filter per application; views that own window-level shortcuts call
// install() so they are covered however they were built.
class PopupKeyGuard : public QObject {
    Q_OBJECT
public:
    // Idempotent; the filter lives as long as the application object.
    static void install();
    // True while a popup other than a menu has the keyboard.
    static bool popupHasKeys();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace cadrel::app
