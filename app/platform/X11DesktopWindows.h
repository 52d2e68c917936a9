#pragma once

#include "app/platform/DesktopWindows.h"

#include <QByteArray>
#include <QHash>
#include <QString>

struct xcb_connection_t;

namespace cadrel::app {

// DesktopWindows over the X server: the window manager's _NET_ACTIVE_WINDOW where it keeps one,
// else the X input focus (a bare server, or a manager without that hint).
class X11DesktopWindows : public DesktopWindows {
public:
    X11DesktopWindows();

    std::optional<WindowId> activeWindow() const override;
    bool isOwnWindow(WindowId window) const override;
    void activate(WindowId window) override;
    // Through the XTEST extension: the server treats the keys as typed, which every toolkit
    // accepts (events sent with SendEvent are ignored by many programs).
    void typePaste() override;
    void keepOffTaskbarAndPager(QWindow* window) override;
    bool hasCompositor() const override;

private:
    quint32 atom(const char* name) const;
    bool managerSupports(quint32 atom) const;

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    int m_screen = 0;
    mutable QHash<QByteArray, quint32> m_atoms;
};

} // namespace cadrel::app
