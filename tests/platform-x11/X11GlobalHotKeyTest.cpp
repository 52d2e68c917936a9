/*
 * Grabs chords on a live X server, has xdotool type them and counts the activated signals that
 * come back through the Qt event loop. The fixture holds two hot keys, the one under test and a
 * barrier on Ctrl+Shift+F12; the barrier chord, typed last, makes even "nothing fired" something
 * that can be waited for. Tests set a shortcut on the first hot key and compare counts for lists
 * of chords. The refusal test adds a second X client through raw xcb to occupy a chord beforehand.
 */
#include "app/platform/X11GlobalHotKey.h"

#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <X11/keysym.h>

using cadrel::app::GlobalHotKey;
using cadrel::app::X11GlobalHotKey;

namespace {

// Types keys into the X server as a keyboard would (XTEST), in the order given.
void typeKeys(const QStringList& chords) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + chords);
    // This also fails when xdotool could not be started, so a missing tool shows up here with its
    // error string.
    ASSERT_TRUE(xdotool.waitForFinished(20000)) << xdotool.errorString().toStdString();
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

// The chord under test and a second one pressed last: X events arrive in order, so once the
// barrier fires every earlier press has been handled and the count is final.
class X11GlobalHotKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared before the hot keys are constructed, because a Wayland session in the
        // environment makes them unavailable.
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("XDG_SESSION_TYPE");
        m_hotKey = std::make_unique<X11GlobalHotKey>();
        m_barrier = std::make_unique<X11GlobalHotKey>();
        ASSERT_TRUE(m_hotKey->isAvailable());
        ASSERT_TRUE(m_barrier->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12)))
            << m_barrier->errorString().toStdString();
    }

    // Presses the chords, then the barrier; returns how often the hot key fired meanwhile.
    qsizetype activationsFor(const QStringList& chords) {
        // Fresh spies on each call, so activations from earlier calls are not counted again.
        QSignalSpy activated(m_hotKey.get(), &GlobalHotKey::activated);
        QSignalSpy barrier(m_barrier.get(), &GlobalHotKey::activated);
        typeKeys(chords + QStringList{QStringLiteral("ctrl+shift+F12")});
        if (!barrier.wait(20000)) {
            ADD_FAILURE() << "the barrier chord never arrived";
            // No expected count is -1, so the caller's comparison fails as well.
            return -1;
        }
        return activated.size();
    }

    std::unique_ptr<X11GlobalHotKey> m_hotKey;
    std::unique_ptr<X11GlobalHotKey> m_barrier;
};

const QString chord = QStringLiteral("ctrl+shift+space");

} // namespace

TEST_F(X11GlobalHotKeyTest, EachPressTogglesExactlyOnce) {
    ASSERT_TRUE(m_hotKey->setShortcut(GlobalHotKey::defaultShortcut()))
        << m_hotKey->errorString().toStdString();
    EXPECT_EQ(m_hotKey->shortcut(), GlobalHotKey::defaultShortcut());

    QSignalSpy activated(m_hotKey.get(), &GlobalHotKey::activated);
    typeKeys({chord});
    ASSERT_TRUE(activated.wait(20000));

    EXPECT_EQ(activationsFor({chord}), 1);
    EXPECT_EQ(activationsFor({chord, chord}), 2);
}

TEST_F(X11GlobalHotKeyTest, OtherChordsAndLockKeys) {
    ASSERT_TRUE(m_hotKey->setShortcut(GlobalHotKey::defaultShortcut()));
    // The same key with a modifier missing or one too many must not fire: the modifiers have to
    // match exactly.
    EXPECT_EQ(activationsFor({QStringLiteral("space"), QStringLiteral("ctrl+space"),
                              QStringLiteral("shift+space"), QStringLiteral("ctrl+shift+alt+space")}),
              0);
    // With Caps Lock or Num Lock on, the chord still arrives.
    EXPECT_EQ(activationsFor({QStringLiteral("Caps_Lock"), chord, QStringLiteral("Caps_Lock")}), 1);
    // The second press of the lock key switches it off again, so the X server is left as it was
    // found.
    EXPECT_EQ(activationsFor({QStringLiteral("Num_Lock"), chord, QStringLiteral("Num_Lock")}), 1);
}

TEST_F(X11GlobalHotKeyTest, ReplacingAndClearingTheChord) {
    ASSERT_TRUE(m_hotKey->setShortcut(GlobalHotKey::defaultShortcut()));
    // Replaces the chord without clearing it first; the old grab has to go, so the former chord
    // then counts 0.
    ASSERT_TRUE(m_hotKey->setShortcut(QKeySequence(Qt::META | Qt::ALT | Qt::Key_P)));
    EXPECT_EQ(activationsFor({chord}), 0);
    EXPECT_EQ(activationsFor({QStringLiteral("super+alt+p")}), 1);

    m_hotKey->clearShortcut();
    EXPECT_TRUE(m_hotKey->shortcut().isEmpty());
    EXPECT_EQ(activationsFor({QStringLiteral("super+alt+p"), chord}), 0);
}

TEST_F(X11GlobalHotKeyTest, ChordHeldByAnotherProgramIsRefusedAndTheOldOneKept) {
    ASSERT_TRUE(m_hotKey->setShortcut(GlobalHotKey::defaultShortcut()));

    // Another X client takes Ctrl+Alt+Insert first.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails, so the error has to be asked
    // for.
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(other);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, XK_Insert);
    ASSERT_NE(codes, nullptr);
    // The checked request waits for the server's verdict, so the grab is in place before the hot
    // key tries the same chord. A null error means it was granted.
    xcb_generic_error_t* error =
        xcb_request_check(other, xcb_grab_key_checked(other, 0, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                                                      codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    EXPECT_EQ(error, nullptr);
    std::free(error);
    std::free(codes);
    xcb_key_symbols_free(symbols);

    EXPECT_FALSE(m_hotKey->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Insert)));
    EXPECT_FALSE(m_hotKey->errorString().isEmpty());
    EXPECT_EQ(m_hotKey->shortcut(), GlobalHotKey::defaultShortcut());
    EXPECT_EQ(activationsFor({chord}), 1);

    // Closing the connection makes the X server drop this client's grab.
    xcb_disconnect(other);
}

TEST(X11GlobalHotKeyWayland, UnavailableInAWaylandSessionEvenWithAnXServer) {
    // The variable is set just while the constructor runs, so the hot key has to settle its
    // availability there and keep to it.
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    X11GlobalHotKey hotKey;
    qunsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(hotKey.isAvailable());
    EXPECT_FALSE(hotKey.setShortcut(GlobalHotKey::defaultShortcut()));
}
