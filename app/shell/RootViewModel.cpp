/*
 * Reduces the session's loading and signed-in flags to one of three contents, and words the notice
 * about the store. Both session signals lead to update(), which announces a content only if it
 * differs from the last. progressShown() is the view's cue to start the session while it is still
 * loading.
 */
#include "app/shell/RootViewModel.h"

#include "core/api/AuthService.h"

namespace cadrel::app {

// content() runs in the initialiser list and reads m_auth, so m_auth must stay declared before
// m_content.
RootViewModel::RootViewModel(core::AuthService* auth, StoreReport store, QObject* parent)
    : QObject(parent), m_auth(auth), m_store(std::move(store)), m_content(content()) {
    connect(auth, &core::AuthService::isLoadingChanged, this, &RootViewModel::update);
    connect(auth, &core::AuthService::isAuthenticatedChanged, this, &RootViewModel::update);
}

RootViewModel::Content RootViewModel::content() const {
    // Loading outranks the signed-in flag, and a destroyed service, which empties the QPointer,
    // also counts as progress.
    if (!m_auth || m_auth->isLoading())
        return Content::progress;
    return m_auth->isAuthenticated() ? Content::library : Content::signIn;
}

std::optional<QString> RootViewModel::storeNotice() const {
    QStringList paragraphs;
    // Only the first reason is quoted, and being in memory outranks a file set aside. One reason
    // plus a stranded notice gives two lines.
    if (!m_store.fallbackReasons.isEmpty()) {
        if (m_store.inMemory)
            paragraphs << QStringLiteral(
                "Cadrel couldn't open its library on disk. Changes will not be kept after you quit.");
        else if (m_store.fallbackSetAside)
            paragraphs << QStringLiteral(
                              "Cadrel couldn't use its library file %1. Your library is kept in %2 "
                              "and brought back from the Cadrel service.")
                              .arg(m_store.fallbackReasons.first(), m_store.file);
        else
            paragraphs << QStringLiteral(
                              "Cadrel couldn't use its library file %1. Your library is kept in %2 "
                              "for now; that file was left as it was and is used again once it "
                              "can be opened.")
                              .arg(m_store.fallbackReasons.first(), m_store.file);
    }
    if (m_store.strandedNotice)
        paragraphs << *m_store.strandedNotice;
    if (paragraphs.isEmpty())
        return std::nullopt;
    return paragraphs.join('\n');
}

void RootViewModel::progressShown() {
    if (m_auth && m_auth->isLoading())
        m_auth->bootstrap(); // the session outlives any window, so the task may run on alone
}

void RootViewModel::update() {
    const Content now = content();
    if (now == m_content)
        return;
    // Stored before the signal, so an update() triggered by a listener compares against the new
    // content.
    m_content = now;
    emit contentChanged(now);
}

} // namespace cadrel::app
