/*
 * Sends a write with a SingleSendBody attached to its reply, and later reads the outcome from that
 * same body. The reply carries all the state, so the queries work as long as it lives.
 */
#include "core/api/SingleSendWrite.h"

#include "core/api/SingleSendBody.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace cadrel::core::SingleSendWrite {
namespace {

// Finds the body by the parent link that send() sets; null for a reply without one.
const SingleSendBody* bodyOf(const QNetworkReply& reply) {
    return reply.findChild<SingleSendBody*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

QNetworkReply* send(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb,
                    const QByteArray& body) {
    auto* device = new SingleSendBody(body);
    QNetworkReply* reply = network.sendCustomRequest(request, verb, device);
    // The reply exists only once the request is made, so ownership passes here, and the body is
    // freed with the reply.
    device->setParent(reply);
    device->follow(reply);
    return reply;
}

bool answerLost(const QNetworkReply& reply) {
    const SingleSendBody* body = bodyOf(reply);
    return body && body->refusedResend();
}

QNetworkReply::NetworkError error(const QNetworkReply& reply) {
    return answerLost(reply) ? QNetworkReply::RemoteHostClosedError : reply.error();
}

QString errorString(const QNetworkReply& reply) {
    return answerLost(reply)
               ? QStringLiteral("The connection closed after the request was sent, before any answer")
               : reply.errorString();
}

} // namespace cadrel::core::SingleSendWrite
