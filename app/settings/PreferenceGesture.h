#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

namespace cadrel::app {

class UserDefaults;

// Holds the preferences' saves while the user works a control that changes a setting on every
// step (a splitter's handle dragged, a slider held by the mouse or by a key held down), so the
// file is written once, when the gesture settles, not on every step: the button or the key let
// go of, the control hidden or gone, its focus lost, or a second without a step while the mouse
// still holds it. A step taken outside a gesture (a wheel's notch) is saved as it happens, as is
// any other write. A quit saves what a gesture held (UserDefaults::settle).
class PreferenceGesture : public QObject {
    Q_OBJECT

public:
    // Watches `control` for as long as it lives.
    static PreferenceGesture* watch(QWidget* control, UserDefaults& defaults);

    bool held() const { return m_held != Held::no; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Held { no, byMouse, byKey };

    PreferenceGesture(QWidget* control, UserDefaults& defaults);
    ~PreferenceGesture() override;
    void begin(Held by);
    void end();
    void stepped();
    void stillFor();

    UserDefaults& m_defaults;
    Held m_held = Held::no;
    QTimer m_still;
};

} // namespace cadrel::app
