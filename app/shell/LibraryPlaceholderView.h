#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QListWidget;
class QTimer;

namespace cadrel::core {
class AuthService;
class SyncCoordinator;
} // namespace cadrel::core

namespace cadrel::app {

class CommandPalette;
class FocusedValues;
class KeyboardShortcutsHelpView;
class LibraryPlaceholderModel;
class ToastController;

// The signed-in content until the library window exists: the toolbar creation controls over the
// list of cached prompts. It publishes the library window's actions, presents the command palette
// and the keyboard-shortcut help, and carries the toast overlay.
class LibraryPlaceholderView : public QWidget {
    Q_OBJECT
public:
    LibraryPlaceholderView(core::AuthService* auth, core::SyncCoordinator* sync, FocusedValues* focused,
                           QWidget* parent = nullptr);

    LibraryPlaceholderModel* model() const { return m_model; }
    QListWidget* list() const { return m_list; }
    ToastController* toast() const { return m_toast; }
    CommandPalette* commandPalette() const;
    KeyboardShortcutsHelpView* shortcutsHelp() const;

    void openCommandPalette();
    void showShortcutsHelp();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void publishActions();
    void refresh();

    core::AuthService* m_auth;
    core::SyncCoordinator* m_sync;
    QPointer<FocusedValues> m_focused;
    LibraryPlaceholderModel* m_model;
    ToastController* m_toast;
    QListWidget* m_list;
    QLabel* m_status;
    QTimer* m_refresh;
    QPointer<CommandPalette> m_palette;
    QPointer<KeyboardShortcutsHelpView> m_shortcutsHelp;
    bool m_started = false;
};

} // namespace cadrel::app
