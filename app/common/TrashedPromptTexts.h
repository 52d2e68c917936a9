#pragma once

#include <QString>

namespace cadrel::app::TrashedPromptTexts {

// What the user is told when an action cannot apply to a prompt in Recently Deleted. Both name
// the prompt by its title as shown ("Untitled" for none) and say what to do instead.

// Run in Playground: the Playground loads live prompts only.
QString notInPlayground(const QString& title);

// Move to Trash: the prompt is there already.
QString alreadyTrashed(const QString& title);

} // namespace cadrel::app::TrashedPromptTexts
