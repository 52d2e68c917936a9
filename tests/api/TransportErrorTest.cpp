/*
 * Pins down what a user reads when a request fails. The table test builds errors directly from a
 * network code and a peer, while the second test provokes a real refused connection and follows it
 * through the client to failureMessage and failureDetail. In both, the main text is a fixed
 * sentence and the network layer's wording is available only as the detail.
 */
#include "core/api/FailureMessage.h"
#include "tests/api/ClientFixture.h"
#include "tests/support/FakeService.h"

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

using core::TransportError;
using Peer = TransportError::Peer;

// Shared by the five codes in the table that mean no usable connection to the service.
const QString unreachable =
    QStringLiteral("Can't reach the Cadrel service. Check your connection and try again.");

// One sentence per kind of failure, whoever raised it; the network's own words are only the detail.
TEST(TransportError, NetworkFailuresBecomeSentencesForTheUser) {
    // The peer matters as much as the code: ConnectionRefusedError gives the general sentence for
    // the service but names OpenRouter for the other peer, and TimeoutError changes its subject in
    // the same way.
    const struct {
        QNetworkReply::NetworkError code;
        Peer peer;
        QString shown;
    } cases[] = {
        {QNetworkReply::ConnectionRefusedError, Peer::service, unreachable},
        {QNetworkReply::HostNotFoundError, Peer::service, unreachable},
        {QNetworkReply::RemoteHostClosedError, Peer::service, unreachable},
        {QNetworkReply::TemporaryNetworkFailureError, Peer::service, unreachable},
        {QNetworkReply::UnknownNetworkError, Peer::service, unreachable},
        {QNetworkReply::TimeoutError, Peer::service, "The service did not answer in time"},
        {QNetworkReply::OperationCanceledError, Peer::service, "Operation canceled"},
        {QNetworkReply::SslHandshakeFailedError, Peer::service,
         "A secure connection to the Cadrel service couldn't be made. Check the date and time of this "
         "computer, then try again."},
        {QNetworkReply::InsecureRedirectError, Peer::service,
         "The Cadrel service sent the request to another address, which Cadrel doesn't follow."},
        {QNetworkReply::ProxyConnectionRefusedError, Peer::service,
         "Can't reach the Cadrel service through the proxy. Check your proxy settings and try again."},
        {QNetworkReply::ConnectionRefusedError, Peer::openRouter,
         "Can't reach OpenRouter. Check your connection and try again."},
        {QNetworkReply::TimeoutError, Peer::openRouter, "OpenRouter did not answer in time"},
    };
    for (const auto& c : cases) {
        const TransportError error(c.code, QStringLiteral("network words"), c.peer);
        EXPECT_EQ(error.description(), c.shown) << int(c.code);
        // what() has to carry the same sentence as UTF-8, for handlers that know only
        // std::exception.
        EXPECT_EQ(QString::fromUtf8(error.what()), c.shown) << int(c.code);
        EXPECT_EQ(error.detail(), "network words");
        EXPECT_EQ(error.code(), c.code);
    }
}

// Against a port nobody listens on: the view's text is the sentence, the tooltip Qt's words.
TEST(TransportError, ARefusedConnectionReachesViewsAsASentenceWithItsDetail) {
    // The service is started only to obtain an address. It has to be read before stop(), after
    // which connecting to that port is refused.
    FakeService fake;
    const QUrl base = fake.baseUrl();
    fake.stop();
    ClientFixture client(base, QStringLiteral("token"));
    const std::exception_ptr failure = failureOf(client.client->getMe());
    ASSERT_TRUE(isFailure<TransportError>(failure));
    EXPECT_EQ(core::failureMessage(failure), unreachable);
    // Qt words the detail itself, so only the telling word is checked, in either letter case.
    EXPECT_TRUE(core::failureDetail(failure).contains("refused", Qt::CaseInsensitive))
        << core::failureDetail(failure).toStdString();

    // Texts the service wrote itself are shown as they are, with nothing behind them.
    const std::exception_ptr refused = std::make_exception_ptr(core::APIError::serverError("Slow down", 429));
    EXPECT_EQ(core::failureMessage(refused), "Slow down");
    EXPECT_TRUE(core::failureDetail(refused).isEmpty());
}

} // namespace
} // namespace cadrel::test
