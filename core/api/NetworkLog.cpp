/*
 * Defines the logging category; its info threshold keeps debug messages off by default.
 */
#include "core/api/NetworkLog.h"

namespace cadrel::core {

Q_LOGGING_CATEGORY(lcNetwork, "cadrel.network", QtInfoMsg)

} // namespace cadrel::core
