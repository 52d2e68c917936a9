#pragma once

namespace cadrel::core {

// What the user can ask for on one prompt, wherever it is offered (list menu, bulk bar, detail
// view, menus and keys, version history).
enum class PromptAction {
    // Reading: the prompt stays as it is.
    copy,
    fillAndCopy,
    duplicate,
    openInWindow,
    showHistory,
    saveAsTemplate,
    // Changes of the prompt itself (and what leads straight to one).
    edit,
    favorite,
    pin,
    archive,
    tag,
    sensitive,
    insertImage,
    improveWithAI,
    share,
    restoreVersion,
    runInPlayground,
    // Where the prompt lives.
    moveToTrash,
    restore,
    deletePermanently,
};

} // namespace cadrel::core
