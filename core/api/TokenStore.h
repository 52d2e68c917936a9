#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace cadrel::core {

// Where the service client keeps the bearer token between runs. The production store is the
// keyring (KeychainTokenStore); tests hand the client an in-memory double.
class TokenStore {
public:
    // Why a token could not be kept for the next run.
    struct SaveFailure {
        bool noKeyring = false; // no Secret Service at all, as opposed to one that failed
        QString reason;
        // The keyring did not answer, or broke off (a stopped or restarting daemon): asking it again
        // later may get through, unlike a refusal or a missing keyring.
        bool silent = false;
        bool operator==(const SaveFailure&) const = default;
    };

    // What a read found: the token (absent when none is kept), or why the store could not say.
    struct Loaded {
        std::optional<QString> token;
        std::optional<SaveFailure> failure;
    };

    virtual ~TokenStore() = default;

    virtual std::optional<QString> loadToken() = 0;
    // The same read, waited for while the caller's event loop turns: a keyring can take long to
    // answer, or never answer. A store that answers at once reads at once. The read must not need
    // the store after it has started (the client owning the store may go meanwhile), and waits for
    // the store's own answer, however late.
    virtual QCoro::Task<Loaded> loadTokenLater() { co_return Loaded{loadToken(), std::nullopt}; }
    // Nothing when the token is kept.
    virtual std::optional<SaveFailure> saveToken(const QString& token) = 0;
    virtual void deleteToken() = 0;
    // The same writes, waited for while the caller's event loop turns, for as long as the store
    // takes to answer (nothing gives up on it here: the caller says a silence and goes on). As with
    // the read, they must not need the store once started. Nothing when the write was done.
    virtual QCoro::Task<std::optional<SaveFailure>> saveTokenLater(QString token) {
        co_return saveToken(token);
    }
    virtual QCoro::Task<std::optional<SaveFailure>> deleteTokenLater() {
        deleteToken();
        co_return std::nullopt;
    }
};

} // namespace cadrel::core
