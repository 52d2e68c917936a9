/*
 * Defines the sync engine's single logging category.
 */
#include "core/sync/SyncLog.h"

namespace cadrel::core {

// Info and above print by default; debug needs enabling.
Q_LOGGING_CATEGORY(lcSync, "cadrel.sync", QtInfoMsg)

} // namespace cadrel::core
