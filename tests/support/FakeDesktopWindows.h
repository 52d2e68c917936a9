#pragma once

#include "app/platform/DesktopWindows.h"

#include <QList>

namespace cadrel::test {

// A desktop for tests: one focused window id, and a record of the windows activated.
class FakeDesktopWindows : public app::DesktopWindows {
public:
    std::optional<WindowId> active;
    QList<WindowId> ownWindows;
    QList<WindowId> activated;
    QList<QWindow*> keptOffTaskbar;
    bool compositor = false;
    // The window that had the focus at each pasted Ctrl+V.
    QList<std::optional<WindowId>> pastedInto;

    std::optional<WindowId> activeWindow() const override { return active; }
    bool isOwnWindow(WindowId window) const override { return ownWindows.contains(window); }
    void activate(WindowId window) override {
        activated.append(window);
        active = window;
    }
    void typePaste() override { pastedInto.append(active); }
    void keepOffTaskbarAndPager(QWindow* window) override { keptOffTaskbar.append(window); }
    bool hasCompositor() const override { return compositor; }
};

} // namespace cadrel::test
