/*
 * Keeps one copy of the key in m_key: key() fills it from the backend on first use, and save(),
 * remove() and refresh() replace it through set(), which decides whether changed() is emitted.
 */
#include "core/openrouter/OpenRouterKey.h"

#include "core/api/KeychainHelper.h"

namespace cadrel::core {

OpenRouterKey::Backend OpenRouterKey::keyringBackend() {
    return {[] { return KeychainHelper::loadOpenRouterKey(); },
            [](const QString& key) { KeychainHelper::saveOpenRouterKey(key); },
            [] { KeychainHelper::deleteOpenRouterKey(); }};
}

OpenRouterKey::OpenRouterKey(Backend backend, QObject* parent)
    : QObject(parent), m_backend(std::move(backend)) {}

QString OpenRouterKey::key() {
    if (!m_key)
        m_key = m_backend.load().value_or(QString());
    return *m_key;
}

void OpenRouterKey::save(const QString& key) {
    m_backend.save(key);
    set(key);
}

void OpenRouterKey::remove() {
    m_backend.remove();
    set(QString());
}

void OpenRouterKey::refresh() {
    set(m_backend.load().value_or(QString()));
}

void OpenRouterKey::set(const QString& key) {
    // A key not read before counts as different, so the first set() emits even for an empty key.
    const bool different = !m_key || *m_key != key;
    m_key = key;
    if (different)
        emit changed();
}

} // namespace cadrel::core
