/*
 * Turns a prompt's source text into a row title and an optional clickable address, and builds the
 * favicon request for its host.
 */
#include "app/detail/SourceLink.h"

#include <QUrlQuery>

namespace cadrel::app {

std::optional<SourceLink> SourceLink::parse(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    SourceLink link;
    link.host = url.host();
    // A relative text such as "notes.txt" parses without a host, so it becomes the title itself
    // and openable stays unset.
    link.title = link.host.isEmpty() ? text : link.host;
    const QString scheme = url.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !link.host.isEmpty())
        link.openable = url;
    return link;
}

QUrl SourceLink::faviconUrl(const QUrl& service, const QString& host) {
    QUrl url = service;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("sz"), QStringLiteral("16"));
    query.addQueryItem(QStringLiteral("domain"), QString::fromUtf8(QUrl::toPercentEncoding(host)));
    url.setQuery(query);
    return url;
}

} // namespace cadrel::app
