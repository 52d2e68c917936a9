/*
 * Turns a failed network transfer into an exception carrying two texts: a sentence for the user,
 * picked by error code and far end, and the network stack's own words. The constructor calls
 * userMessage(), which takes the far end's name from peerName() and capitalises it where it opens
 * the sentence. Failures other than a cancellation are also logged as warnings when the exception
 * is built.
 */
#include "core/api/TransportError.h"

#include <QLoggingCategory>

namespace cadrel::core {
namespace {

Q_LOGGING_CATEGORY(lcTransport, "cadrel.network")

QString peerName(TransportError::Peer peer) {
    switch (peer) {
    case TransportError::Peer::openRouter:
        return QStringLiteral("OpenRouter");
    case TransportError::Peer::imageHost:
        return QStringLiteral("the image's server");
    case TransportError::Peer::service:
        // Leaves the switch for the shared return below, which also answers for a value outside
        // the enumerators.
        break;
    }
    return QStringLiteral("the Cadrel service");
}

QString capitalised(QString text) {
    // Indexing an empty string would be out of range.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

// m_what is converted from m_description, so the class must keep declaring m_description first:
// members initialise in declaration order. what() then points into bytes the exception itself
// owns.
TransportError::TransportError(QNetworkReply::NetworkError code, const QString& detail, Peer peer)
    : m_code(code), m_description(userMessage(code, peer)), m_detail(detail), m_what(m_description.toUtf8()) {
    // A cancelled request is the program's own doing (a closed view, shutting down), not a fault.
    if (code != QNetworkReply::OperationCanceledError)
        qCWarning(lcTransport, "%s: %s (network error %d)", qUtf8Printable(peerName(peer)),
                  qUtf8Printable(detail), int(code));
}

QString TransportError::userMessage(QNetworkReply::NetworkError code, Peer peer) {
    const QString who = peerName(peer);
    switch (code) {
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("Operation canceled");
    case QNetworkReply::TimeoutError:
        // The service gets a shorter wording here; an image host reads "The image's server did not
        // answer in time".
        return peer == Peer::service ? QStringLiteral("The service did not answer in time")
                                     : QStringLiteral("%1 did not answer in time").arg(capitalised(who));
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("A secure connection to %1 couldn't be made. Check the date and time of this "
                              "computer, then try again.")
            .arg(who);
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("%1 sent the request to another address, which Cadrel doesn't follow.")
            .arg(capitalised(who));
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return QStringLiteral("Can't reach %1 through the proxy. Check your proxy settings and try again.")
            .arg(who);
    // Codes without a case of their own, such as a refused connection or an unknown host, end
    // here.
    default:
        return QStringLiteral("Can't reach %1. Check your connection and try again.").arg(who);
    }
}

} // namespace cadrel::core
