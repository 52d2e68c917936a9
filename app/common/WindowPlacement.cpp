#include "app/common/WindowPlacement.h"

#include "app/common/AppWindows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace cadrel::app::WindowPlacement {
namespace {

// The main window a new window belongs beside: the active window when it is a normal one, else the
// first visible main window.
const QWidget* anchorWindow(const QWidget* exclude) {
    const QWidget* active = QApplication::activeWindow();
    if (active && active != exclude && !(active->windowFlags() & Qt::Tool) && active->isVisible())
        return active;
    return AppWindows::visibleMainWindow(exclude);
}

} // namespace

QRect placed(QSize frame, const QRect& anchor, const QRect& available) {
    const QSize size = frame.boundedTo(available.size());
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(anchor.center());
    rect.moveLeft(std::clamp(rect.left(), available.left(), available.right() - size.width() + 1));
    rect.moveTop(std::clamp(rect.top(), available.top(), available.bottom() - size.height() + 1));
    return rect;
}

void placeOverMainWindow(QWidget* window) {
    const QWidget* anchor = anchorWindow(window);
    QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // A window not yet shown has no frame: the anchor's decorations stand in for its own.
    const QSize decorations = anchor ? anchor->frameGeometry().size() - anchor->size() : QSize(0, 0);
    const QRect frame =
        placed(window->size() + decorations, anchor ? anchor->frameGeometry() : available, available);
    window->resize((frame.size() - decorations).expandedTo(window->minimumSize()));
    window->move(frame.topLeft());
}

} // namespace cadrel::app::WindowPlacement
