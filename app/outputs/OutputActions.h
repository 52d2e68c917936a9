#pragma once

#include "core/output/OutputUrl.h"

#include <QString>

class QWidget;

// What the renderers do with an item's address or text outside the application.
namespace cadrel::app::OutputActions {

// Clears the clipboard and puts the text on it as plain text only.
void copyText(const QString& text);
// The one way an address from content reaches the desktop opener: only what
// core::OutputUrl::openable accepts is handed over; false (and nothing opened) otherwise. When no
// browser could open it, that is said over `from`'s window.
bool openInBrowser(const QString& urlText, QWidget* from);

} // namespace cadrel::app::OutputActions
