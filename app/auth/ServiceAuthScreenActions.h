/*
 * Declares the sign-in screen's actions as coroutines over an authentication service it does not
 * own, plus the browser settings for web sign-ins.
 */
#pragma once

#include "app/auth/AuthScreenActions.h"
#include "app/auth/WebSignInService.h"

#include <QPointer>

namespace cadrel::core {
class AuthService;
}

namespace cadrel::app {

// The sign-in screen's operations on the application's sign-in session and service client.
class ServiceAuthScreenActions : public AuthScreenActions {
public:
    ServiceAuthScreenActions(core::AuthService* auth, WebSignInService::Browser browser);

    QCoro::Task<> login(QString identifier, QString password) override;
    QCoro::Task<> registerAccount(QString username, QString email, QString password) override;
    QCoro::Task<> verifyEmail(QString identifier, QString code) override;
    QCoro::Task<> forgotPassword(QString email) override;
    QCoro::Task<> signInWithBrowser(WebSignInProvider provider) override;
    void cancelBrowserSignIn() override;

private:
    // Becomes null when the service is destroyed.
    QPointer<core::AuthService> m_auth;
    // Passed to the WebSignInService of each attempt; cancelBrowserSignIn() reaches that attempt
    // through the same inbox.
    WebSignInService::Browser m_browser;
};

} // namespace cadrel::app
