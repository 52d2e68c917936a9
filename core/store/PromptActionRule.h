#pragma once

#include "core/store/CachedPrompt.h"
#include "core/store/PromptAction.h"

#include <QList>
#include <QString>

namespace cadrel::core {

// The one rule of what may be done to a prompt, by where it is. A prompt in Recently Deleted can
// be read, copied, duplicated and opened, and it can be restored or deleted for good; nothing
// changes it where it is: the service takes no change of a prompt in its trash, so an edit made
// there would be refused long after the user saw it saved. A live prompt can do everything but
// come back from the trash or be deleted for good. Views hide or disable what this refuses, and
// the write path refuses it again with refusal()'s words.
class PromptActionRule {
public:
    static bool allows(const CachedPrompt& prompt, PromptAction action);
    // Why the action is refused for this prompt, in words for the user; empty when it is allowed.
    static QString refusal(const CachedPrompt& prompt, PromptAction action);
    // The short reason a disabled control gives (its tooltip); empty when the action is allowed.
    static QString disabledHint(const CachedPrompt& prompt, PromptAction action);
    // For several prompts at once (the bulk bar): allowed when every one allows it; the refusal
    // and hint are those of the first that refuses. An empty list allows nothing.
    static bool allowsAll(const QList<CachedPromptPtr>& prompts, PromptAction action);
    static QString refusal(const QList<CachedPromptPtr>& prompts, PromptAction action);
    static QString disabledHint(const QList<CachedPromptPtr>& prompts, PromptAction action);
};

} // namespace cadrel::core
