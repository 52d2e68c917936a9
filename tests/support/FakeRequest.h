#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace cadrel::test {

// One request as the fake service received it, before any fault or routing decision.
struct FakeRequest {
    QByteArray method;
    QByteArray path;  // as sent on the wire, still percent-encoded
    QByteArray query; // the raw query text after "?", empty when there was none
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    bool hasHeader(const QByteArray& name) const;
    // The first value of a header, matched case-insensitively; empty when absent.
    QByteArray header(const QByteArray& name) const;
    // The value of a query parameter as a web server reads it: "+" becomes a space, then
    // percent-decoding; empty when absent.
    QString queryValue(const QString& name) const;
    bool hasQueryValue(const QString& name) const;
    // The body parsed as JSON (undefined when the body is empty or not JSON).
    QJsonValue json() const;
    QString target() const { return QString::fromUtf8(query.isEmpty() ? path : path + '?' + query); }
};

} // namespace cadrel::test
