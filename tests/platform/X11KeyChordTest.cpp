/*
 * Checks how a Qt key sequence is turned into an X11 keysym and a modifier mask. One test runs a
 * table of sequences through fromKeySequence and compares both halves of the result, the next
 * feeds it sequences that must come back invalid, and the last looks at which mask bits count as
 * significant.
 */
#include "app/platform/X11KeyChord.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

using cadrel::app::X11KeyChord;

namespace {

constexpr quint16 shift = X11KeyChord::shiftMask;
constexpr quint16 ctrl = X11KeyChord::controlMask;
constexpr quint16 alt = X11KeyChord::altMask;
constexpr quint16 super = X11KeyChord::superMask;

// Modifiers are compared for equality, so a stray extra bit fails a case just as a missing one
// does.
struct ChordCase {
    QKeySequence sequence;
    quint32 keysym;
    quint16 modifiers;
};

} // namespace

TEST(X11KeyChord, MapsKeysAndModifiers) {
    // Letters give the lowercase keysym even with Shift, which stays in the mask. Backtab carries
    // no Shift in its sequence, yet must give XK_Tab with shift added. The keypad flag is dropped
    // (keypad 5 gives XK_5), while Key_Enter keeps its own keysym, apart from Key_Return.
    const ChordCase cases[] = {
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Space), XK_space, ctrl | shift},
        {QKeySequence(Qt::ALT | Qt::Key_F4), XK_F4, alt},
        {QKeySequence(Qt::CTRL | Qt::Key_F35), XK_F35, ctrl},
        {QKeySequence(Qt::META | Qt::Key_A), XK_a, super},
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Delete), XK_Delete, ctrl | alt},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::META | Qt::Key_K), XK_k,
         ctrl | shift | alt | super},
        {QKeySequence(Qt::CTRL | Qt::Key_Return), XK_Return, ctrl},
        {QKeySequence(Qt::CTRL | Qt::Key_Enter), XK_KP_Enter, ctrl},
        {QKeySequence(Qt::CTRL | Qt::Key_1), XK_1, ctrl},
        {QKeySequence(Qt::CTRL | Qt::Key_Slash), XK_slash, ctrl},
        {QKeySequence(Qt::ALT | Qt::Key_Left), XK_Left, alt},
        {QKeySequence(Qt::Key_PageDown), XK_Page_Down, 0},
        {QKeySequence(Qt::CTRL | Qt::Key_Adiaeresis), XK_adiaeresis, ctrl},
        {QKeySequence(Qt::CTRL | Qt::Key_Backtab), XK_Tab, ctrl | shift},
        {QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_5)), XK_5, ctrl},
        {QKeySequence(QStringLiteral("Ctrl+Shift+Space")), XK_space, ctrl | shift},
        // Only the first chord of a multi-chord sequence can be grabbed.
        {QKeySequence(Qt::CTRL | Qt::Key_K, Qt::CTRL | Qt::Key_C), XK_k, ctrl},
    };
    for (const ChordCase& c : cases) {
        const X11KeyChord chord = X11KeyChord::fromKeySequence(c.sequence);
        EXPECT_TRUE(chord.isValid()) << c.sequence.toString().toStdString();
        EXPECT_EQ(chord.keysym, c.keysym) << c.sequence.toString().toStdString();
        EXPECT_EQ(chord.modifiers, c.modifiers) << c.sequence.toString().toStdString();
    }
}

TEST(X11KeyChord, RefusesChordsWithoutAKey) {
    // A held Ctrl does not make a chord valid when its key is itself a modifier, is unknown, or is
    // the media key listed here.
    const QKeySequence sequences[] = {
        QKeySequence(),
        QKeySequence(Qt::CTRL | Qt::Key_Control),
        QKeySequence(Qt::Key_Shift),
        QKeySequence(Qt::Key_Meta),
        QKeySequence(Qt::Key_CapsLock),
        QKeySequence(Qt::CTRL | Qt::Key_unknown),
        QKeySequence(Qt::CTRL | Qt::Key_MediaPlay),
    };
    for (const QKeySequence& sequence : sequences)
        EXPECT_FALSE(X11KeyChord::fromKeySequence(sequence).isValid()) << sequence.toString().toStdString();
}

TEST(X11KeyChord, LockModifiersAreNotSignificant) {
    // X11 reports lock states in the same mask as real modifiers. With no overlap, masking with
    // significantMask makes Ctrl with Num Lock on equal to plain Ctrl.
    EXPECT_EQ(X11KeyChord::significantMask & X11KeyChord::capsLockMask, 0);
    EXPECT_EQ(X11KeyChord::significantMask & X11KeyChord::numLockMask, 0);
}
