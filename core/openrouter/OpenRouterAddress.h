#pragma once

#include <QUrl>

#include <optional>

namespace cadrel::core {

// Where OpenRouter's version 1 API lives. The root is fixed; tests (and the demo) may point the
// client at a stand-in on this machine through CADREL_OPENROUTER_BASE_URL, which is honoured only
// for a loopback host, so no setting can send the user's key anywhere else.
class OpenRouterAddress {
public:
    static constexpr const char* overrideVariable = "CADREL_OPENROUTER_BASE_URL";

    static QUrl defaultRoot();
    // The override when it names http(s) on 127.0.0.1 or ::1; else the default root.
    static QUrl root(const std::optional<QUrl>& loopbackOverride);
    // The root for this process: the environment's override when acceptable, else the default.
    static QUrl fromEnvironment();
    static bool isLoopback(const QUrl& url);
    // root + "/" + path, keeping the root's own path ("/api/v1").
    static QUrl endpoint(const QUrl& root, const QString& path);

    // The OpenRouter page where users create and manage keys, and the prefix of its keys.
    static QUrl keysPage();
    static QString keyPrefix() { return QStringLiteral("sk-or-v1-"); }
    // Sent as "HTTP-Referer" so OpenRouter can attribute the requests.
    static QString refererSite() { return QStringLiteral("https://cadrel.app"); }
};

} // namespace cadrel::core
