#pragma once

#include <QDialog>

namespace cadrel::app {

// The keyboard-shortcut help sheet: four groups in two columns and a "Done" button that Escape and
// Return both press.
class KeyboardShortcutsHelpView : public QDialog {
    Q_OBJECT
public:
    // quickPanelKey: the key that opens the Quick Panel, as the settings hold it now.
    explicit KeyboardShortcutsHelpView(const QString& quickPanelKey, QWidget* parent = nullptr);
};

} // namespace cadrel::app
