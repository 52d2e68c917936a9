#pragma once

#include "app/auth/WebSignInProvider.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace cadrel::app {

// What the sign-in screen asks of the sign-in session. Each operation throws the failure whose
// what() is the text to show; signInWithBrowser() throws WebSignInCancelled when the user gave up.
// The object outlives any one screen: an operation still running when the screen closes finishes
// and its outcome (a signed-in session) still applies.
class AuthScreenActions {
public:
    virtual ~AuthScreenActions() = default;

    virtual QCoro::Task<> login(QString identifier, QString password) = 0;
    virtual QCoro::Task<> registerAccount(QString username, QString email, QString password) = 0;
    virtual QCoro::Task<> verifyEmail(QString identifier, QString code) = 0;
    virtual QCoro::Task<> forgotPassword(QString email) = 0;
    // Runs the browser sign-in with the provider and completes the session with its result.
    virtual QCoro::Task<> signInWithBrowser(WebSignInProvider provider) = 0;
    // Gives up a browser sign-in that waits for the browser; nothing when none waits.
    virtual void cancelBrowserSignIn() = 0;
};

} // namespace cadrel::app
