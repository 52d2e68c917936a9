/*
 * Answers HTTP requests over plain TCP sockets, driven by socket signals and so only while the
 * event loop runs. A new connection is hooked to tryHandle, which gathers bytes until one whole
 * request is there, logs it, writes a reply and closes the connection. The reply queue and the
 * request log are shared by all connections, so replies are handed out in the order requests
 * complete.
 */
#include "tests/api/RawHTTPServer.h"

#include <QTcpSocket>

namespace cadrel::test {

QList<QByteArray> RawHTTPServer::Request::headerNames() const {
    QList<QByteArray> names;
    for (const auto& header : headers)
        names.append(header.first);
    return names;
}

// The first of several equal names wins. An absent header and an empty one look the same here;
// hasHeader tells them apart.
QByteArray RawHTTPServer::Request::header(const QByteArray& name) const {
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

bool RawHTTPServer::Request::hasHeader(const QByteArray& name) const {
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

RawHTTPServer::RawHTTPServer() {
    connect(&m_server, &QTcpServer::newConnection, this, &RawHTTPServer::onConnection);
    // Port 0 lets the system pick a free one, which baseUrl reads back.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("RawHTTPServer: cannot listen");
}

QUrl RawHTTPServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void RawHTTPServer::enqueue(const Reply& reply) {
    m_replies.enqueue(reply);
}

void RawHTTPServer::enqueue(int status, const QByteArray& body) {
    enqueue(Reply{status, body, {}});
}

void RawHTTPServer::onConnection() {
    // One signal can stand for several waiting connections, so take them all.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { tryHandle(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void RawHTTPServer::tryHandle(QTcpSocket* socket) {
    // A request may arrive in pieces; the bytes so far stay with their own socket between calls.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;

    Request request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    // The 4 is the length of the \r\n\r\n that ends the headers. With headerEnd 60 and a
    // Content-Length of 10, 74 bytes are needed; without that header the length stays 0 and the
    // request ends at the blank line.
    if (buffer.size() < headerEnd + 4 + contentLength)
        return;
    request.body = buffer.mid(headerEnd + 4, contentLength);
    // Emptied so that a later readyRead does not handle this request twice.
    socket->setProperty("buffer", QByteArray());
    m_requests.append(request);

    const Reply reply = m_replies.isEmpty() ? Reply{200, "{}", {}} : m_replies.dequeue();
    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
    for (const auto& [name, value] : reply.headers)
        response += name + ": " + value + "\r\n";
    response += "Content-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
    socket->write(response);
    // Waits for the written bytes to go out before closing; the disconnected signal then deletes
    // the socket.
    socket->disconnectFromHost();
}

} // namespace cadrel::test
