/*
 * Turns a key sequence into a system-wide shortcut by grabbing its key codes on the X root
 * windows. setShortcut() maps the sequence to a chord, resolve() finds the key codes for it and
 * grab() asks the server for them; nativeEventFilter() then picks the matching key events out of
 * Qt's event stream and emits activated(). m_grab is the shared state: it describes what is
 * grabbed now, and an empty one makes the filter pass everything on. The constructor decides
 * availability once, through m_connection.
 */
#include "app/platform/X11GlobalHotKey.h"

#include "app/platform/X11KeyChord.h"

#include <QGuiApplication>
#include <QTimer>

#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace cadrel::app {

namespace {

// The chord header spells these bits out without X11 headers; a mismatch with xcb's values stops
// the build here.
static_assert(X11KeyChord::shiftMask == XCB_MOD_MASK_SHIFT);
static_assert(X11KeyChord::controlMask == XCB_MOD_MASK_CONTROL);
static_assert(X11KeyChord::altMask == XCB_MOD_MASK_1);
static_assert(X11KeyChord::superMask == XCB_MOD_MASK_4);
static_assert(X11KeyChord::capsLockMask == XCB_MOD_MASK_LOCK);
static_assert(X11KeyChord::numLockMask == XCB_MOD_MASK_2);

// X11 matches grabs on the exact modifier state, so Caps Lock or Num Lock being on would hide
// the chord unless it is grabbed with each of them as well.
constexpr quint16 lockVariants[] = {0, X11KeyChord::capsLockMask, X11KeyChord::numLockMask,
                                    X11KeyChord::capsLockMask | X11KeyChord::numLockMask};

bool isWaylandSession() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

} // namespace

X11GlobalHotKey::X11GlobalHotKey(QObject* parent) : GlobalHotKey(parent) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Under Wayland an X11 grab only sees keys typed into other X11 windows: not a global key.
    if (!x11 || !x11->connection() || isWaylandSession())
        return;
    m_connection = x11->connection();
    // A grab applies to one root window and what lies below it, so the roots of all screens are
    // collected.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); it.rem; xcb_screen_next(&it))
        m_roots.append(it.data->root);
    qGuiApp->installNativeEventFilter(this);
}

X11GlobalHotKey::~X11GlobalHotKey() {
    // Without a connection no filter was installed and nothing was grabbed. Without the
    // application object there is no filter list to leave.
    if (!m_connection || !qGuiApp)
        return;
    qGuiApp->removeNativeEventFilter(this);
    ungrab(m_grab);
}

// The checks that can fail without touching the server come first, so an unusable sequence leaves
// the current shortcut in force.
bool X11GlobalHotKey::setShortcut(const QKeySequence& sequence) {
    if (!isAvailable()) {
        setErrorString(tr("Global shortcuts are not available on this desktop."));
        return false;
    }
    const X11KeyChord chord = X11KeyChord::fromKeySequence(sequence);
    if (!chord.isValid()) {
        setErrorString(tr("This shortcut cannot be used as a global shortcut."));
        return false;
    }
    const Grab wanted = resolve(chord.keysym, chord.modifiers);
    if (wanted.isEmpty()) {
        setErrorString(tr("The keyboard has no key for this shortcut."));
        return false;
    }

    const Grab previous = m_grab;
    // The old grab goes before the new one is tried, because the two may share key codes and a
    // failed grab() releases all it asked for. On failure the old one is taken again; only if that
    // also fails is the shortcut dropped. With no old shortcut, grabbing the empty Grab succeeds
    // and changes nothing.
    ungrab(previous);
    if (!grab(wanted)) {
        if (!grab(previous)) {
            m_grab = {};
            setCurrentShortcut({});
        }
        setErrorString(tr("Another program already uses this shortcut."));
        return false;
    }
    m_grab = wanted;
    // Press times recorded for the old chord must not influence the new one.
    m_tracker.reset();
    // Just the first chord of a longer sequence was grabbed, so that is what is reported as
    // current.
    setCurrentShortcut(QKeySequence(sequence[0]));
    setErrorString({});
    return true;
}

void X11GlobalHotKey::clearShortcut() {
    ungrab(m_grab);
    m_grab = {};
    m_tracker.reset();
    setCurrentShortcut({});
}

// Several physical keys can carry the same symbol, so every key code found is kept, once each. The
// result is empty when the keyboard lacks the symbol or the key table cannot be allocated.
X11GlobalHotKey::Grab X11GlobalHotKey::resolve(quint32 keysym, quint16 modifiers) const {
    Grab result;
    result.modifiers = modifiers;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
    if (!symbols)
        return result;
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym)) {
        for (xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code) {
            if (!result.keycodes.contains(*code))
                result.keycodes.append(*code);
        }
        std::free(codes);
    }
    xcb_key_symbols_free(symbols);
    return result;
}

bool X11GlobalHotKey::grab(const Grab& grab) {
    if (grab.isEmpty())
        return true;
    // All requests are sent before the first answer is awaited, which saves a round trip for each.
    // One root and one key code already make four grabs, one for each lock variant.
    QList<xcb_void_cookie_t> cookies;
    for (quint32 root : m_roots) {
        for (quint8 keycode : grab.keycodes) {
            for (quint16 locks : lockVariants) {
                cookies.append(xcb_grab_key_checked(m_connection, 0, root, grab.modifiers | locks, keycode,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            }
        }
    }
    bool granted = true;
    for (const xcb_void_cookie_t& cookie : cookies) {
        // Every cookie is checked even after a refusal, so each error is collected and freed here
        // instead of lingering on the connection.
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            granted = false;
            std::free(error);
        }
    }
    // Some variants may have been granted before another was refused. Giving all of them back
    // makes the grab all or nothing; ungrabbing one that was refused does not disturb its owner.
    if (!granted)
        ungrab(grab);
    return granted;
}

void X11GlobalHotKey::ungrab(const Grab& grab) {
    if (grab.isEmpty())
        return;
    for (quint32 root : m_roots) {
        for (quint8 keycode : grab.keycodes) {
            for (quint16 locks : lockVariants)
                xcb_ungrab_key(m_connection, keycode, root, grab.modifiers | locks);
        }
    }
    xcb_flush(m_connection);
}

bool X11GlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (m_grab.isEmpty() || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events made with SendEvent and is not part of the type.
    const quint8 type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release events share one layout.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // Key events for Qt's own windows pass through this filter too. A grabbed key is reported
    // relative to the root window, which tells the two apart.
    if (!m_roots.contains(key->event) || !m_grab.keycodes.contains(key->detail))
        return false;

    if (type == XCB_KEY_RELEASE) {
        // The modifiers may already be up when the key is let go; the key alone decides.
        m_tracker.release(key->time);
        return true;
    }
    // Lock and mouse button bits are masked away. Ctrl with Num Lock on gives 0x0014, and 0x0014 &
    // 0x004d leaves 0x0004, which is plain Ctrl.
    if ((key->state & X11KeyChord::significantMask) != m_grab.modifiers)
        return false;
    // The tracker decides from the event times whether this press counts as a new one; either way
    // the event is consumed.
    if (m_tracker.press(key->time)) {
        // Emitted from the event loop rather than inside Qt's event dispatch.
        QTimer::singleShot(0, this, [this] { emit activated(); });
    }
    return true;
}

} // namespace cadrel::app
