/*
 * Splits a URL's query into decoded name and value items, and looks them up by exact name.
 */
#include "app/auth/UrlQueryItems.h"

namespace cadrel::app {

namespace {

QString decoded(const QString& encoded) {
    return QUrl::fromPercentEncoding(encoded.toUtf8());
}

} // namespace

UrlQueryItems::UrlQueryItems(const QUrl& url) {
    if (!url.hasQuery())
        return;
    // Split while still encoded, so that an escaped "&" or "=" stays inside its item.
    const QString query = url.query(QUrl::FullyEncoded);
    if (query.isEmpty())
        return;
    for (const QString& part : query.split('&')) {
        // Only the first "=" separates: "a=b=c" gives the name "a" and the value "b=c".
        const qsizetype equals = part.indexOf('=');
        if (equals < 0)
            m_items.append({decoded(part), std::nullopt});
        else
            m_items.append({decoded(part.left(equals)), decoded(part.mid(equals + 1))});
    }
}

std::optional<UrlQueryItems::Item> UrlQueryItems::first(const QString& name) const {
    for (const Item& item : m_items) {
        if (item.name == name)
            return item;
    }
    return std::nullopt;
}

} // namespace cadrel::app
