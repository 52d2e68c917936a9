/*
 * Reads headers, query parameters and JSON out of a recorded request. The raw bytes stay untouched
 * and are decoded on each call, so nothing is cached.
 */
#include "tests/support/FakeRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <optional>

namespace cadrel::test {

bool FakeRequest::hasHeader(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray FakeRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Query values are read the way web servers read forms: "+" is a space, "%2B" a plus sign.
static QString formDecode(QByteArray text) {
    // Must come before the percent-decoding, or an encoded plus would become a space too:
    // "a%2Bb+c" gives "a+b c".
    text.replace('+', ' ');
    return QUrl::fromPercentEncoding(text);
}

static std::optional<QString> findQueryValue(const QByteArray& query, const QString& name) {
    for (const QByteArray& part : query.split('&')) {
        // The first matching name wins. A part without "=" counts as present with an empty value.
        const qsizetype eq = part.indexOf('=');
        const QByteArray key = eq < 0 ? part : part.left(eq);
        if (formDecode(key) == name)
            return formDecode(eq < 0 ? QByteArray() : part.mid(eq + 1));
    }
    return std::nullopt;
}

QString FakeRequest::queryValue(const QString& name) const {
    return findQueryValue(query, name).value_or(QString());
}

bool FakeRequest::hasQueryValue(const QString& name) const {
    // Tells an empty value from an absent one, which queryValue cannot. Splitting an empty query
    // yields one empty part, hence the check.
    return !query.isEmpty() && findQueryValue(query, name).has_value();
}

QJsonValue FakeRequest::json() const {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // QJsonDocument takes only objects and arrays, so a bare scalar body is undefined as well.
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

} // namespace cadrel::test
