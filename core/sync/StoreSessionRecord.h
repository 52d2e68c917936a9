#pragma once

#include "core/api/SessionRecord.h"

namespace cadrel::core {

class LibraryStore;

// The session record kept in the library's own store: a token's digest (never the token) and the
// user it was confirmed for, valid only while the store is still that user's library.
class StoreSessionRecord : public SessionRecord {
public:
    explicit StoreSessionRecord(LibraryStore& store) : m_store(store) {}

    std::optional<User> confirmedUser(const QString& token) override;
    void confirm(const QString& token, const User& user) override;
    // The library's owed emptying, if any, stays owed as another account's, and a sign-out's
    // record names this sign-in's token as the one a start may use.
    void signingIn(const QString& token) override;

    static QString digest(const QString& token);

private:
    LibraryStore& m_store;
};

} // namespace cadrel::core
