#pragma once

namespace cadrel::core {
class AIServiceRequest;
} // namespace cadrel::core

namespace cadrel::app {

// What the AI tools work with; the composition root fills it and everything in it outlives every
// sheet, so a request still completes after its sheet has closed.
struct AIServices {
    core::AIServiceRequest& ai;
};

} // namespace cadrel::app
