/*
 * Talks to the X server over the connection Qt already holds, to find and activate windows, type a
 * paste, set window states and look for a compositor. The constructor leaves m_connection null
 * when Qt does not run on X11, and the methods that send requests check it first. Window manager
 * hints go through atom(), which caches names, and managerSupports(), which decides between the
 * manager's protocol and the plain input focus. Requests with a reply block until it arrives;
 * those without one are flushed at the end of the method.
 */
#include "app/platform/X11DesktopWindows.h"

#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace cadrel::app {

namespace {

// xcb allocates replies with malloc, so they must be freed with free(), not delete. A null reply,
// which is how xcb reports failure here, makes an empty pointer that callers test.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> reply(T* value) {
    return Reply<T>(value, &std::free);
}

} // namespace

X11DesktopWindows::X11DesktopWindows() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    m_connection = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    auto it = xcb_setup_roots_iterator(setup);
    // The first screen's root is the one used from here on; its number, 0, later goes into the
    // name of the compositor's selection.
    if (it.rem) {
        m_root = it.data->root;
        m_screen = 0;
    }
}

// Atoms never change on a connection: each is asked for once.
quint32 X11DesktopWindows::atom(const char* name) const {
    const QByteArray key(name);
    if (const auto it = m_atoms.constFind(key); it != m_atoms.constEnd())
        return *it;
    auto r = reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, quint16(std::strlen(name)), name), nullptr));
    const quint32 value = r ? quint32(r->atom) : quint32(XCB_ATOM_NONE);
    // A failed request is not cached, so the next call for the same name asks the server again.
    if (value != XCB_ATOM_NONE)
        m_atoms.insert(key, value);
    return value;
}

// Reads the list of hints the window manager publishes on the root window. The length 4096 counts
// 32-bit units, not bytes. A missing property comes back with format 0 and so counts as no
// support.
bool X11DesktopWindows::managerSupports(quint32 wanted) const {
    auto r = reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, m_root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!r || r->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
    // The length is in bytes: 40 bytes hold 10 atoms.
    const int count = xcb_get_property_value_length(r.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == wanted)
            return true;
    }
    return false;
}

std::optional<DesktopWindows::WindowId> X11DesktopWindows::activeWindow() const {
    if (!m_connection)
        return std::nullopt;
    const quint32 netActive = atom("_NET_ACTIVE_WINDOW");
    if (managerSupports(netActive)) {
        auto r = reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, m_root, netActive, XCB_ATOM_WINDOW, 0, 1),
            nullptr));
        // A property can be announced yet unset or empty, so format and length are checked before
        // the value is read. A stored window of 0 means nothing is active, and the X focus below
        // is asked instead.
        if (r && r->format == 32 && xcb_get_property_value_length(r.get()) >= 4) {
            const auto window = *static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
            if (window != XCB_WINDOW_NONE)
                return window;
        }
    }
    auto focus = reply(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    // None and PointerRoot name no window.
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
        focus->focus == m_root)
        return std::nullopt;
    return focus->focus;
}

bool X11DesktopWindows::isOwnWindow(WindowId window) const {
    for (QWindow* own : QGuiApplication::allWindows()) {
        // handle() comes first because winId() would create a native window for a QWindow that has
        // none yet.
        if (own->handle() && own->winId() == window)
            return true;
    }
    return false;
}

void X11DesktopWindows::activate(WindowId window) {
    if (!m_connection || window == 0)
        return;
    const quint32 netActive = atom("_NET_ACTIVE_WINDOW");
    if (managerSupports(netActive)) {
        xcb_client_message_event_t event{};
        // The message names the target in its window field but is sent to the root with both
        // substructure masks, which is where a window manager listens for such requests.
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = xcb_window_t(window);
        event.type = netActive;
        event.data.data32[0] = 2; // from a pager-like tool: managers honour it without focus-stealing checks
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    } else {
        // With the parent mode, the focus moves up to the window's parent if the window later
        // becomes unviewable, so keyboard input is not lost.
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window), XCB_CURRENT_TIME);
    }
    // No reply is awaited, so the request could otherwise sit in xcb's output buffer.
    xcb_flush(m_connection);
}

// Presses Ctrl+V as key codes looked up in the current keyboard map. The keys go to whatever has
// the focus, so the target window must be active before this is called.
void X11DesktopWindows::typePaste() {
    if (!m_connection)
        return;
    constexpr xcb_keysym_t controlL = 0xffe3; // XK_Control_L
    constexpr xcb_keysym_t v = 0x0076;        // XK_v
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(m_connection), &xcb_key_symbols_free);
    if (!symbols)
        return;
    const auto control = reply(xcb_key_symbols_get_keycode(symbols.get(), controlL));
    const auto key = reply(xcb_key_symbols_get_keycode(symbols.get(), v));
    // Each lookup gives a list of key codes ended by XCB_NO_SYMBOL, and its first entry is used.
    // Nothing is pressed unless both keys exist, so Control is not left held without its V.
    if (!control || !key || *control == XCB_NO_SYMBOL || *key == XCB_NO_SYMBOL)
        return;
    const auto fake = [this](quint8 type, xcb_keycode_t code) {
        xcb_test_fake_input(m_connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    // Control has to go down before V and come up after it, or the program would see a plain "v".
    // Both releases are needed, as the server would otherwise treat the keys as still held.
    fake(XCB_KEY_PRESS, *control);
    fake(XCB_KEY_PRESS, *key);
    fake(XCB_KEY_RELEASE, *key);
    fake(XCB_KEY_RELEASE, *control);
    xcb_flush(m_connection);
}

// Set before the window is mapped: the manager reads the hint then, and Qt keeps states it does
// not manage itself when it writes its own.
void X11DesktopWindows::keepOffTaskbarAndPager(QWindow* window) {
    if (!m_connection || !window)
        return;
    // winId() creates the native window if it does not exist yet, so the property has an id to be
    // set on.
    const xcb_window_t id = xcb_window_t(window->winId());
    const quint32 state = atom("_NET_WM_STATE");
    QList<xcb_atom_t> atoms;
    // The property is replaced as a whole below, so the states already on it are read first and
    // kept. One existing state, for instance, ends as a list of three.
    auto r = reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (r && r->format == 32) {
        const auto* current = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
        const int count = xcb_get_property_value_length(r.get()) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < count; ++i)
            atoms.append(current[i]);
    }
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t wanted = atom(name);
        if (!atoms.contains(wanted))
            atoms.append(wanted);
    }
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        quint32(atoms.size()), atoms.constData());
    xcb_flush(m_connection);
}

bool X11DesktopWindows::hasCompositor() const {
    if (!m_connection)
        return false;
    // A compositing manager owns a selection named after its screen, "_NET_WM_CM_S0" for screen 0.
    // No owner means no compositor is running.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(m_screen);
    auto r = reply(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, atom(name.constData())), nullptr));
    return r && r->owner != XCB_NONE;
}

} // namespace cadrel::app
