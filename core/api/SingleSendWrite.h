#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

class QNetworkAccessManager;
class QNetworkRequest;

// Every write the application sends (any method but GET) goes through here, to the service and to
// OpenRouter alike: Qt must never send one a second time by itself. Its HTTP/1.1 layer does so
// when the connection closes after the request went out and before any byte of the answer, and
// the peer may have applied the first copy (a pin toggled twice, a second paid chat run). The
// body goes as a SingleSendBody, which refuses the rewind Qt needs for that; the reply then ends
// as a lost answer, and whoever sent it decides whether it goes again.
namespace cadrel::core::SingleSendWrite {

// Sends `verb` with `body` (a bodiless write says "Content-Length: 0": without it some servers
// wait for a body until the connection closes). The body is owned by the returned reply.
QNetworkReply* send(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb,
                    const QByteArray& body = {});

// Whether the reply's write went out whole and its connection closed before any answer: the peer
// may or may not have applied it.
bool answerLost(const QNetworkReply& reply);

// reply.error() and reply.errorString(), with a lost answer said as the connection closing
// (RemoteHostClosedError) like any other transfer failure: Qt itself reports it as
// ContentReSendError, a code in the range of HTTP answers.
QNetworkReply::NetworkError error(const QNetworkReply& reply);
QString errorString(const QNetworkReply& reply);

} // namespace cadrel::core::SingleSendWrite
