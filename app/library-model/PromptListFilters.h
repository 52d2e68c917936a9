#pragma once

#include "core/models/OutputType.h"

#include <QString>

#include <optional>

namespace cadrel::app {

// The filters of the library window's prompt list; a default value filters nothing.
struct PromptListFilters {
    bool favoritesOnly = false;
    bool sharedOnly = false;
    bool hasVariables = false;
    bool draftsOnly = false;
    std::optional<core::OutputType> outputType;
    // A chosen model counts as a filter whatever its text, the empty text included.
    std::optional<QString> model;

    bool isActive() const { return activeCount() > 0; }
    int activeCount() const {
        return int(favoritesOnly) + int(sharedOnly) + int(hasVariables) + int(draftsOnly) +
               int(outputType.has_value()) + int(model.has_value());
    }
    void reset() { *this = PromptListFilters(); }

    friend bool operator==(const PromptListFilters&, const PromptListFilters&) = default;
};

} // namespace cadrel::app
