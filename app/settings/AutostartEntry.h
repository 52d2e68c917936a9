#pragma once

#include <QString>

namespace cadrel::app {

// Start at login: the desktop's XDG autostart entry $XDG_CONFIG_HOME/autostart/cadrel.desktop.
class AutostartEntry {
public:
    // The entry's file; $XDG_CONFIG_HOME falls back to ~/.config.
    static QString filePath();

    bool exists() const;
    // Creates (atomically) or removes the entry. The error text, empty on success; on failure
    // the entry is as it was.
    QString setEnabled(bool enabled) const;
    // The entry's contents, starting `executable`.
    static QByteArray desktopEntry(const QString& executable);
};

} // namespace cadrel::app
