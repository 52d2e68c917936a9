#pragma once

#include "core/store/CachedPrompt.h"

#include <QString>

#include <functional>

class QWidget;

namespace cadrel::app {

// Where later subsystems plug into the detail view. Each entry builds a widget for the shown
// prompt; an empty entry leaves a plain placeholder in its place. The composition root sets
// them once (one line per subsystem); the detail view never knows who fills them.
struct DetailPlugins {
    // A tab's content for the prompt, owned by parent.
    using PromptWidget = std::function<QWidget*(const core::CachedPromptPtr& prompt, QWidget* parent)>;
    // Presents a sheet for the prompt over parent's window (window-modal, deleting itself when
    // closed).
    using PromptSheet = std::function<void(const core::CachedPromptPtr& prompt, QWidget* parent)>;
    // The evaluation sheet also hands back a rewritten body.
    using EvaluateSheet =
        std::function<void(const core::CachedPromptPtr& prompt,
                           std::function<void(const QString& rewrite)> applyRewrite, QWidget* parent)>;

    PromptWidget sampleOutputTab; // sample output viewer and editor
    PromptWidget versionsTab;     // version history
    PromptSheet shareSheet;
    PromptSheet aiToolsSheet;      // "Generate prompt variants"
    EvaluateSheet evaluateSheet;   // "Evaluate this prompt"
    PromptSheet variableFillSheet; // fill the variables and copy
    PromptSheet editForm;          // edit form, where no edit callback is given (detail window)
};

} // namespace cadrel::app
