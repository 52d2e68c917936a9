#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>

class QUrl;
class QWidget;

namespace cadrel::app {

// What the Settings window asks of subsystems it may not include: the Quick Panel's global
// shortcut (kept by the shell's shortcut registrar), the renderers' image cache, the desktop's
// link opener and the prompt forms.
class SettingsShellHooks {
public:
    virtual ~SettingsShellHooks() = default;

    virtual QKeySequence quickPanelShortcut() const = 0;
    // Stores the chord and grabs it in place of the old one; the error text, empty on success.
    virtual QString setQuickPanelShortcut(const QKeySequence& chord) = 0;
    virtual void clearImageCache() = 0;
    // Opens one of the application's web pages; when no browser could, says so over `from`.
    virtual void openLink(const QUrl& url, QWidget* from) = 0;
    // Runs `go` (the sign-out) at once, or, while a prompt form holds typed text or changes made
    // here are still owed to the service, once the user chose to lose them (signing out throws
    // every form and this computer's copy of the library away).
    virtual void beforeSignOut(std::function<void()> go) { go(); }
};

} // namespace cadrel::app
