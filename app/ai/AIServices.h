#pragma once

namespace cadrel::core {
class AIServiceRequest;
class APIClient;
class LocalWrites;
} // namespace cadrel::core

namespace cadrel::app {

class NewPromptFiling;

// What the AI tools work with; the composition root fills it and everything in it outlives every
// sheet, so a request still completes after its sheet has closed.
struct AIServices {
    core::AIServiceRequest& ai;
    // A drafted prompt is created online through the client (core::OnlineCreate: cached through
    // the write path's account tie; a lost answer is confirmed by the outbox).
    core::APIClient& api;
    core::LocalWrites& writes;
    // Files a drafted prompt in the chosen collection (none: not filed).
    NewPromptFiling* filing = nullptr;
};

} // namespace cadrel::app
