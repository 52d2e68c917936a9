/*
 * Checks that press and release events with server timestamps are counted as physical presses,
 * leaving out keyboard auto-repeat. Each case plays its events through a fresh tracker, whose
 * press returns true for a new press and false for a repeat.
 */
#include "app/platform/KeyPressTracker.h"

#include <gtest/gtest.h>

#include <vector>

using cadrel::app::KeyPressTracker;

namespace {

struct KeyEvent {
    bool press;
    quint32 time;
};

// Plays the events and returns how many of the presses counted as new presses.
int countPresses(const std::vector<KeyEvent>& events) {
    KeyPressTracker tracker;
    int presses = 0;
    for (const KeyEvent& event : events) {
        if (event.press)
            presses += tracker.press(event.time) ? 1 : 0;
        else
            tracker.release(event.time);
    }
    return presses;
}

} // namespace

TEST(KeyPressTracker, CountsEachPhysicalPressOnce) {
    struct Case {
        const char* name;
        std::vector<KeyEvent> events;
        int presses;
    };
    // A release and a press with the same time, such as 760, are one repeat, while the gap from
    // 800 to 950 makes a new press. In the wrap case 0xfffffff0 to 0x10 is a step of 32 in
    // unsigned 32-bit arithmetic, so the second press is a repeat and the count ends at 2.
    const Case cases[] = {
        {"single tap", {{true, 100}, {false, 180}}, 1},
        {"two taps", {{true, 100}, {false, 180}, {true, 400}, {false, 470}}, 2},
        {"held, detectable auto-repeat",
         {{true, 100}, {true, 760}, {true, 790}, {true, 820}, {false, 900}},
         1},
        {"held, repeat as release/press pairs",
         {{true, 100}, {false, 760}, {true, 760}, {false, 790}, {true, 790}, {false, 900}},
         1},
        {"tap right after a repeat pair",
         {{true, 100}, {false, 760}, {true, 760}, {false, 800}, {true, 950}},
         2},
        // A release that never arrived must not swallow every later press.
        {"lost release", {{true, 100}, {true, 60'000}, {false, 60'100}, {true, 61'000}}, 3},
        {"server time wraps", {{true, 0xffff'fff0}, {true, 0x10}, {false, 0x20}, {true, 0x400}}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(countPresses(c.events), c.presses) << c.name;
}

TEST(KeyPressTracker, ResetForgetsAHeldKey) {
    KeyPressTracker tracker;
    EXPECT_TRUE(tracker.press(100));
    tracker.reset();
    // Without the reset, a press 50 later with no release between would count as a repeat.
    EXPECT_TRUE(tracker.press(150));
}
