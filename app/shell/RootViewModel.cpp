#include "app/shell/RootViewModel.h"

#include "core/api/AuthService.h"

namespace cadrel::app {

RootViewModel::RootViewModel(core::AuthService* auth, QStringList storeFallbackReasons, QObject* parent)
    : QObject(parent), m_auth(auth), m_storeFallbackReasons(std::move(storeFallbackReasons)),
      m_content(content()) {
    connect(auth, &core::AuthService::isLoadingChanged, this, &RootViewModel::update);
    connect(auth, &core::AuthService::isAuthenticatedChanged, this, &RootViewModel::update);
}

RootViewModel::Content RootViewModel::content() const {
    if (!m_auth || m_auth->isLoading())
        return Content::progress;
    return m_auth->isAuthenticated() ? Content::library : Content::signIn;
}

std::optional<QString> RootViewModel::storeNotice() const {
    if (m_storeFallbackReasons.isEmpty())
        return std::nullopt;
    return QStringLiteral(
        "Cadrel couldn't open its library on disk. Changes will not be kept after you quit.");
}

void RootViewModel::progressShown() {
    if (m_auth && m_auth->isLoading())
        m_auth->bootstrap(); // the session outlives any window, so the task may run on alone
}

void RootViewModel::update() {
    const Content now = content();
    if (now == m_content)
        return;
    m_content = now;
    emit contentChanged(now);
}

} // namespace cadrel::app
