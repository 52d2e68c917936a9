#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace cadrel::app {

// The "source" row of a prompt: where it came from.
struct SourceLink {
    // What the row shows: the host, or the whole text when it has none.
    QString title;
    // The host the favicon is asked for (empty when the text has none).
    QString host;
    // Set only for http and https addresses with a host: nothing else is opened from a click.
    std::optional<QUrl> openable;

    // None for an empty text or one that does not parse as a URL.
    static std::optional<SourceLink> parse(const QString& text);
    // The favicon request: the service address with "sz=16" and "domain=<host>", the host
    // percent-encoded as a query value.
    static QUrl faviconUrl(const QUrl& service, const QString& host);
};

} // namespace cadrel::app
