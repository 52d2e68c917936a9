#pragma once

#include "core/api/TokenStore.h"

#include <QStringList>

namespace cadrel::test {

// The client's token store kept in memory, with a log of what the client did to it
// ("save:<token>", "delete"), so tests see every keyring write without a Secret Service.
class MemoryTokenStore : public core::TokenStore {
public:
    explicit MemoryTokenStore(std::optional<QString> token = std::nullopt) : m_token(std::move(token)) {}

    std::optional<QString> loadToken() override { return m_token; }
    std::optional<SaveFailure> saveToken(const QString& token) override {
        m_log.append(QStringLiteral("save:") + token);
        if (m_saveFailure)
            return m_saveFailure;
        m_token = token;
        return std::nullopt;
    }
    // Every later save fails this way and keeps nothing, as a locked or missing keyring does.
    void failSaves(std::optional<SaveFailure> failure) { m_saveFailure = std::move(failure); }
    void deleteToken() override {
        m_token.reset();
        m_log.append(QStringLiteral("delete"));
    }

    std::optional<QString> stored() const { return m_token; }
    const QStringList& log() const { return m_log; }

private:
    std::optional<QString> m_token;
    QStringList m_log;
    std::optional<SaveFailure> m_saveFailure;
};

} // namespace cadrel::test
