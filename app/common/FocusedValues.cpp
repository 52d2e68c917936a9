#include "app/common/FocusedValues.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace cadrel::app {

FocusedValues::FocusedValues(bool trackActiveWindow, QObject* parent) : QObject(parent) {
    if (trackActiveWindow) {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &FocusedValues::followActiveWindow);
        followActiveWindow();
    }
}

void FocusedValues::publish(QWidget* window, std::optional<LibraryWindowActions> library,
                            std::optional<FocusedPromptActions> prompt) {
    window = window->window();
    if (!m_published.contains(window))
        connect(window, &QObject::destroyed, this, [this, window] {
            m_published.remove(window);
            emit changed();
        });
    if (library)
        m_libraryWindow = window;
    m_published.insert(window, {std::move(library), std::move(prompt)});
    if (isShown(window))
        emit changed();
}

void FocusedValues::unpublish(QWidget* window) {
    const bool shown = isShown(window);
    if (m_published.remove(window) > 0 && shown)
        emit changed();
}

void FocusedValues::setKeyWindow(QWidget* window) {
    if (window)
        window = window->window();
    if (window == m_keyWindow)
        return;
    if (m_keyWindow)
        m_keyWindow->removeEventFilter(this);
    disconnect(m_keyWindowGone);
    m_keyWindow = window;
    // A key window that closes is no longer the one the menus act on, even when no other window
    // becomes active (an X server without a window manager activates none): a sheet deleted as it
    // closes would otherwise leave the menus following nothing, disabled until the next click.
    if (window) {
        window->installEventFilter(this);
        m_keyWindowGone = connect(window, &QObject::destroyed, this, [this] { emit changed(); });
    }
    emit changed();
}

bool FocusedValues::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched == m_keyWindow.data())
        setKeyWindow(nullptr);
    return QObject::eventFilter(watched, event);
}

std::optional<LibraryWindowActions> FocusedValues::libraryWindowActions() const {
    const Published* records = shownRecords();
    return records ? records->library : std::nullopt;
}

std::optional<FocusedPromptActions> FocusedValues::promptActions() const {
    const Published* records = shownRecords();
    return records ? records->prompt : std::nullopt;
}

const FocusedValues::Published* FocusedValues::recordsOf(const QWidget* window) const {
    if (!window)
        return nullptr;
    auto it = m_published.constFind(const_cast<QWidget*>(window));
    return it == m_published.constEnd() ? nullptr : &it.value();
}

bool FocusedValues::isShown(const QWidget* window) const {
    return m_keyWindow ? window == m_keyWindow.data() : window == m_libraryWindow.data();
}

const FocusedValues::Published* FocusedValues::shownRecords() const {
    return m_keyWindow ? recordsOf(m_keyWindow.data()) : libraryRecords();
}

const FocusedValues::Published* FocusedValues::libraryRecords() const {
    const Published* records = recordsOf(m_libraryWindow.data());
    return records && records->library ? records : nullptr;
}

// An open menu or tooltip takes focus for a moment without changing which window the menus act on.
void FocusedValues::followActiveWindow() {
    QWidget* active = QApplication::activeWindow();
    if (active && (active->windowType() == Qt::Popup || active->windowType() == Qt::ToolTip))
        return;
    setKeyWindow(active);
}

} // namespace cadrel::app
