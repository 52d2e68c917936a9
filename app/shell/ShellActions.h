#pragma once

#include <QString>
#include <QtGlobal>

namespace cadrel::core {
class APIClient;
class AuthService;
class SyncCoordinator;
} // namespace cadrel::core

namespace cadrel::app::ShellActions {

// Puts the text on the clipboard unchanged and reports the copy to the service, ignoring failures.
void copyPromptText(core::APIClient* api, qint64 promptId, const QString& text);

} // namespace cadrel::app::ShellActions
