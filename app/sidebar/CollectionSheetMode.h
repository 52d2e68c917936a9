#pragma once

#include "core/store/CachedCollection.h"

#include <QString>

#include <optional>

namespace cadrel::app {

// Which collection sheet the sidebar presents: a new collection (with an optional default
// parent) or the edit sheet of one collection.
struct CollectionSheetMode {
    enum class Kind { create, edit };

    Kind kind = Kind::create;
    std::optional<qint64> parent;         // create
    core::CachedCollectionPtr collection; // edit

    static CollectionSheetMode create(std::optional<qint64> parent) {
        return {Kind::create, parent, nullptr};
    }
    static CollectionSheetMode edit(core::CachedCollectionPtr collection) {
        return {Kind::edit, std::nullopt, std::move(collection)};
    }

    // "edit-<id>", "create-<parent id>" or "create-root".
    QString id() const;
};

} // namespace cadrel::app
