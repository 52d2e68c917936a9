#pragma once

#include <QString>

#include <optional>

namespace QKeychain {
class Job;
}

namespace cadrel::core {

// The user's two secrets in the desktop keyring (Secret Service, through QtKeychain): the
// service's bearer token and the user's own OpenRouter API key. Synchronous: each call waits for
// its keyring job in a local event loop, so it needs a running QCoreApplication. Never reports a
// failure: a failed save stores nothing new, a failed load returns absent.
//
// Items live under the service "com.cadrel". When a shared access group is configured
// (CRKeychainSharedAccessGroup) the token's service becomes "com.cadrel/<group>", so the
// application and the share extension read the same item; the OpenRouter key never has a group.
// The keyring is never bypassed: QtKeychain's plain-text fallback is off.
class KeychainHelper {
public:
    static constexpr const char* service = "com.cadrel";
    static constexpr const char* tokenAccount = "jwt_token";
    static constexpr const char* openRouterKeyAccount = "openrouter_api_key";

    static void saveToken(const QString& token);
    static std::optional<QString> loadToken();
    static void deleteToken();

    static void saveOpenRouterKey(const QString& key);
    static std::optional<QString> loadOpenRouterKey();
    static void deleteOpenRouterKey();

    // The configured group, computed once per process from BundleInfo.
    static std::optional<QString> sharedAccessGroup();
    static bool hasSharedAccessGroup() { return sharedAccessGroup().has_value(); }

    // A usable group: a non-empty text that is not an unexpanded build setting ("$(...").
    static std::optional<QString> accessGroupFrom(const std::optional<QString>& infoValue);
    // The keyring service attribute for an item saved with the given group.
    static QString serviceName(const std::optional<QString>& accessGroup);
    // Runs a keyring job to its end (never with the plain-text fallback); its error() tells how it went.
    static void runJob(QKeychain::Job& job);

private:
    static void save(const QString& value, const QString& account, const std::optional<QString>& group);
    static std::optional<QString> read(const QString& account, const std::optional<QString>& group);
    static void remove(const QString& account, const std::optional<QString>& group);
};

} // namespace cadrel::core
