#pragma once

#include <QtGlobal>

namespace cadrel::app {

// Tells a real press of a grabbed key from the auto-repeat of a held one. The X server repeats
// a held key either as further presses without a release (detectable auto-repeat, which Qt asks
// for) or as release/press pairs carrying the same server time; both count as one press.
// A release that never reached us (another program grabbed the keyboard meanwhile) must not
// silence the key for good: repeats follow each other within the repeat delay, so a press long
// after the previous one is a new press.
class KeyPressTracker {
public:
    // True when this press starts a new press of the key.
    bool press(quint32 serverTime);
    void release(quint32 serverTime);
    // Forgets a held key, e.g. when the grab is replaced.
    void reset();

private:
    static constexpr quint32 longestRepeatGapMs = 2000;

    bool m_held = false;
    quint32 m_lastPressTime = 0;
    bool m_released = false;
    quint32 m_lastReleaseTime = 0;
};

} // namespace cadrel::app
