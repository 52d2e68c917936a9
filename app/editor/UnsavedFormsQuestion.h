#pragma once

#include <QList>

#include <functional>

class QWidget;

namespace cadrel::app {

class PromptFormView;

// Before the application quits, or a window holding prompt forms closes, each form with typed text
// asks in turn whether to throw it away; "Keep Editing" on any of them stops there.
class UnsavedFormsQuestion {
public:
    // Runs `go` at once when no form in `within` (every window when null) holds typed text, else
    // once the user chose "Discard" for each.
    static void askThen(QWidget* within, std::function<void()> go);
    // A form in `within` (every window when null) that holds typed text.
    static PromptFormView* formHoldingTypedText(QWidget* within);
    // Every form in `within` (every window when null), typed text or not.
    static QList<PromptFormView*> forms(QWidget* within);
};

} // namespace cadrel::app
