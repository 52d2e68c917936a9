#pragma once

class QWidget;

namespace cadrel::app::CloseWindowKey {

// Ctrl+W closes `window` while the key is pressed anywhere in it. For secondary windows (prompt
// windows, Settings, statistics, keyboard shortcuts), never for a sheet that holds typed text.
void install(QWidget* window);

} // namespace cadrel::app::CloseWindowKey
