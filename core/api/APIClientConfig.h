#pragma once

#include <QString>
#include <QUrl>

namespace cadrel::core {

// How the service client reaches the service and introduces itself.
struct APIClientConfig {
    QUrl baseURL;           // every request path is resolved against it
    QString clientPlatform; // sent as "X-App-Platform"; both programs send "macos"
    QString userAgent;      // sent as "User-Agent"
    QString appVersion;     // sent as "X-App-Version"
};

} // namespace cadrel::core
