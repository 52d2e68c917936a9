#pragma once

#include "app/settings/SettingsShellHooks.h"

namespace cadrel::core {
class LibraryStore;
}

namespace cadrel::app {

class KeyboardShortcuts;
class PlaygroundModel;
class RemoteImageLoader;

// The Settings window's view of the shortcut registrar, the renderers' image cache, the link
// opener and the questions asked before a sign-out.
class ShellSettingsHooks : public SettingsShellHooks {
public:
    ShellSettingsHooks(KeyboardShortcuts& shortcuts, RemoteImageLoader& images, core::LibraryStore& store,
                       PlaygroundModel& playground)
        : m_shortcuts(shortcuts), m_images(images), m_store(store), m_playground(playground) {}

    QKeySequence quickPanelShortcut() const override;
    // A chord the desktop refuses is not kept: the previous one is stored and grabbed again.
    QString setQuickPanelShortcut(const QKeySequence& chord) override;
    void clearImageCache() override;
    void openLink(const QUrl& url, QWidget* from) override;
    void beforeSignOut(std::function<void()> go) override;

private:
    KeyboardShortcuts& m_shortcuts;
    RemoteImageLoader& m_images;
    core::LibraryStore& m_store;
    PlaygroundModel& m_playground;
};

} // namespace cadrel::app
