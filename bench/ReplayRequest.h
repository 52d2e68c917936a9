#pragma once

// A request the fake service recorded, made again against it: the anchor of the benchmarks that
// compare a sync path with the same requests sent by a plain client.
#include "tests/support/FakeRequest.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QUrl>

namespace cadrel::bench {

inline QNetworkRequest replayRequest(const QUrl& base, const test::FakeRequest& recorded) {
    // Headers the server adds for itself or the network stack sets per connection.
    static const QList<QByteArray> perConnection{"host",        "connection", "content-length", "remote_addr",
                                                 "remote_port", "local_addr", "local_port"};
    QUrl url = base;
    url.setPath(QString::fromUtf8(QByteArray::fromPercentEncoding(recorded.path)));
    if (!recorded.query.isEmpty())
        url.setQuery(QString::fromUtf8(recorded.query), QUrl::StrictMode);
    QNetworkRequest request(url);
    for (const auto& [name, value] : recorded.headers) {
        if (!perConnection.contains(name.toLower()))
            request.setRawHeader(name, value);
    }
    return request;
}

} // namespace cadrel::bench
