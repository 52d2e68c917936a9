#pragma once

#include <QString>

namespace cadrel::app {

// "Verbose logging": while on, the sync, network and store debug categories are enabled and every
// message of the process is appended to the log file (also passed on to the usual output), with
// bearer tokens and OpenRouter keys blanked out as a last guard. The diagnostics export collects
// the file. Process-wide, like Qt's message handler; main thread to switch, any thread to log.
class VerboseLog {
public:
    // $XDG_STATE_HOME/cadrel/cadrel.log (~/.local/state when unset).
    static QString defaultPath();
    // A file over this size is moved to "<path>.1" (replacing an older one) when logging starts.
    static constexpr qint64 rotateBytes = 5 * 1024 * 1024;

    static void setEnabled(bool on, const QString& path = defaultPath());
    static bool isEnabled();
    // Where the log is written while on; also where the last one was written.
    static QString path();
};

} // namespace cadrel::app
