#pragma once

#include <QString>

#include <functional>

namespace cadrel::core {

// What the window hands one import: where its progress goes, and its Cancel. Main thread only.
struct ImportControl {
    // The text to show, with how much of total is done (a long import reports often).
    std::function<void(const QString& text, int done, int total)> progress;
    // Every prompt is queued (or the import stopped); the drain that sends them follows.
    std::function<void()> queued;
    // Set by Cancel; the import stops after the slice it is queueing, keeping what it queued.
    bool cancelled = false;
};

} // namespace cadrel::core
