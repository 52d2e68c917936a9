/*
 * Decides which OpenRouter root the process talks to and builds addresses under it.
 * fromEnvironment() reads the override and root() accepts it only if isLoopback() does.
 */
#include "core/openrouter/OpenRouterAddress.h"

#include <QHostAddress>

namespace cadrel::core {

QUrl OpenRouterAddress::defaultRoot() {
    return QUrl(QStringLiteral("https://openrouter.ai/api/v1"));
}

bool OpenRouterAddress::isLoopback(const QUrl& url) {
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https"))
        return false;
    // Only a literal address parses here and no name is looked up, so "localhost" is refused, as
    // is 127.0.0.2. The port is not examined.
    const QHostAddress host(url.host());
    return host == QHostAddress(QHostAddress::LocalHost) || host == QHostAddress(QHostAddress::LocalHostIPv6);
}

QUrl OpenRouterAddress::root(const std::optional<QUrl>& loopbackOverride) {
    if (loopbackOverride && isLoopback(*loopbackOverride))
        return *loopbackOverride;
    return defaultRoot();
}

QUrl OpenRouterAddress::fromEnvironment() {
    if (!qEnvironmentVariableIsSet(overrideVariable))
        return defaultRoot();
    // Strict parsing makes a malformed address invalid instead of repairing it, and isLoopback()
    // then refuses it.
    const QUrl candidate(qEnvironmentVariable(overrideVariable), QUrl::StrictMode);
    if (!isLoopback(candidate))
        qWarning("OpenRouter: ignoring %s, which does not name this machine", overrideVariable);
    return root(candidate);
}

QUrl OpenRouterAddress::endpoint(const QUrl& root, const QString& path) {
    QUrl url = root;
    QString base = url.path();
    // Trailing slashes go first, so "/api/v1" and "/api/v1/" both give "/api/v1/models".
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + u'/' + path);
    return url;
}

QUrl OpenRouterAddress::keysPage() {
    return QUrl(QStringLiteral("https://openrouter.ai/keys"));
}

} // namespace cadrel::core
