#include "app/common/FocusedValues.h"

#include <QApplication>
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
    m_published.insert(window, {std::move(library), std::move(prompt)});
    if (window == m_keyWindow)
        emit changed();
}

void FocusedValues::unpublish(QWidget* window) {
    if (m_published.remove(window) > 0 && window == m_keyWindow.data())
        emit changed();
}

void FocusedValues::setKeyWindow(QWidget* window) {
    if (window)
        window = window->window();
    if (window == m_keyWindow)
        return;
    m_keyWindow = window;
    emit changed();
}

std::optional<LibraryWindowActions> FocusedValues::libraryWindowActions() const {
    const Published* records = keyRecords();
    return records ? records->library : std::nullopt;
}

std::optional<FocusedPromptActions> FocusedValues::promptActions() const {
    const Published* records = keyRecords();
    return records ? records->prompt : std::nullopt;
}

const FocusedValues::Published* FocusedValues::keyRecords() const {
    if (!m_keyWindow)
        return nullptr;
    auto it = m_published.constFind(m_keyWindow.data());
    return it == m_published.constEnd() ? nullptr : &it.value();
}

// An open menu or tooltip takes focus for a moment without changing which window the menus act on.
void FocusedValues::followActiveWindow() {
    QWidget* active = QApplication::activeWindow();
    if (active && (active->windowType() == Qt::Popup || active->windowType() == Qt::ToolTip))
        return;
    setKeyWindow(active);
}

} // namespace cadrel::app
