#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace cadrel::test {

// What one fake endpoint answers: a status and a JSON body (or no body at all).
struct FakeReply {
    int status = 200;
    QJsonValue body;
    bool hasBody = true;

    static FakeReply ok(const QJsonValue& body, int status = 200) { return {status, body, true}; }
    static FakeReply noContent() { return {204, QJsonValue(), false}; }
    static FakeReply error(int status, const QString& message, const QString& code = {});
    static FakeReply notFound(const QString& what);
    static FakeReply badRequest(const QString& message) { return error(400, message); }

    QByteArray bodyBytes() const;
};

} // namespace cadrel::test
