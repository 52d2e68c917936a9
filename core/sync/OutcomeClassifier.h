#pragma once

#include "core/sync/OpOutcome.h"

#include <QString>

#include <exception>

namespace cadrel::core {

// How an error caught while syncing reads: what becomes of the operation that met it, and the
// text the user sees.
class OutcomeClassifier {
public:
    // Turns an error caught while sending an operation into its outcome.
    static OpOutcome classify(const std::exception_ptr& error);
    // The user-facing text of any caught error.
    static QString errorText(const std::exception_ptr& error);
};

} // namespace cadrel::core
