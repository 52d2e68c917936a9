/*
 * Works out the service's addresses and the texts that name this program to it. Both addresses
 * start from one configured URL, read and checked by configuredAPIURL(), and each has its own
 * built-in fallback. The user agent joins the bundle's versions with the system description.
 * Nothing is cached here.
 */
#include "core/api/ServiceEndpoints.h"

#include "core/api/BundleInfo.h"

#include <QRegularExpression>
#include <QSysInfo>

namespace cadrel::core {

namespace {

// A missing key and an empty value are treated alike, and strict parsing rejects malformed text
// instead of repairing it.
std::optional<QUrl> configuredAPIURL() {
    const QString text = BundleInfo::value(BundleInfo::apiBaseURLKey).value_or(QString());
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace

QUrl resolveAPIBaseURL() {
    if (const auto url = configuredAPIURL())
        return *url;
    return QUrl(QString::fromLatin1(builtInAPIEndpoint));
}

QUrl resolveDashboardURL() {
    const QUrl fallback(QString::fromLatin1(builtInDashboardEndpoint));
    const auto api = configuredAPIURL();
    // A relative URL can be valid and yet have no host: resolveAPIBaseURL() still returns it, but
    // no dashboard host can be derived from it.
    if (!api || api->host().isEmpty())
        return fallback;

    QString host = api->host();
    // api.example.com becomes dashboard.example.com; a host without "api." stays as it is.
    host.replace(QStringLiteral("api."), QStringLiteral("dashboard."), Qt::CaseSensitive);

    QUrl dashboard;
    dashboard.setScheme(api->scheme().isEmpty() ? QStringLiteral("https") : api->scheme());
    dashboard.setHost(host, QUrl::StrictMode);
    // QUrl reports -1 when the URL names no port.
    if (api->port() != -1)
        dashboard.setPort(api->port());
    if (!dashboard.isValid() || dashboard.host().isEmpty())
        return fallback;
    return dashboard;
}

QString operatingSystemDescription() {
    QString name = QSysInfo::kernelType();
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    // "6.1.0-13" gives 6 and 1, "6" gives 6 and 0, and a version that doesn't start with a digit
    // gives 0 and 0.
    static const QRegularExpression majorMinor(QStringLiteral("^(\\d+)(?:\\.(\\d+))?"));
    const auto match = majorMinor.match(QSysInfo::kernelVersion());
    const QString major = match.hasMatch() ? match.captured(1) : QStringLiteral("0");
    const QString minor = match.hasMatch() && match.hasCaptured(2) ? match.captured(2) : QStringLiteral("0");
    return QStringLiteral("%1 %2.%3").arg(name, major, minor);
}

QString makeUserAgent() {
    const QString version = BundleInfo::value(BundleInfo::shortVersionKey).value_or(QStringLiteral("0"));
    const QString build = BundleInfo::value(BundleInfo::buildVersionKey).value_or(QStringLiteral("0"));
    return QStringLiteral("CadrelMac/%1 (build %2; %3)").arg(version, build, operatingSystemDescription());
}

QString appVersionString() {
    return BundleInfo::value(BundleInfo::shortVersionKey).value_or(QStringLiteral("unknown"));
}

} // namespace cadrel::core
