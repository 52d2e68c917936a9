#include "app/auth/WebSignInService.h"

#include "app/auth/WebAuthCallbackInbox.h"
#include "app/auth/WebSignInCallback.h"
#include "app/auth/WebSignInCancelled.h"
#include "app/auth/WebSignInNonce.h"
#include "app/common/LinkOpener.h"
#include "core/api/APIClient.h"
#include "core/api/APIError.h"
#include "core/api/AuthResponse.h"
#include "core/api/GoogleStartResponse.h"
#include "core/output/OutputUrl.h"

namespace cadrel::app {

using core::APIError;

WebSignInService::WebSignInService(core::APIClient* api, Provider provider, Browser browser)
    : m_api(api), m_provider(provider), m_browser(std::move(browser)) {}

QCoro::Task<core::AuthResponse> WebSignInService::signIn() {
    WebAuthCallbackInbox* inbox = m_browser.inbox;
    const QString nonce = makeWebSignInNonce(32);
    // The attempt is pending from here on: a Cancel while the service answers the start request
    // already ends it, and then no browser opens.
    QCoro::Task<WebAuthCallbackInbox::Outcome> waiting = inbox->waitForCallback(m_browser.timeout);
    const quint64 attempt = inbox->currentAttempt();
    core::GoogleStartResponse start;
    std::exception_ptr failure;
    try {
        start = co_await requestStart(nonce);
        openBrowser(start, attempt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const bool givenUp = !inbox->isWaiting(attempt);
        inbox->cancel(attempt);
        const WebAuthCallbackInbox::Outcome outcome = co_await std::move(waiting);
        if (givenUp)
            callbackFrom(outcome); // the user's Cancel or the time-out, rather than a later failure
        std::rethrow_exception(failure);
    }

    const QUrl callbackUrl = callbackFrom(co_await std::move(waiting));
    const WebSignInCallback callback = WebSignInCallback::verify(callbackUrl, m_provider, start.state, nonce);
    co_return co_await m_api->exchangeCode(callback.code, callback.state, nonce);
}

QCoro::Task<core::GoogleStartResponse> WebSignInService::requestStart(QString nonce) {
    // Awaited in separate statements: GCC mishandles co_await inside a conditional expression.
    if (m_provider == Provider::google)
        co_return co_await m_api->googleStart(nonce);
    co_return co_await m_api->appleStart(nonce);
}

void WebSignInService::openBrowser(const core::GoogleStartResponse& start, quint64 attempt) {
    // The address is the service's answer: only a web page is handed to the desktop, never a file
    // or another program's scheme.
    const std::optional<QUrl> openable = core::OutputUrl::openable(start.authUrl);
    if (!openable)
        throw APIError::invalidURL();
    const QUrl authUrl = *openable;
    if (!m_browser.inbox->isWaiting(attempt))
        return; // given up already: the outcome says how
    if (!m_browser.open) {
        // The desktop's opener says only later that no browser took the address (xdg-open without
        // one). The address carries the service's one-time state for this attempt and no secret of
        // the user's: shown, it can be opened in any browser, and the attempt waits for its answer
        // as usual, so Cancel stays the way out.
        WebAuthCallbackInbox* inbox = m_browser.inbox;
        LinkOpener::open(authUrl, inbox, [inbox, attempt, authUrl, unopened = m_browser.unopened] {
            if (inbox->isWaiting(attempt) && unopened)
                unopened(authUrl);
        });
        return;
    }
    if (!m_browser.open(authUrl))
        throw APIError::networkError("Couldn't start the " + displayName(m_provider) + " sign-in session");
}

QUrl WebSignInService::callbackFrom(const WebAuthCallbackInbox::Outcome& outcome) const {
    switch (outcome.kind) {
    case WebAuthCallbackInbox::Outcome::Kind::callback:
        break;
    case WebAuthCallbackInbox::Outcome::Kind::cancelled:
        throw WebSignInCancelled();
    case WebAuthCallbackInbox::Outcome::Kind::timedOut:
        throw APIError::networkError(displayName(m_provider) + " sign-in failed. Please try again.");
    }
    if (outcome.url.isEmpty())
        throw APIError::networkError("No callback URL");
    return outcome.url;
}

} // namespace cadrel::app
