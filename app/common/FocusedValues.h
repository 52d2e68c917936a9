#pragma once

#include "app/common/FocusedActions.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace cadrel::app {

// The per-window store of published actions. Readers see the records of the key (active) window
// only; a window that publishes nothing leaves both absent. While no window of the application is
// active (another application in front, or an X server without a window manager, which activates
// nothing) the library window's records stay available: its menu bar is still there to be used.
class FocusedValues : public QObject {
    Q_OBJECT
public:
    // Follows the application's active window unless `trackActiveWindow` is false (tests set the
    // key window themselves).
    explicit FocusedValues(bool trackActiveWindow = true, QObject* parent = nullptr);

    void publish(QWidget* window, std::optional<LibraryWindowActions> library,
                 std::optional<FocusedPromptActions> prompt);
    void unpublish(QWidget* window);

    QWidget* keyWindow() const { return m_keyWindow; }
    void setKeyWindow(QWidget* window);

    std::optional<LibraryWindowActions> libraryWindowActions() const;
    std::optional<FocusedPromptActions> promptActions() const;

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Published {
        std::optional<LibraryWindowActions> library;
        std::optional<FocusedPromptActions> prompt;
    };
    const Published* recordsOf(const QWidget* window) const;
    bool isShown(const QWidget* window) const;
    const Published* shownRecords() const;
    const Published* libraryRecords() const;
    void followActiveWindow();

    QHash<QWidget*, Published> m_published;
    QPointer<QWidget> m_keyWindow;
    QMetaObject::Connection m_keyWindowGone;
    QPointer<QWidget> m_libraryWindow;
};

} // namespace cadrel::app
