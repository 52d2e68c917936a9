/*
 * Decides from server times and the last press or release whether a key press is new or an
 * auto-repeat.
 */
#include "app/platform/KeyPressTracker.h"

namespace cadrel::app {

bool KeyPressTracker::press(quint32 serverTime) {
    // Unsigned difference: server time wraps around after about 49 days.
    const bool heldRepeat = m_held && serverTime - m_lastPressTime <= longestRepeatGapMs;
    const bool pairedRepeat = m_released && serverTime == m_lastReleaseTime;
    const bool repeat = heldRepeat || pairedRepeat;
    m_held = true;
    // Updated on repeats too: the gap is measured from the latest one, so a key held for minutes
    // stays one press.
    m_lastPressTime = serverTime;
    m_released = false;
    return !repeat;
}

void KeyPressTracker::release(quint32 serverTime) {
    m_held = false;
    m_released = true;
    m_lastReleaseTime = serverTime;
}

void KeyPressTracker::reset() {
    m_held = false;
    m_released = false;
}

} // namespace cadrel::app
