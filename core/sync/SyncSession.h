#pragma once

#include <QtGlobal>

#include <memory>

namespace cadrel::core {

// Thrown inside a pull or drain when the run was abandoned (sign-out, account change) while it
// waited: the run unwinds without touching the store or the coordinator again.
struct SyncSessionEnded {};

// The generation a pull or drain started under. The coordinator bumps its generation when it
// stops; a run checks after every suspension that its generation is still the current one.
class SyncSession {
public:
    explicit SyncSession(std::shared_ptr<const quint64> generation)
        : m_generation(std::move(generation)), m_started(*m_generation) {}

    bool isCurrent() const { return *m_generation == m_started; }
    void check() const {
        if (!isCurrent())
            throw SyncSessionEnded{};
    }

private:
    std::shared_ptr<const quint64> m_generation;
    quint64 m_started;
};

} // namespace cadrel::core
