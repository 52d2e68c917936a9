#pragma once

#include <QLoggingCategory>

namespace cadrel::core {

// Debug messages of the local store: which file opened, commits, clears. Off unless the user turns on verbose
// logging.
Q_DECLARE_LOGGING_CATEGORY(lcStore)

} // namespace cadrel::core
