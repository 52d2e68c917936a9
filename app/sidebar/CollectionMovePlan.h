#pragma once

#include "core/sync/LocalWrites.h"

#include <QList>

#include <optional>

namespace cadrel::app {

// The outcome of dropping one collection on another: refused, or the new parent and the
// collections whose parent or order changes, each with the values to store and send.
struct CollectionMovePlan {
    using Change = core::CollectionPlacement;

    bool accepted = false;
    std::optional<qint64> newParent;
    // The drop went into a collapsed target, which opens to show the dropped collection.
    bool expandTarget = false;
    QList<Change> changes;
};

} // namespace cadrel::app
