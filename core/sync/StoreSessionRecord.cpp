#include "core/sync/StoreSessionRecord.h"

#include "core/api/OwedTokenRemoval.h"
#include "core/store/JsonText.h"
#include "core/store/LibraryStore.h"
#include "core/store/OwedWipe.h"
#include "core/sync/StoreOwner.h"

#include <QCryptographicHash>

namespace cadrel::core {

QString StoreSessionRecord::digest(const QString& token) {
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<User> StoreSessionRecord::confirmedUser(const QString& token) {
    try {
        if (m_store.metadata(StoreOwner::tokenDigestKey) != std::optional<QString>(digest(token)))
            return std::nullopt;
        const std::optional<QString> text = m_store.metadata(StoreOwner::confirmedUserKey);
        if (!text)
            return std::nullopt;
        const std::optional<User> user = User::fromJson(JsonText::readObject(*text));
        if (!user ||
            m_store.metadata(StoreOwner::userIdKey) != std::optional<QString>(QString::number(user->id)))
            return std::nullopt;
        return user;
    } catch (...) {
        // An unreadable store vouches for nobody.
        return std::nullopt;
    }
}

void StoreSessionRecord::confirm(const QString& token, const User& user) {
    try {
        // Only a library already claimed for this user may vouch for them later.
        if (m_store.metadata(StoreOwner::userIdKey) != std::optional<QString>(QString::number(user.id)))
            return;
        m_store.transaction([&] {
            m_store.setMetadata(JsonText::writeObject(user.toJson()), StoreOwner::confirmedUserKey);
            m_store.setMetadata(digest(token), StoreOwner::tokenDigestKey);
        });
    } catch (...) {
        // Without the record the next start without the service asks to sign in; nothing else is lost.
    }
}

void StoreSessionRecord::signingIn(const QString& token) {
    OwedWipe::signInFollows(m_store.config(), QString::fromLatin1(OwedTokenRemoval::fingerprint(token)));
}

} // namespace cadrel::core
