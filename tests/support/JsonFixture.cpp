/*
 * Wraps the text in brackets so a bare scalar parses as an array's one element; text such as "1,
 * 2" gives two and ends the program.
 */
#include "tests/support/JsonFixture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>

namespace cadrel::test {

QJsonValue json(const QByteArray& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
        qFatal("bad JSON fixture: %s", text.constData());
        std::abort();
    }
    return doc.array().first();
}

} // namespace cadrel::test
