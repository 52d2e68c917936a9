/*
 * Gives the tests a blocking HTTP client for the fake service. Each request passes through with(),
 * which adds the bearer token once one is set, and those with a body through serialise(); answer()
 * then turns the library's result into a status and raw bytes. The body is parsed only when a test
 * asks for an object or an array.
 */
#pragma once

#include "tests/support/FakeService.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

#include <optional>
#include <string>

// A small synchronous client for the fake, so these tests read as request/answer pairs.
struct Answer {
    int status = 0; // 0: no HTTP answer (connection closed, refused)
    QByteArray body;
    // A body that is not JSON, or not of the asked shape, gives an empty object or array, so a
    // mismatch shows up as missing values and not as an error.
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
    QJsonArray array() const { return QJsonDocument::fromJson(body).array(); }
};

class FakeClient {
public:
    explicit FakeClient(const cadrel::test::FakeService& service) : client_("127.0.0.1", service.port()) {
        client_.set_read_timeout(10, 0);
        client_.set_url_encode(false); // paths go out exactly as the test wrote them
    }

    void setToken(const QString& token) { token_ = token.toStdString(); }

    Answer get(const std::string& path, httplib::Headers headers = {}) {
        return answer(client_.Get(path, with(headers)));
    }
    // The default Undefined body is serialised to an empty string, so post(path) sends no content.
    Answer post(const std::string& path, const QJsonValue& body = QJsonValue(QJsonValue::Undefined),
                httplib::Headers headers = {}) {
        return answer(client_.Post(path, with(headers), serialise(body), "application/json"));
    }
    Answer put(const std::string& path, const QJsonValue& body, httplib::Headers headers = {}) {
        return answer(client_.Put(path, with(headers), serialise(body), "application/json"));
    }
    Answer patch(const std::string& path, const QJsonValue& body) {
        return answer(client_.Patch(path, with({}), serialise(body), "application/json"));
    }
    Answer del(const std::string& path) { return answer(client_.Delete(path, with({}))); }

private:
    httplib::Headers with(httplib::Headers headers) const {
        // Headers is a multimap: emplace adds an entry and replaces none that the caller passed.
        if (!token_.empty())
            headers.emplace("Authorization", "Bearer " + token_);
        return headers;
    }
    static std::string serialise(const QJsonValue& body) {
        if (body.isObject())
            return QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact).toStdString();
        if (body.isArray())
            return QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact).toStdString();
        // Undefined, null and plain scalars all end here as an empty body.
        return {};
    }
    static Answer answer(const httplib::Result& result) {
        if (!result)
            return {};
        return {result->status, QByteArray::fromStdString(result->body)};
    }

    httplib::Client client_;
    std::string token_;
};
