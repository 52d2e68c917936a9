#pragma once

#include <QString>

#include <optional>

namespace cadrel::core {

// What OpenRouter said about a key: whether it is valid, its label and remaining credit when
// known, and a message for the user when something went wrong (with the network's own words
// behind it, when it could not be asked).
struct KeyCheckResult {
    bool valid = false;
    std::optional<QString> label;
    std::optional<double> remaining;
    std::optional<QString> message;
    QString detail;

    bool operator==(const KeyCheckResult&) const = default;
};

} // namespace cadrel::core
