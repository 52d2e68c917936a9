#pragma once

#include "app/editor/UnsavedEdit.h"

#include <QList>

namespace cadrel::app {

// What the detail views of every window hold in their inline editors and sample output editors
// that no save kept, one entry per view, as the end of a session lists it beside the forms' text.
class DetailUnsavedEdits {
public:
    static QList<UnsavedEdit> collect();
};

} // namespace cadrel::app
