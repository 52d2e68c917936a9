#pragma once

namespace cadrel::app {

// What the library window's Prompt menu asks of the prompt detail view its column shows, without
// knowing the view's type (the library sits below the detail view).
class PromptDetailCommands {
public:
    virtual ~PromptDetailCommands() = default;

    virtual void showHistory() = 0;
    virtual void share() = 0;
    // Opens the form for the body's variables; a body without variables has none to fill.
    virtual void fillVariables() = 0;
};

} // namespace cadrel::app
