/*
 * Parses a text strictly into a URL and narrows the result by scheme. parse takes other schemes
 * too, while loadable and openable build on it and let through only http and https.
 */
#include "core/output/OutputUrl.h"

namespace cadrel::core::OutputUrl {
namespace {

bool isWebScheme(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

std::optional<QUrl> parse(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    // Only web addresses need a host; "mailto:a" has none and still passes parse.
    if (isWebScheme(url.scheme()) && url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QUrl> loadable(const QString& text) {
    std::optional<QUrl> url = parse(text);
    if (!url || !isWebScheme(url->scheme()))
        return std::nullopt;
    return url;
}

std::optional<QUrl> openable(const QString& text) {
    std::optional<QUrl> url = parse(text);
    if (!url || !isWebScheme(url->scheme().toLower()))
        return std::nullopt;
    return url;
}

} // namespace cadrel::core::OutputUrl
