#pragma once

#include <QKeySequence>
#include <QString>

namespace cadrel::app {

// What the Settings window asks of subsystems it may not include: the Quick Panel's global
// shortcut (kept by the shell's shortcut registrar) and the renderers' image cache.
class SettingsShellHooks {
public:
    virtual ~SettingsShellHooks() = default;

    virtual QKeySequence quickPanelShortcut() const = 0;
    // Stores the chord and grabs it in place of the old one; the error text, empty on success.
    virtual QString setQuickPanelShortcut(const QKeySequence& chord) = 0;
    virtual void clearImageCache() = 0;
};

} // namespace cadrel::app
