/*
 * Decides from whether a prompt is in the trash if an action may be done to it, and words the
 * answer for the user. The decision is made in allows() alone: the refusal and hint functions ask
 * it first and return an empty string when it agrees, so text and decision cannot drift apart. The
 * versions for several prompts find the first one that refuses and pass it to the single-prompt
 * versions.
 */
#include "core/store/PromptActionRule.h"

namespace cadrel::core {

namespace {

bool inTrash(const CachedPrompt& prompt) {
    return prompt.isSoftDeleted();
}

// An action not listed here counts as a change and is refused in the trash, so a new reading
// action has to be added.
bool readsOnly(PromptAction action) {
    switch (action) {
    case PromptAction::copy:
    case PromptAction::fillAndCopy:
    case PromptAction::duplicate:
    case PromptAction::openInWindow:
    case PromptAction::showHistory:
    case PromptAction::saveAsTemplate:
        return true;
    default:
        return false;
    }
}

// The verb the refusal names ("Restore it first to share it").
QString verb(PromptAction action) {
    // Each phrase must read on after "Restore it first to", without a full stop, which the callers
    // add.
    switch (action) {
    case PromptAction::share:
        return QStringLiteral("share it");
    case PromptAction::runInPlayground:
        return QStringLiteral("test it in the Playground");
    case PromptAction::restoreVersion:
        return QStringLiteral("restore one of its versions");
    case PromptAction::improveWithAI:
        return QStringLiteral("improve it");
    default:
        return QStringLiteral("change it");
    }
}

QString named(const CachedPrompt& prompt) {
    const QString title = prompt.title().trimmed();
    if (title.isEmpty())
        return QStringLiteral("This prompt");
    // A title of megabytes is named by its start.
    constexpr qsizetype kLongest = 60;
    // The length counts UTF-16 units: a title of 60 is shown whole, one of 61 as its first 60 and
    // an ellipsis.
    const QString shown = title.size() > kLongest ? title.left(kLongest) + QChar(0x2026) : title;
    return QChar(0x201C) + shown + QChar(0x201D);
}

} // namespace

bool PromptActionRule::allows(const CachedPrompt& prompt, PromptAction action) {
    switch (action) {
    case PromptAction::restore:
    case PromptAction::deletePermanently:
        return inTrash(prompt);
    case PromptAction::moveToTrash:
        return !inTrash(prompt);
    default:
        return !inTrash(prompt) || readsOnly(action);
    }
}

QString PromptActionRule::refusal(const CachedPrompt& prompt, PromptAction action) {
    if (allows(prompt, action))
        return QString();
    switch (action) {
    case PromptAction::moveToTrash:
        return named(prompt) + QStringLiteral(" is already in Recently Deleted.");
    case PromptAction::restore:
        return named(prompt) + QStringLiteral(" is not in Recently Deleted, so there is nothing to restore.");
    case PromptAction::deletePermanently:
        return QStringLiteral("Only prompts in Recently Deleted can be deleted permanently. Move ") +
               named(prompt) + QStringLiteral(" to the trash first.");
    // Only a prompt in the trash gets here, since allows() grants a live one all the remaining
    // actions.
    default:
        return named(prompt) + QStringLiteral(" is in Recently Deleted. Restore it first to ") +
               verb(action) + QLatin1Char('.');
    }
}

QString PromptActionRule::disabledHint(const CachedPrompt& prompt, PromptAction action) {
    if (allows(prompt, action))
        return QString();
    if (inTrash(prompt))
        return QStringLiteral("In Recently Deleted: restore this prompt to ") + verb(action) +
               QLatin1Char('.');
    // Reached only by a live prompt asked to be restored or deleted permanently, the two actions
    // it is refused.
    return refusal(prompt, action);
}

namespace {

CachedPromptPtr firstRefusing(const QList<CachedPromptPtr>& prompts, PromptAction action) {
    for (const CachedPromptPtr& prompt : prompts) {
        if (!PromptActionRule::allows(*prompt, action))
            return prompt;
    }
    return nullptr;
}

} // namespace

bool PromptActionRule::allowsAll(const QList<CachedPromptPtr>& prompts, PromptAction action) {
    // The empty check is needed because firstRefusing() finds nothing in an empty list, which
    // would otherwise pass as allowed.
    return !prompts.isEmpty() && !firstRefusing(prompts, action);
}

QString PromptActionRule::refusal(const QList<CachedPromptPtr>& prompts, PromptAction action) {
    const CachedPromptPtr refusing = firstRefusing(prompts, action);
    return refusing ? refusal(*refusing, action) : QString();
}

QString PromptActionRule::disabledHint(const QList<CachedPromptPtr>& prompts, PromptAction action) {
    const CachedPromptPtr refusing = firstRefusing(prompts, action);
    return refusing ? disabledHint(*refusing, action) : QString();
}

} // namespace cadrel::core
