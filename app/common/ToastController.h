#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace cadrel::app {

// A short self-clearing message. Its owner writes a text; about 2.5 s after the toast comes into
// view the controller clears whatever text it then holds. A text written while a toast is shown
// replaces it in place and starts no new timer. A report the user has to read (an import's counts
// and failures) is written untilDismissed: no timer clears it, the user does. The timers belong to
// this object, so none fires after it (and the view bound to it) is gone.
class ToastController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds displayTime{2500};

    explicit ToastController(QObject* parent = nullptr);

    enum class Lifetime { timed, untilDismissed };
    // The technical text behind a report's failures, offered beside it (none when empty), and the
    // title of the box that shows it, as the report's writer names it.
    struct Details {
        QString title;
        QString text;
        bool operator==(const Details&) const = default;
    };

    std::optional<QString> message() const { return m_message; }
    bool untilDismissed() const { return m_lifetime == Lifetime::untilDismissed; }
    const Details& details() const { return m_details; }
    void setMessage(std::optional<QString> message, Lifetime lifetime = Lifetime::timed,
                    Details details = {});
    void show(const QString& text, Lifetime lifetime = Lifetime::timed, Details details = {}) {
        setMessage(text, lifetime, std::move(details));
    }
    void clear() { setMessage(std::nullopt); }

    // Tests shorten the display time; the application keeps the default.
    void setDisplayTime(std::chrono::milliseconds time) { m_displayTime = time; }

signals:
    void messageChanged(const std::optional<QString>& message);

private:
    std::optional<QString> m_message;
    Lifetime m_lifetime = Lifetime::timed;
    Details m_details;
    // Tells a timer whether the timed message it was started for is still the one shown.
    int m_timedShowing = 0;
    std::chrono::milliseconds m_displayTime = displayTime;
};

} // namespace cadrel::app
