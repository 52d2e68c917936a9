#pragma once

#include <QLatin1String>

// Names of the notifications the Quick Panel posts or observes on the process-wide centre.
namespace cadrel::app::QuickPanelNotifications {

inline constexpr QLatin1String didShow{"CadrelQuickPanelDidShow"};
inline constexpr QLatin1String didEnterFillMode{"CadrelQuickPanelDidEnterFillMode"};
inline constexpr QLatin1String requestNewPrompt{"CadrelQuickPanelRequestNewPrompt"};
inline constexpr QLatin1String requestNewFromAI{"CadrelQuickPanelRequestNewFromAI"};
inline constexpr QLatin1String openPlaygroundPane{"CadrelOpenPlaygroundPane"};
inline constexpr QLatin1String loadPromptIntoPlayground{"CadrelLoadPromptIntoPlayground"};
inline constexpr QLatin1String playgroundHistoryChanged{"CadrelPlaygroundHistoryChanged"};

} // namespace cadrel::app::QuickPanelNotifications
