#pragma once

#include "app/auth/WebSignInProvider.h"

#include <QString>
#include <QUrl>

#include <exception>

namespace cadrel::app {

// The answer the browser brings back to the application at the end of a web sign-in, checked
// against the attempt that asked for it.
struct WebSignInCallback {
    QString code;
    QString state;
    QString clientNonce;

    // Reads the callback and checks that it belongs to the attempt: an "error" item with a value
    // first, then "code", "state" and "client_nonce" present, then the state, then the nonce.
    // Throws WebSignInCancelled, or an APIError::networkError carrying the message to show.
    static WebSignInCallback verify(const QUrl& callback, WebSignInProvider provider,
                                    const QString& expectedState, const QString& expectedNonce);

    // The error that an "error" value of the callback stands for.
    static std::exception_ptr callbackError(const QString& value, WebSignInProvider provider);
};

} // namespace cadrel::app
