#pragma once

#include <QLatin1String>

// The notifications the Playground observes or posts on the process-wide notification centre.
namespace cadrel::app::PlaygroundNotifications {

// Posted with the prompt's id (a number) under objectKey, right before openPlaygroundPane.
inline constexpr QLatin1String loadPromptIntoPlayground{"CadrelLoadPromptIntoPlayground"};
inline constexpr QLatin1String openPlaygroundPane{"CadrelOpenPlaygroundPane"};
// Posted without object after a run was added to the history and after the history was cleared.
inline constexpr QLatin1String historyChanged{"CadrelPlaygroundHistoryChanged"};
inline constexpr QLatin1String objectKey{"object"};

} // namespace cadrel::app::PlaygroundNotifications
