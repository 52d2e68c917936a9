#include "core/sync/OutcomeClassifier.h"

#include "core/api/APIError.h"
#include "core/api/TransportError.h"
#include "core/store/StoreError.h"

namespace cadrel::core {

QString OutcomeClassifier::errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        return e.errorDescription();
    } catch (const TransportError& e) {
        return e.description();
    } catch (const StoreError& e) {
        return e.saveFailureText();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("The operation couldn't be completed.");
}

OpOutcome OutcomeClassifier::classify(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        const QString text = e.errorDescription();
        switch (e.kind()) {
        case APIError::Kind::conflict:
            return OpOutcome::conflict(text);
        case APIError::Kind::networkError:
        case APIError::Kind::invalidURL:
            return OpOutcome::retryLater(text);
        // Not a refusal of the write: the session ended before or while it was sent. It goes
        // out once the user is signed in again.
        case APIError::Kind::unauthorized:
            return OpOutcome::retryLater(text);
        case APIError::Kind::serverError: {
            const int status = e.statusCode().value_or(0);
            // Timed out on the way (the client's request, or the gateway's wait for the service):
            // the service may have read it whole and acted, so it is looked for before it goes again.
            if (status == 408 || status == 504)
                return OpOutcome::retryLater(text, true);
            // Too many requests, or the service busy or down: not a verdict on the change, which
            // goes again at a later drain.
            if (status == 0 || status == 401 || status == 429 || (status >= 500 && status <= 599))
                return OpOutcome::retryLater(text);
            // The service read the change and said no to what it carries; the record is there.
            if (status == 400 || status == 413 || status == 422)
                return OpOutcome::refused(text);
            return OpOutcome::failed(text);
        }
        }
    } catch (const TransportError& e) {
        // Refused or unresolved, nothing left the client; otherwise the request may have arrived.
        const bool notSent =
            e.code() == QNetworkReply::ConnectionRefusedError || e.code() == QNetworkReply::HostNotFoundError;
        if (notSent)
            return OpOutcome::notReached(e.description());
        OpOutcome outcome = OpOutcome::retryLater(e.description(), true);
        // No route or no network: the request may have been written before the connection died.
        outcome.unreachable = e.code() == QNetworkReply::TemporaryNetworkFailureError ||
                              e.code() == QNetworkReply::NetworkSessionFailedError ||
                              e.code() == QNetworkReply::UnknownNetworkError;
        return outcome;
    } catch (...) {
    }
    return OpOutcome::retryLater(errorText(error));
}

} // namespace cadrel::core
