#pragma once

#include "app/detail/DetailTab.h"

#include <optional>

namespace cadrel::app {

// When the left and right arrow keys move the detail view to the neighbouring tab.
struct TabKeyRule {
    enum class Arrow { left, right };

    struct Situation {
        // The key event belongs to the window that shows this detail view.
        bool ownWindow = false;
        // Ctrl, Alt or Meta held (Shift and keypad flags do not count).
        bool commandModifier = false;
        // The title, description, body or tags editor is open.
        bool inlineEditorOpen = false;
        // The focused widget takes text input (a field or a text editor).
        bool textHasFocus = false;
    };

    // The tab to switch to and so consume the key; none leaves the key to the focused control.
    // No wrap-around: right on the last tab and left on the first give none.
    static std::optional<DetailTab> neighbour(DetailTab current, Arrow arrow, const Situation& situation);
};

} // namespace cadrel::app
