#include "app/quickpanel/QuickPanelFoldedPrompt.h"

namespace cadrel::app {

QuickPanelFoldedPrompt QuickPanelFoldedPrompt::from(const core::CachedPrompt& prompt) {
    QuickPanelFoldedPrompt folded;
    folded.id = prompt.id();
    folded.title = prompt.title().toLower().toUtf8();
    folded.description = prompt.promptDescription().value_or(QString()).toLower().toUtf8();
    folded.text = prompt.promptText().toLower().toUtf8();
    for (const QString& tag : prompt.tags())
        folded.foldedTags.append(tag.toCaseFolded());
    folded.favorite = prompt.favorite();
    folded.pinned = prompt.pinned();
    if (prompt.lastUsedAt())
        folded.lastUsedMs = prompt.lastUsedAt()->toMSecsSinceEpoch();
    folded.copyCount = prompt.copyCount();
    folded.modifiedMs = prompt.localModifiedAt().toMSecsSinceEpoch();
    return folded;
}

} // namespace cadrel::app
