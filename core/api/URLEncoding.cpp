/*
 * Percent-encodes text for the query or path of a URL, with a different set of untouched
 * characters for each use.
 */
#include "core/api/URLEncoding.h"

#include <QUrl>

namespace cadrel::core::URLEncoding {

QString queryValue(const QString& value) {
    // The second argument adds to the characters Qt already leaves alone, so "a&b c" becomes
    // "a%26b%20c".
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral("!$'()*,;:@/?")));
}

QString queryDelimitersOnly(const QString& value) {
    QString encoded;
    encoded.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&':
            encoded += QStringLiteral("%26");
            break;
        case '=':
            encoded += QStringLiteral("%3D");
            break;
        case '+':
            encoded += QStringLiteral("%2B");
            break;
        case '#':
            encoded += QStringLiteral("%23");
            break;
        default:
            // "%" passes through too, so an already encoded "a%20b" is not encoded twice.
            encoded += c;
        }
    }
    return encoded;
}

std::optional<QString> pathSegment(const QString& value) {
    if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String(".."))
        return std::nullopt;
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace cadrel::core::URLEncoding
