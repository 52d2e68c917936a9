#pragma once

#include <QString>

#include <exception>

namespace cadrel::core {

// The text a view shows for a failed operation: the failure's own description (the service
// client's errors and the web sign-in's carry the user-facing text), else a generic one.
QString failureMessage(const std::exception_ptr& failure);

// The technical words behind a failure whose message was written for the user (a transfer error's
// network text), for a tooltip; empty when the message is all there is.
QString failureDetail(const std::exception_ptr& failure);

} // namespace cadrel::core
