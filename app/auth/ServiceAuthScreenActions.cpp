/*
 * Carries out the sign-in screen's requests. Password sign-in, registration and verification go to
 * the authentication service, and a forgotten password to its API client. A browser sign-in runs
 * its own WebSignInService and hands the resulting token and user back to the authentication
 * service.
 */
#include "app/auth/ServiceAuthScreenActions.h"

#include "app/auth/WebAuthCallbackInbox.h"
#include "app/common/CoroutineGuard.h"
#include "core/api/APIClient.h"
#include "core/api/AuthResponse.h"
#include "core/api/AuthService.h"

namespace cadrel::app {

ServiceAuthScreenActions::ServiceAuthScreenActions(core::AuthService* auth, WebSignInService::Browser browser)
    : m_auth(auth), m_browser(std::move(browser)) {}

QCoro::Task<> ServiceAuthScreenActions::login(QString identifier, QString password) {
    co_await m_auth->login(identifier, password);
}

QCoro::Task<> ServiceAuthScreenActions::registerAccount(QString username, QString email, QString password) {
    co_await m_auth->registerUser(username, email, password);
}

QCoro::Task<> ServiceAuthScreenActions::verifyEmail(QString identifier, QString code) {
    co_await m_auth->verifyEmail(identifier, code);
}

QCoro::Task<> ServiceAuthScreenActions::forgotPassword(QString email) {
    co_await m_auth->api()->forgotPassword(email);
}

QCoro::Task<> ServiceAuthScreenActions::signInWithBrowser(WebSignInProvider provider) {
    // The attempt lives in this frame, not in any view: closing the screen does not end it.
    const CoroutineGuard<core::AuthService> auth(m_auth);
    WebSignInService service(auth->api(), provider, m_browser);
    const core::AuthResponse result = co_await service.signIn();
    // Tested again because the service may have gone during the wait for the browser; the result
    // is then dropped.
    if (auth)
        co_await auth->finalizeSignIn(result.token, result.user);
}

// The waiting signIn() ends with WebSignInCancelled; without a waiting attempt nothing happens.
void ServiceAuthScreenActions::cancelBrowserSignIn() {
    if (m_browser.inbox)
        m_browser.inbox->cancel();
}

} // namespace cadrel::app
