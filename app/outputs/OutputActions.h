#pragma once

#include <QString>

// What the renderers do with an item's address or text outside the application.
namespace cadrel::app::OutputActions {

// Clears the clipboard and puts the text on it as plain text only.
void copyText(const QString& text);
// Hands the address to the desktop when it parses strictly and is not a local file; false otherwise.
bool openInBrowser(const QString& urlText);

} // namespace cadrel::app::OutputActions
