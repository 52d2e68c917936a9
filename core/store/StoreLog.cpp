/*
 * Defines the store's log category, enabled from info level up by default.
 */
#include "core/store/StoreLog.h"

namespace cadrel::core {

Q_LOGGING_CATEGORY(lcStore, "cadrel.store", QtInfoMsg)

} // namespace cadrel::core
