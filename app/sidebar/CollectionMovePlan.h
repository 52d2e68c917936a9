#pragma once

#include <QJsonObject>
#include <QList>

#include <optional>

namespace cadrel::app {

// The outcome of dropping one collection on another: refused, or the new parent and the
// collections whose parent or order changes, each with the values to store and send.
struct CollectionMovePlan {
    struct Change {
        qint64 id = 0;
        std::optional<qint64> parentId;
        qint64 sortOrder = 0;

        // The update sent for this change: "sortOrder" and "parentId" (null for the top level).
        QJsonObject payload() const;
        friend bool operator==(const Change&, const Change&) = default;
    };

    bool accepted = false;
    std::optional<qint64> newParent;
    // The drop went into a collapsed target, which opens to show the dropped collection.
    bool expandTarget = false;
    QList<Change> changes;
};

} // namespace cadrel::app
