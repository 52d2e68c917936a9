#include "core/api/AuthService.h"

#include "core/api/APIClient.h"
#include "core/api/APIError.h"
#include "core/api/AuthResponse.h"
#include "core/api/DecodingError.h"
#include "core/api/NotificationCenter.h"
#include "core/api/TransportError.h"

#include <QPointer>

namespace cadrel::core {

namespace {

// Failures that say nothing about the token itself: it is kept for the next start.
bool leavesTokenInDoubt(const APIError& error) {
    if (error.kind() == APIError::Kind::networkError)
        return true;
    const int status = error.statusCode().value_or(0);
    return error.kind() == APIError::Kind::serverError && status >= 500 && status <= 599;
}

} // namespace

AuthService::AuthService(APIClient* api, QObject* parent) : QObject(parent), m_api(api) {}

void AuthService::observeSessionExpiry() {
    if (m_observingExpiry)
        return;
    m_observingExpiry = true;
    // Queued, so the client finishes its own clean-up before the session reacts.
    connect(
        &NotificationCenter::instance(), &NotificationCenter::posted, this,
        [this](const QString& name, const QVariantMap&) {
            if (name == Notifications::authSessionExpired && m_isAuthenticated)
                logout();
        },
        Qt::QueuedConnection);
}

QCoro::Task<> AuthService::bootstrap() {
    observeSessionExpiry();
    const std::optional<QString> token = m_api->currentToken();
    if (!token) {
        setLoading(false);
        co_return;
    }

    QPointer<AuthService> self(this);
    bool rejected = false;
    try {
        User user = co_await m_api->getMe();
        if (!self)
            co_return;
        setCurrentUser(user);
        setAuthenticated(true);
        setLoading(false);
        co_return;
    } catch (const TransportError&) {
    } catch (const DecodingError&) {
    } catch (const APIError& error) {
        // The client itself ends the session on a 401.
        rejected = !leavesTokenInDoubt(error) && error.statusCode() != 401;
    } catch (const std::exception&) {
        rejected = true;
    }
    if (!self)
        co_return;
    // A sign-in that happened meanwhile keeps its own, newer token.
    if (rejected && m_api->currentToken() == token)
        m_api->setToken(std::nullopt);
    setLoading(false);
}

QCoro::Task<> AuthService::login(QString identifier, QString password) {
    QPointer<AuthService> self(this);
    const AuthResponse response = co_await m_api->login(identifier, password);
    if (self)
        signIn(response.token, response.user);
}

QCoro::Task<> AuthService::registerUser(QString username, QString email, QString password) {
    co_await m_api->registerUser(username, email, password);
}

QCoro::Task<> AuthService::verifyEmail(QString identifier, QString code) {
    QPointer<AuthService> self(this);
    const AuthResponse response = co_await m_api->verifyEmail(identifier, code);
    if (self)
        signIn(response.token, response.user);
}

void AuthService::logout() {
    m_api->setToken(std::nullopt);
    updateKeyringNotice();
    setCurrentUser(std::nullopt);
    setAuthenticated(false);
}

QCoro::Task<> AuthService::refreshUser() {
    QPointer<AuthService> self(this);
    std::optional<User> user;
    try {
        user = co_await m_api->getMe();
    } catch (const std::exception&) {
        user.reset();
    }
    if (self)
        setCurrentUser(user);
}

QCoro::Task<User> AuthService::updateProfile(QMap<QString, QString> fields) {
    QPointer<AuthService> self(this);
    const AuthResponse response = co_await m_api->updateProfile(fields);
    if (self) {
        m_api->setToken(response.token);
        updateKeyringNotice();
        setCurrentUser(response.user);
    }
    co_return response.user;
}

void AuthService::finalizeSignIn(const QString& token, const User& user) {
    signIn(token, user);
}

void AuthService::signIn(const QString& token, const User& user) {
    m_api->setToken(token);
    updateKeyringNotice();
    setCurrentUser(user);
    setAuthenticated(true);
}

void AuthService::setCurrentUser(const std::optional<User>& user) {
    m_currentUser = user;
    emit currentUserChanged();
}

void AuthService::setAuthenticated(bool authenticated) {
    if (m_isAuthenticated == authenticated)
        return;
    m_isAuthenticated = authenticated;
    emit isAuthenticatedChanged();
}

void AuthService::setLoading(bool loading) {
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void AuthService::updateKeyringNotice() {
    std::optional<QString> notice;
    if (const auto failure = m_api->tokenSaveFailure()) {
        notice =
            failure->noKeyring
                ? QStringLiteral("Signed in, but no keyring (Secret Service) is running here: your sign-in "
                                 "will not be remembered after Cadrel quits.")
                : QStringLiteral("Signed in, but the keyring could not save your sign-in: ") +
                      failure->reason;
    }
    if (notice == m_keyringNotice)
        return;
    m_keyringNotice = notice;
    emit keyringNoticeChanged();
}

} // namespace cadrel::core
