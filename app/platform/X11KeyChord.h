#pragma once

#include <QKeySequence>

namespace cadrel::app {

// The X11 form of one key chord: a key symbol and the modifier mask that must be held with it.
// Kept free of X11 headers so the mapping can be checked without an X server.
struct X11KeyChord {
    // Core protocol modifier bits (ShiftMask, ControlMask, Mod1Mask = Alt, Mod4Mask = Super).
    static constexpr quint16 shiftMask = 0x0001;
    static constexpr quint16 controlMask = 0x0004;
    static constexpr quint16 altMask = 0x0008;
    static constexpr quint16 superMask = 0x0040;
    // Caps Lock and Num Lock: grabs are made with and without them so they never block the chord.
    static constexpr quint16 capsLockMask = 0x0002;
    static constexpr quint16 numLockMask = 0x0010;
    // The modifiers that distinguish one chord from another; every other bit is ignored.
    static constexpr quint16 significantMask = shiftMask | controlMask | altMask | superMask;

    quint32 keysym = 0;
    quint16 modifiers = 0;

    bool isValid() const { return keysym != 0; }
    bool operator==(const X11KeyChord&) const = default;

    // Maps the first chord of a sequence; invalid when it has no key Qt and X11 agree on
    // (empty sequence, a modifier alone, an unknown key).
    static X11KeyChord fromKeySequence(const QKeySequence& sequence);
};

} // namespace cadrel::app
