#pragma once

#include <QString>
#include <QStringList>

namespace cadrel::core {

// The store's metadata about whose library it holds.
namespace StoreOwner {

// The id of the user whose library the store holds; a different user signing in gets an emptied
// store first.
inline const QString userIdKey = QStringLiteral("sync.ownerUserId");
// The user the service last confirmed the kept token for, and that token's SHA-256 digest.
inline const QString confirmedUserKey = QStringLiteral("session.confirmedUser");
inline const QString tokenDigestKey = QStringLiteral("session.tokenDigest");

// What survives emptying the cache while the same user stays signed in.
inline QStringList keptOnCacheReset() {
    return {userIdKey, confirmedUserKey, tokenDigestKey};
}

} // namespace StoreOwner

} // namespace cadrel::core
