#pragma once

#include <QLoggingCategory>

namespace cadrel::core {

// Debug messages of the service client: each request's method, path and answer status, never a header, a
// token or a body. Off unless the user turns on verbose logging.
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)

} // namespace cadrel::core
