#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace cadrel::app {

// A short self-clearing message. Its owner writes a text; about 2.5 s after the toast comes into
// view the controller clears whatever text it then holds. A text written while a toast is shown
// replaces it in place and starts no new timer. The timers belong to this object, so none fires
// after it (and the view bound to it) is gone.
class ToastController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds displayTime{2500};

    explicit ToastController(QObject* parent = nullptr);

    std::optional<QString> message() const { return m_message; }
    void setMessage(std::optional<QString> message);
    void show(const QString& text) { setMessage(text); }
    void clear() { setMessage(std::nullopt); }

    // Tests shorten the display time; the application keeps the default.
    void setDisplayTime(std::chrono::milliseconds time) { m_displayTime = time; }

signals:
    void messageChanged(const std::optional<QString>& message);

private:
    std::optional<QString> m_message;
    std::chrono::milliseconds m_displayTime = displayTime;
};

} // namespace cadrel::app
