#pragma once

#include <QLatin1String>

// The Playground's own notification on the process-wide notification centre (the load request
// and the open-pane request are app/common's AppNotifications).
namespace cadrel::app::PlaygroundNotifications {

// Posted without object after a run's entry was saved to the history (or its save failed) and after
// the history was cleared.
inline constexpr QLatin1String historyChanged{"CadrelPlaygroundHistoryChanged"};

} // namespace cadrel::app::PlaygroundNotifications
