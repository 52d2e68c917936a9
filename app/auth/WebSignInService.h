#pragma once

#include "app/auth/WebAuthCallbackInbox.h"
#include "app/auth/WebSignInProvider.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

namespace cadrel::core {
class APIClient;
struct AuthResponse;
struct GoogleStartResponse;
} // namespace cadrel::core

namespace cadrel::app {

// Signs in with Google or Apple in the user's default browser: asks the service for the provider's
// sign-in address, opens it, waits for the browser to come back through the cadrel:// callback,
// checks that the answer belongs to this attempt, and trades its code for a token and user.
// Touches no session state: the caller completes the sign-in with the result. One object per attempt.
class WebSignInService {
public:
    using Provider = WebSignInProvider;
    // Opens the address in the browser; false when it could not be opened.
    using BrowserOpener = std::function<bool(const QUrl&)>;

    // Told the sign-in address that nothing could open, while the attempt still waits for it.
    using UnopenedReport = std::function<void(const QUrl&)>;

    struct Browser {
        WebAuthCallbackInbox* inbox = nullptr;
        // The desktop's default browser when empty: when it turns out that nothing could open the
        // address, `unopened` is told it, for the user to open in a browser themselves, and the
        // attempt waits on.
        BrowserOpener open;
        std::chrono::milliseconds timeout{std::chrono::minutes(5)};
        UnopenedReport unopened{};
    };

    WebSignInService(core::APIClient* api, Provider provider, Browser browser);

    // Throws the start or exchange request's error unchanged, APIError::invalidURL for an unusable
    // sign-in address, WebSignInCancelled when the user gave up, or an APIError::networkError with
    // the message to show.
    QCoro::Task<core::AuthResponse> signIn();

private:
    QCoro::Task<core::GoogleStartResponse> requestStart(QString nonce);
    void openBrowser(const core::GoogleStartResponse& start, quint64 attempt);
    QUrl callbackFrom(const WebAuthCallbackInbox::Outcome& outcome) const;

    core::APIClient* m_api;
    Provider m_provider;
    Browser m_browser;
};

} // namespace cadrel::app
