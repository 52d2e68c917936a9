#pragma once

#include "core/api/TokenStore.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

#include <functional>
#include <optional>

namespace QKeychain {
class Job;
}

namespace cadrel::core {

// The user's two secrets in the desktop keyring (Secret Service, through QtKeychain): the
// service's bearer token and the user's own OpenRouter API key. Synchronous: each call waits for
// its keyring job in a local event loop, so it needs a running QCoreApplication, and gives up
// after jobTimeout (a locked keyring with no one to unlock it never answers). A failed save
// stores nothing new and says why; a failed load returns absent.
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

    using Failure = TokenStore::SaveFailure;
    static constexpr std::chrono::milliseconds defaultJobTimeout{20000};

    static std::optional<Failure> saveToken(const QString& token);
    static std::optional<QString> loadToken();
    // What a read that waits without holding the thread found: the value (absent when there is
    // none), or why the keyring could not say.
    struct Read {
        std::optional<QString> value;
        std::optional<Failure> failure;
    };
    // The token read while the caller's event loop turns, waited for until the keyring itself
    // answers or breaks off (never given up at jobTimeout: a keyring unlocked late still answers):
    // what a start waits on while its window is already up.
    static QCoro::Task<Read> loadTokenLater();
    static void deleteToken();
    // The token kept or removed while the caller's event loop turns, waited for as the read above.
    static QCoro::Task<std::optional<Failure>> saveTokenLater(QString token);
    static QCoro::Task<std::optional<Failure>> deleteTokenLater();
    // Whether the Secret Service still holds a token item, asked without unlocking anything: a
    // removal a locked keyring "did" (its unlock cancelled) leaves the item, locked, in place.
    // Nothing when none is held (or no Secret Service answers the question).
    static QCoro::Task<std::optional<Failure>> confirmTokenGone();

    static std::optional<Failure> saveOpenRouterKey(const QString& key);
    static std::optional<QString> loadOpenRouterKey();
    static void deleteOpenRouterKey();

    // The configured group, computed once per process from BundleInfo.
    static std::optional<QString> sharedAccessGroup();
    static bool hasSharedAccessGroup() { return sharedAccessGroup().has_value(); }

    // Runs a keyring job made with new (never with the plain-text fallback) and frees it; a job
    // that does not answer within the time-out frees itself later. `takeResult` reads a successful
    // job's answer before it is freed.
    static std::optional<Failure> runJob(QKeychain::Job* job, const std::function<void()>& takeResult = {});
    static std::chrono::milliseconds jobTimeout();
    // What a job that has not answered within jobTimeout amounts to.
    static Failure didNotAnswer();
    static void setJobTimeout(std::chrono::milliseconds timeout);

    // A usable group: a non-empty text that is not an unexpanded build setting ("$(...").
    static std::optional<QString> accessGroupFrom(const std::optional<QString>& infoValue);
    // The keyring service attribute for an item saved with the given group.
    static QString serviceName(const std::optional<QString>& accessGroup);

private:
    static std::optional<Failure> save(const QString& value, const QString& account,
                                       const std::optional<QString>& group);
    static std::optional<QString> read(const QString& account, const std::optional<QString>& group);
    static QCoro::Task<Read> readLater(QString account, std::optional<QString> group);
    // Runs a job made with new until it ends, without holding the thread; `takeResult` as runJob's.
    static QCoro::Task<std::optional<Failure>> runLater(QKeychain::Job* job,
                                                        std::function<void()> takeResult = {});
    static void remove(const QString& account, const std::optional<QString>& group);
};

} // namespace cadrel::core
