#pragma once

#include "app/settings/SettingsShellHooks.h"

namespace cadrel::app {

class KeyboardShortcuts;
class RemoteImageLoader;

// The Settings window's view of the shortcut registrar, the renderers' image cache and the link
// opener.
class ShellSettingsHooks : public SettingsShellHooks {
public:
    ShellSettingsHooks(KeyboardShortcuts& shortcuts, RemoteImageLoader& images)
        : m_shortcuts(shortcuts), m_images(images) {}

    QKeySequence quickPanelShortcut() const override;
    // A chord the desktop refuses is not kept: the previous one is stored and grabbed again.
    QString setQuickPanelShortcut(const QKeySequence& chord) override;
    void clearImageCache() override;
    void openLink(const QUrl& url, QWidget* from) override;
    void unlessKeptEditing(std::function<void()> go) override;

private:
    KeyboardShortcuts& m_shortcuts;
    RemoteImageLoader& m_images;
};

} // namespace cadrel::app
