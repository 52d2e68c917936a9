#pragma once

#include "app/platform/GlobalHotKey.h"
#include "app/platform/KeyPressTracker.h"

#include <QAbstractNativeEventFilter>
#include <QList>

struct xcb_connection_t;

namespace cadrel::app {

// Grabs the chord on the X server's root windows, so it reaches us whichever window has the
// focus. Unavailable unless Qt runs on X11 outside a Wayland session.
class X11GlobalHotKey : public GlobalHotKey, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11GlobalHotKey(QObject* parent = nullptr);
    ~X11GlobalHotKey() override;

    bool isAvailable() const override { return m_connection != nullptr; }
    bool setShortcut(const QKeySequence& sequence) override;
    void clearShortcut() override;

private:
    struct Grab {
        QList<quint8> keycodes;
        quint16 modifiers = 0;
        bool isEmpty() const { return keycodes.isEmpty(); }
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    Grab resolve(quint32 keysym, quint16 modifiers) const;
    bool grab(const Grab& grab);
    void ungrab(const Grab& grab);

    xcb_connection_t* m_connection = nullptr;
    QList<quint32> m_roots;
    Grab m_grab;
    KeyPressTracker m_tracker;
};

} // namespace cadrel::app
