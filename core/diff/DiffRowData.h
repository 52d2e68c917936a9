#pragma once

#include <QString>

#include <optional>

namespace cadrel::core {

// One row of a line diff. Rows carry no line numbers: a row is identified by its position.
struct DiffRowData {
    enum class Kind { equal, added, removed, changed };

    Kind kind = Kind::equal;
    // The old text's line; absent in an added row.
    std::optional<QString> left;
    // The new text's line; absent in a removed row.
    std::optional<QString> right;

    friend bool operator==(const DiffRowData&, const DiffRowData&) = default;
};

} // namespace cadrel::core
