/*
 * Sorts the failures of a share change into those with fixed advice for the user and a general
 * kind that carries its own message. from() picks the kind from the exception, and
 * displayMessage() later turns it into words, adding a status code where one was kept.
 */
#include "core/transfer/ShareError.h"

#include "core/api/APIError.h"
#include "core/store/StoreError.h"

namespace cadrel::core {

QString ShareError::displayMessage() const {
    switch (kind) {
    case Kind::notFoundOnServer:
        return QStringLiteral("This prompt isn't on the server anymore. It may have been deleted on another "
                              "device \u2014 sync your library to refresh.");
    case Kind::sessionExpired:
        return QStringLiteral("Your session expired. Sign in again to share this prompt.");
    case Kind::other:
        break;
    }
    if (!statusCode)
        return message;
    // A conflict, for example, reads as its message followed by " (409)".
    return QStringLiteral("%1 (%2)").arg(message).arg(*statusCode);
}

// The pointer must hold an exception, since rethrowing a null one is undefined; mapped() calls
// this only after catching something.
ShareError ShareError::from(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const APIError& api) {
        switch (api.kind()) {
        case APIError::Kind::unauthorized:
            return {Kind::sessionExpired, {}, std::nullopt};
        case APIError::Kind::serverError:
            // A 401 arriving as a plain server error is treated the same as the unauthorized kind,
            // so both ask for a new sign-in.
            if (api.statusCode() == 401)
                return {Kind::sessionExpired, {}, std::nullopt};
            if (api.statusCode() == 404)
                return {Kind::notFoundOnServer, {}, std::nullopt};
            return {Kind::other, api.message(), api.statusCode()};
        case APIError::Kind::conflict:
            return {Kind::other, api.message(), 409};
        case APIError::Kind::networkError:
            return {Kind::other, api.message(), std::nullopt};
        case APIError::Kind::invalidURL:
            return {Kind::other, QStringLiteral("Invalid request URL"), std::nullopt};
        }
    } catch (const StoreError& store) {
        qWarning("Share: the library failed: %s", qPrintable(store.message()));
        // The last field gets the store's full message only when there is a detail to show.
        return {Kind::other, QStringLiteral("The link couldn't be changed: %1.").arg(store.description()),
                std::nullopt, store.detail().isEmpty() ? QString() : store.message()};
    } catch (const std::exception& other) {
        return {Kind::other, QString::fromUtf8(other.what()), std::nullopt};
    } catch (...) {
    }
    // Reached for thrown values that are not std::exception, and for an API error kind that the
    // switch does not list.
    return {Kind::other, QStringLiteral("Something went wrong."), std::nullopt};
}

} // namespace cadrel::core
