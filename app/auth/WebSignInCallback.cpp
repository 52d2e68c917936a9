/*
 * Turns the browser's callback link into a checked code, state and nonce, or throws. A reported
 * error is handled first, because such an answer need not carry the other items. The values are
 * compared with those of the current attempt only once all three are known to be present.
 */
#include "app/auth/WebSignInCallback.h"

#include "app/auth/UrlQueryItems.h"
#include "app/auth/WebSignInCancelled.h"
#include "core/api/APIError.h"

namespace cadrel::app {

using core::APIError;

// Returns the exception rather than throwing it; verify() rethrows it. Unrecognised values get the
// general failure message, and the value itself is not shown.
std::exception_ptr WebSignInCallback::callbackError(const QString& value, WebSignInProvider provider) {
    if (value == QLatin1String("cancelled"))
        return std::make_exception_ptr(WebSignInCancelled());
    if (value == QLatin1String("email_required"))
        return std::make_exception_ptr(APIError::networkError(
            displayName(provider) + " didn't share an email address. Try again and allow email access."));
    if (value == QLatin1String("signups_disabled"))
        return std::make_exception_ptr(
            APIError::networkError("Sign-ups are temporarily disabled. Please try again later."));
    return std::make_exception_ptr(
        APIError::networkError(displayName(provider) + " sign-in failed. Please try again."));
}

WebSignInCallback WebSignInCallback::verify(const QUrl& callback, WebSignInProvider provider,
                                            const QString& expectedState, const QString& expectedNonce) {
    const UrlQueryItems items(callback);
    // An "error" item without "=" has no value and is passed over, leaving the checks below to
    // decide.
    if (const auto error = items.first("error"); error && error->value)
        std::rethrow_exception(callbackError(*error->value, provider));

    const auto code = items.first("code");
    const auto state = items.first("state");
    const auto nonce = items.first("client_nonce");
    // An item written without "=" counts as absent, just like one that is not there.
    if (!callback.isValid() || !code || !code->value || !state || !state->value || !nonce || !nonce->value)
        throw APIError::networkError(displayName(provider) + " sign-in returned an invalid URL");

    // Both values tie the answer to this attempt; anything else means it was not ours.
    if (*state->value != expectedState)
        throw APIError::networkError(displayName(provider) +
                                     QString::fromUtf8(" sign-in state mismatch — possible interception"));
    if (*nonce->value != expectedNonce)
        throw APIError::networkError(displayName(provider) +
                                     QString::fromUtf8(" sign-in nonce mismatch — possible interception"));
    return {*code->value, *state->value, *nonce->value};
}

} // namespace cadrel::app
