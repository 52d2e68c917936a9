#pragma once

#include <QLoggingCategory>

namespace cadrel::core {

// Debug messages of the sync engine: pulls and the outbox operations it sends, by kind and id. Off unless the
// user turns on verbose logging.
Q_DECLARE_LOGGING_CATEGORY(lcSync)

} // namespace cadrel::core
