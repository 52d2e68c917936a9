#pragma once

#include "core/api/TokenStore.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace cadrel::test {

// The client's token store kept in memory, with a log of what the client did to it
// ("save:<token>", "delete"), so tests see every keyring write without a Secret Service.
// Stores made over one shared slot see each other's writes, as a keyring would across restarts.
class MemoryTokenStore : public core::TokenStore {
public:
    using Slot = std::shared_ptr<std::optional<QString>>;

    explicit MemoryTokenStore(std::optional<QString> token = std::nullopt)
        : m_slot(std::make_shared<std::optional<QString>>(std::move(token))) {}
    explicit MemoryTokenStore(Slot slot) : m_slot(std::move(slot)) {}

    std::optional<QString> loadToken() override { return *m_slot; }
    void saveToken(const QString& token) override {
        *m_slot = token;
        m_log.append(QStringLiteral("save:") + token);
    }
    void deleteToken() override {
        m_slot->reset();
        m_log.append(QStringLiteral("delete"));
    }

    std::optional<QString> stored() const { return *m_slot; }
    const QStringList& log() const { return m_log; }

private:
    Slot m_slot;
    QStringList m_log;
};

} // namespace cadrel::test
