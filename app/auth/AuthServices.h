#pragma once

namespace cadrel::core {
class AuthService;
}

namespace cadrel::app {

class WebAuthCallbackInbox;

// What the sign-in screen works with; the root fills it and both outlive the screen.
struct AuthServices {
    core::AuthService& auth;
    // Where the browser's answer to a Google or Apple sign-in arrives.
    WebAuthCallbackInbox& inbox;
};

} // namespace cadrel::app
