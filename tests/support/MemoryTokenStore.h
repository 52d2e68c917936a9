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
    using FailureSlot = std::shared_ptr<std::optional<SaveFailure>>;

    explicit MemoryTokenStore(std::optional<QString> token = std::nullopt)
        : m_slot(std::make_shared<std::optional<QString>>(std::move(token))) {}
    explicit MemoryTokenStore(Slot slot, FailureSlot saveFailure = {})
        : m_slot(std::move(slot)), m_saveFailure(saveFailure ? std::move(saveFailure) : newFailureSlot()) {}

    std::optional<QString> loadToken() override { return *m_slot; }
    std::optional<SaveFailure> saveToken(const QString& token) override {
        m_log.append(QStringLiteral("save:") + token);
        if (*m_saveFailure)
            return *m_saveFailure;
        *m_slot = token;
        return std::nullopt;
    }
    // Every later save fails this way and keeps nothing, as a locked or missing keyring does.
    void failSaves(std::optional<SaveFailure> failure) { *m_saveFailure = std::move(failure); }
    void deleteToken() override {
        m_slot->reset();
        m_log.append(QStringLiteral("delete"));
    }

    std::optional<QString> stored() const { return *m_slot; }
    const QStringList& log() const { return m_log; }

private:
    static FailureSlot newFailureSlot() { return std::make_shared<std::optional<SaveFailure>>(); }

    Slot m_slot;
    FailureSlot m_saveFailure = newFailureSlot();
    QStringList m_log;
};

} // namespace cadrel::test
