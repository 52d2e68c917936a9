#pragma once

#include <QLatin1String>

// Names of the notifications the shell posts or observes on the process-wide notification centre.
namespace cadrel::app::ShellNotifications {

inline constexpr QLatin1String showKeyboardShortcuts{"CadrelShowKeyboardShortcuts"};
inline constexpr QLatin1String quickPanelRequestNewPrompt{"CadrelQuickPanelRequestNewPrompt"};
inline constexpr QLatin1String quickPanelRequestNewFromAI{"CadrelQuickPanelRequestNewFromAI"};
inline constexpr QLatin1String openPlaygroundPane{"CadrelOpenPlaygroundPane"};

} // namespace cadrel::app::ShellNotifications
