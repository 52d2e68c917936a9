#include "share-extension/ShareDraftRequest.h"

#include "core/api/BundleInfo.h"
#include "core/api/ServiceEndpoints.h"

namespace cadrel::app {

QJsonObject ShareDraftRequest::body(const QString& title, const QString& text) {
    return {
        {QStringLiteral("title"), title},
        {QStringLiteral("prompt"), text},
        {QStringLiteral("outputType"), QStringLiteral("text")},
        {QStringLiteral("isDraft"), true},
    };
}

core::APIClientConfig ShareDraftRequest::clientConfig() {
    return clientConfig(core::resolveAPIBaseURL(),
                        core::BundleInfo::value(core::BundleInfo::shortVersionKey));
}

core::APIClientConfig ShareDraftRequest::clientConfig(const QUrl& baseURL,
                                                      const std::optional<QString>& shortVersion) {
    // The service tells its clients apart by the platform value; it stays the designed one.
    return {baseURL, QStringLiteral("macos"), userAgent(shortVersion),
            shortVersion.value_or(QStringLiteral("unknown"))};
}

QString ShareDraftRequest::userAgent(const std::optional<QString>& shortVersion) {
    return QStringLiteral("CadrelMacShareExtension/") + shortVersion.value_or(QStringLiteral("0"));
}

} // namespace cadrel::app
