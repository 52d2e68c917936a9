#pragma once

#include <QLatin1String>

// The notifications the library window observes or posts on the process-wide notification centre.
namespace cadrel::app::LibraryNotifications {

inline constexpr QLatin1String showKeyboardShortcuts{"CadrelShowKeyboardShortcuts"};
inline constexpr QLatin1String quickPanelRequestNewPrompt{"CadrelQuickPanelRequestNewPrompt"};
inline constexpr QLatin1String quickPanelRequestNewFromAI{"CadrelQuickPanelRequestNewFromAI"};
inline constexpr QLatin1String openPlaygroundPane{"CadrelOpenPlaygroundPane"};
// Posted with the prompt's id under objectKey.
inline constexpr QLatin1String loadPromptIntoPlayground{"CadrelLoadPromptIntoPlayground"};
inline constexpr QLatin1String objectKey{"object"};

} // namespace cadrel::app::LibraryNotifications
