#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QQueue>
#include <QTcpServer>
#include <QUrl>

namespace cadrel::test {

// A scripted HTTP/1.1 server on 127.0.0.1 that keeps every request exactly as it arrived, header
// order included (which the fake service's router cannot show), and answers each with the next
// scripted reply. Runs on the test's own event loop.
class RawHTTPServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray target;
        QList<QPair<QByteArray, QByteArray>> headers; // in wire order
        QByteArray body;

        QList<QByteArray> headerNames() const;
        QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
        bool hasHeader(const QByteArray& name) const;
    };

    struct Reply {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    RawHTTPServer();

    QUrl baseUrl() const;
    // Replies are used in order; when none is left, 200 with "{}".
    void enqueue(const Reply& reply);
    void enqueue(int status, const QByteArray& body = {});
    const QList<Request>& requests() const { return m_requests; }

private:
    void onConnection();
    void tryHandle(QTcpSocket* socket);

    QTcpServer m_server;
    QQueue<Reply> m_replies;
    QList<Request> m_requests;
};

} // namespace cadrel::test
