#pragma once

#include "app/editor/UnsavedEdit.h"

#include <QList>

namespace cadrel::app {

class PlaygroundModel;

// What the Playground holds that it did not open with, as the end of a session lists it beside the
// forms' text: each message the user typed there, word for word. Its OpenRouter key is no such
// text: the keyring keeps it, and a secret is never put on show.
class PlaygroundUnsavedEdits {
public:
    // One entry, or none when the Playground holds no typed text.
    static QList<UnsavedEdit> collect(const PlaygroundModel& model);
};

} // namespace cadrel::app
