/*
 * Builds the JSON error replies of the fake endpoints and turns a reply's body into the bytes to
 * send.
 */
#include "tests/support/FakeReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cadrel::test {

FakeReply FakeReply::error(int status, const QString& message, const QString& code) {
    QJsonObject body{{"error", message}};
    // Without a code the key is left out altogether rather than sent empty.
    if (!code.isEmpty())
        body.insert("code", code);
    return {status, body, true};
}

FakeReply FakeReply::notFound(const QString& what) {
    return error(404, what + " not found");
}

QByteArray FakeReply::bodyBytes() const {
    if (!hasBody)
        return {};
    if (body.isObject())
        return QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    if (body.isArray())
        return QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    // Scalars: wrap and strip, since QJsonDocument only writes objects and arrays.
    const QByteArray wrapped = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact);
    // Drops the array brackets: the number 5 is written as "[5]" and leaves as "5".
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace cadrel::test
