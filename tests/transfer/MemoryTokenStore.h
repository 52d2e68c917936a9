/*
 * Backs the token store interface with one optional string, gone when the object is destroyed.
 */
#pragma once

#include "core/api/TokenStore.h"

namespace cadrel::test {

// A signed-in session's token, held in memory.
class MemoryTokenStore : public core::TokenStore {
public:
    explicit MemoryTokenStore(QString token) : m_token(std::move(token)) {}
    std::optional<QString> loadToken() override { return m_token; }
    void saveToken(const QString& token) override { m_token = token; }
    void deleteToken() override { m_token.reset(); }

private:
    // Without a value only between deleteToken() and the next save; an empty QString still counts
    // as a token.
    std::optional<QString> m_token;
};

} // namespace cadrel::test
