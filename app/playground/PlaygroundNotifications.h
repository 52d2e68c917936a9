#pragma once

#include <QLatin1String>

// The Playground's own notification on the process-wide notification centre (the load request
// and the open-pane request are app/common's AppNotifications).
namespace cadrel::app::PlaygroundNotifications {

// Posted without object after a run was added to the history and after the history was cleared.
inline constexpr QLatin1String historyChanged{"CadrelPlaygroundHistoryChanged"};

} // namespace cadrel::app::PlaygroundNotifications
