#pragma once

#include <QtGlobal>

#include <optional>

class QWindow;

namespace cadrel::app {

// What a floating panel needs of the desktop's window manager: which window had the focus before
// it appeared, handing the focus back to it, keeping the panel off taskbars and pagers, and
// whether a compositor blends translucent windows. Each operation does nothing where the desktop
// offers no way.
class DesktopWindows {
public:
    using WindowId = quint64;

    virtual ~DesktopWindows() = default;

    // The window with the keyboard focus, of any program; nothing when unknown.
    virtual std::optional<WindowId> activeWindow() const = 0;
    // Whether the window is one of this program's own.
    virtual bool isOwnWindow(WindowId window) const = 0;
    virtual void activate(WindowId window) = 0;
    // Presses and releases Ctrl+V as if typed, for the window with the keyboard focus.
    virtual void typePaste() = 0;
    virtual void keepOffTaskbarAndPager(QWindow* window) = 0;
    virtual bool hasCompositor() const = 0;
};

} // namespace cadrel::app
