#include "app/auth/WebSignInService.h"

#include "app/auth/WebAuthCallbackInbox.h"
#include "app/auth/WebSignInCallback.h"
#include "app/auth/WebSignInCancelled.h"
#include "app/auth/WebSignInNonce.h"
#include "core/api/APIClient.h"
#include "core/api/APIError.h"
#include "core/api/AuthResponse.h"
#include "core/api/GoogleStartResponse.h"

#include <QDesktopServices>

namespace cadrel::app {

using core::APIError;

WebSignInService::WebSignInService(core::APIClient* api, Provider provider, Browser browser)
    : m_api(api), m_provider(provider), m_browser(std::move(browser)) {
    if (!m_browser.open)
        m_browser.open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QCoro::Task<core::AuthResponse> WebSignInService::signIn() {
    const QString nonce = makeWebSignInNonce(32);
    // Awaited in separate statements: GCC mishandles co_await inside a conditional expression.
    core::GoogleStartResponse start;
    if (m_provider == Provider::google)
        start = co_await m_api->googleStart(nonce);
    else
        start = co_await m_api->appleStart(nonce);
    const QUrl authUrl(start.authUrl, QUrl::StrictMode);
    if (start.authUrl.isEmpty() || !authUrl.isValid() || authUrl.scheme().isEmpty())
        throw APIError::invalidURL();

    const QUrl callbackUrl = co_await openWebAuth(authUrl);
    const WebSignInCallback callback = WebSignInCallback::verify(callbackUrl, m_provider, start.state, nonce);
    co_return co_await m_api->exchangeCode(callback.code, callback.state, nonce);
}

QCoro::Task<QUrl> WebSignInService::openWebAuth(QUrl url) {
    WebAuthCallbackInbox* inbox = m_browser.inbox;
    // Waiting starts before the browser opens, so even an immediate answer finds the attempt.
    QCoro::Task<WebAuthCallbackInbox::Outcome> waiting = inbox->waitForCallback(m_browser.timeout);
    if (!m_browser.open(url)) {
        inbox->cancel();
        co_await std::move(waiting);
        throw APIError::networkError("Couldn't start the " + displayName(m_provider) + " sign-in session");
    }
    const WebAuthCallbackInbox::Outcome outcome = co_await std::move(waiting);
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
    co_return outcome.url;
}

} // namespace cadrel::app
