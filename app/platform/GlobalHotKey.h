#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>

namespace cadrel::app {

// A key chord that reaches the application while any other program has the focus.
// One instance holds at most one chord; activated() is emitted once per press.
class GlobalHotKey : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Ctrl+Shift+Space, the Quick Panel's chord until the user records another.
    static QKeySequence defaultShortcut();

    // False where the desktop offers no way to grab keys for other programs' windows (Wayland,
    // headless platforms); setShortcut() then always fails.
    virtual bool isAvailable() const = 0;

    // Registers the first chord of the sequence, replacing the current one. On failure
    // (unavailable, a key X11 cannot name, or a chord another program holds) the previous chord
    // stays registered and errorString() says why.
    virtual bool setShortcut(const QKeySequence& sequence) = 0;
    virtual void clearShortcut() = 0;

    QKeySequence shortcut() const { return m_shortcut; }
    QString errorString() const { return m_errorString; }

signals:
    void activated();

protected:
    void setCurrentShortcut(const QKeySequence& sequence) { m_shortcut = sequence; }
    void setErrorString(const QString& text) { m_errorString = text; }

private:
    QKeySequence m_shortcut;
    QString m_errorString;
};

} // namespace cadrel::app
