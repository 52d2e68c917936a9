#include "app/settings/PreferenceGesture.h"

#include "app/settings/UserDefaults.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace cadrel::app {

namespace {

// Longer than any pause between two steps of one gesture (a key held repeats every 25-50 ms),
// short enough that a hand held still is soon saved.
constexpr int stillMs = 1000;

} // namespace

PreferenceGesture* PreferenceGesture::watch(QWidget* control, UserDefaults& defaults) {
    return new PreferenceGesture(control, defaults);
}

PreferenceGesture::PreferenceGesture(QWidget* control, UserDefaults& defaults)
    : QObject(control), m_defaults(defaults) {
    m_still.setSingleShot(true);
    m_still.setInterval(stillMs);
    connect(&m_still, &QTimer::timeout, this, &PreferenceGesture::stillFor);
    control->installEventFilter(this);
}

PreferenceGesture::~PreferenceGesture() {
    end();
}

bool PreferenceGesture::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        begin(Held::byMouse);
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton && m_held == Held::byMouse)
            end();
        break;
    case QEvent::MouseMove:
        if (m_held == Held::byMouse)
            stepped();
        break;
    case QEvent::KeyPress:
        if (m_held == Held::no)
            begin(Held::byKey);
        else if (m_held == Held::byKey)
            stepped();
        break;
    case QEvent::KeyRelease:
        // A key held down repeats as a release and a press each time; only the last release ends.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat() && m_held == Held::byKey)
            end();
        break;
    case QEvent::FocusOut:
        if (m_held == Held::byKey)
            end();
        break;
    case QEvent::Hide:
        end();
        break;
    default:
        break;
    }
    return false;
}

void PreferenceGesture::begin(Held by) {
    if (m_held == Held::no)
        m_defaults.beginGesture();
    m_held = by;
    stepped();
}

void PreferenceGesture::end() {
    if (m_held == Held::no)
        return;
    m_held = Held::no;
    m_still.stop();
    m_defaults.endGesture();
}

void PreferenceGesture::stepped() {
    m_still.start();
}

// No step for a while: a key held is no longer repeating, or its release went elsewhere (a window
// came over the control); a mouse button still down holds a gesture that has come to rest, whose
// value is saved now, and one let go of where the control never heard it ends.
void PreferenceGesture::stillFor() {
    if (m_held == Held::byMouse && QGuiApplication::mouseButtons() != Qt::NoButton)
        m_defaults.flush();
    else
        end();
}

} // namespace cadrel::app
