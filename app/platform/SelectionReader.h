#pragma once

#include <QString>

namespace cadrel::app {

// The text the user has selected in any application (X11's PRIMARY selection), which
// "CadrelMac --save-selection" saves as a prompt.
class SelectionReader {
public:
    virtual ~SelectionReader() = default;
    // Empty when nothing is selected or the desktop has no such selection.
    virtual QString selectedText() const = 0;
};

} // namespace cadrel::app
