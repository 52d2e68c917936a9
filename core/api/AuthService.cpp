#include "core/api/AuthService.h"

#include "core/api/APIClient.h"
#include "core/api/APIError.h"
#include "core/api/AuthResponse.h"
#include "core/api/DecodingError.h"
#include "core/api/NotificationCenter.h"
#include "core/api/SessionRecord.h"
#include "core/api/SignInPreparation.h"
#include "core/api/TransportError.h"

#include <QNetworkInformation>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace cadrel::core {

namespace {

// Failures that say nothing about the token itself: it is kept for the next start.
bool leavesTokenInDoubt(const APIError& error) {
    if (error.kind() == APIError::Kind::networkError)
        return true;
    const int status = error.statusCode().value_or(0);
    return error.kind() == APIError::Kind::serverError && status >= 500 && status <= 599;
}

// What the service said about a token: its user, a rejection, or nothing to go by.
struct TokenCheck {
    std::optional<User> user;
    bool rejected = false;
};

// Touches nothing but its own frame after the request, so it may finish after its caller is gone.
QCoro::Task<TokenCheck> askService(APIClient* api) {
    TokenCheck check;
    try {
        check.user = co_await api->getMe();
    } catch (const TransportError&) {
    } catch (const DecodingError&) {
    } catch (const APIError& error) {
        check.rejected = !leavesTokenInDoubt(error);
    } catch (const std::exception&) {
        check.rejected = true;
    }
    co_return check;
}

} // namespace

AuthService::AuthService(APIClient* api, QObject* parent)
    : QObject(parent), m_api(api), m_recheckTimer(new QTimer(this)) {
    m_recheckTimer->setSingleShot(true);
    connect(m_recheckTimer, &QTimer::timeout, this, [this] { recheckSession(); });
    // Any request of the session that succeeds shows the service is back: the session is confirmed
    // at once instead of at the next timer, so "Offline" does not outlive a successful save.
    connect(m_api, &APIClient::sessionAnswered, this, [this] {
        if (m_isOffline && !m_rechecking)
            recheckSession();
    });
    connect(m_api, &APIClient::tokenKeepingChanged, this, &AuthService::updateKeyringNotice);
    // The sign-in screen is offered while the keyring is still waited for; the saved session is
    // taken up when it answers, unless someone signed in (or out) meanwhile.
    connect(m_api, &APIClient::tokenReadDelayed, this,
            [this](std::optional<TokenStore::SaveFailure> failure) {
                if (!m_isLoading || m_isAuthenticated)
                    return;
                setKeyringNotice(
                    failure ? readFailureNotice(*failure)
                            : QStringLiteral("Waiting for the keyring to give back your saved sign-in (is "
                                             "it locked?). You can sign in meanwhile."));
                setLoading(false);
            });
}

QString AuthService::readFailureNotice(const TokenStore::SaveFailure& failure) {
    return failure.noKeyring ? QStringLiteral("No keyring (Secret Service) is running here, so Cadrel could "
                                              "not read your saved sign-in.")
                             : QStringLiteral("Cadrel could not read your saved sign-in: ") + failure.reason;
}

void AuthService::setRecheckBackoff(std::chrono::milliseconds first, std::chrono::milliseconds longest) {
    m_firstBackoff = first;
    m_longestBackoff = std::max(first, longest);
    m_nextBackoff = first;
}

void AuthService::observeSessionExpiry() {
    if (m_observingExpiry)
        return;
    m_observingExpiry = true;
    // Queued, so the client finishes its own clean-up before the session reacts.
    connect(
        &NotificationCenter::instance(), &NotificationCenter::posted, this,
        [this](const QString& name, const QVariantMap&) {
            if (name == Notifications::authSessionExpired && m_isAuthenticated)
                endSession(false);
        },
        Qt::QueuedConnection);
}

QCoro::Task<> AuthService::bootstrap() {
    observeSessionExpiry();
    QPointer<AuthService> self(this);
    // The keyring is asked while the window is already up; its silence or refusal is said on the
    // sign-in screen that follows.
    co_await m_api->restoreToken();
    if (!self)
        co_return;
    if (m_isAuthenticated) {
        setLoading(false);
        co_return;
    }
    // What was said while the keyring was waited for gives way to what it answered.
    updateKeyringNotice();
    if (const auto failure = m_api->tokenLoadFailure())
        setKeyringNotice(readFailureNotice(*failure));
    const std::optional<QString> token = m_api->currentToken();
    if (!token) {
        setLoading(false);
        co_return;
    }

    const TokenCheck check = co_await askService(m_api);
    if (!self)
        co_return;
    // Signed in (perhaps as somebody else) or signed out while the service was asked: that stands,
    // and what the service said of the kept token signs nobody in (the client itself forgets a
    // token refused with a 401).
    if (m_api->currentToken() != token || m_isAuthenticated) {
        setLoading(false);
        co_return;
    }
    if (check.user) {
        setCurrentUser(*check.user);
        const bool prepared = co_await libraryPrepared(*token);
        if (!self)
            co_return;
        if (prepared && !m_isAuthenticated) {
            confirmSession(*check.user);
            setAuthenticated(true);
        }
        setLoading(false);
        co_return;
    }
    if (check.rejected)
        m_api->setToken(std::nullopt);
    else if (m_sessionRecord) {
        if (const std::optional<User> known = m_sessionRecord->confirmedUser(*token)) {
            setCurrentUser(known);
            const bool prepared = co_await libraryPrepared(*token);
            if (!self)
                co_return;
            if (prepared && !m_isAuthenticated) {
                setOffline(true);
                setAuthenticated(true);
            }
        }
    }
    setLoading(false);
}

QCoro::Task<> AuthService::recheckSession() {
    if (m_rechecking)
        m_recheckOwed = true;
    if (!m_isOffline || m_rechecking)
        co_return;
    const std::optional<QString> token = m_api->currentToken();
    if (!token) {
        endSession(false);
        co_return;
    }
    m_rechecking = true;
    m_recheckOwed = false;
    m_recheckTimer->stop();
    QPointer<AuthService> self(this);
    const TokenCheck check = co_await askService(m_api);
    if (!self)
        co_return;
    m_rechecking = false;
    // Signed out, or signed in anew, while the service was asked.
    if (!m_isOffline)
        co_return;
    // A token gone meanwhile was refused by the service (a 401 clears it in the client).
    const bool tokenKept = m_api->currentToken() == token;
    if (check.user && tokenKept) {
        setCurrentUser(*check.user);
        confirmSession(*check.user);
        setOffline(false);
    } else if (check.rejected || !tokenKept) {
        endSession(false);
    } else if (std::exchange(m_recheckOwed, false)) {
        // Asked again while this check ran: the network may have come back since it started.
        recheckSession();
    } else {
        scheduleRecheck();
    }
}
void AuthService::reportUnreachable() {
    if (m_isAuthenticated && m_api->currentToken())
        setOffline(true);
}

QCoro::Task<> AuthService::login(QString identifier, QString password) {
    QPointer<AuthService> self(this);
    const AuthResponse response = co_await m_api->login(identifier, password);
    if (self)
        co_await signIn(response.token, response.user);
}

QCoro::Task<> AuthService::registerUser(QString username, QString email, QString password) {
    co_await m_api->registerUser(username, email, password);
}

QCoro::Task<> AuthService::verifyEmail(QString identifier, QString code) {
    QPointer<AuthService> self(this);
    const AuthResponse response = co_await m_api->verifyEmail(identifier, code);
    if (self)
        co_await signIn(response.token, response.user);
}

void AuthService::logout() {
    endSession(true);
}

void AuthService::recordSignOut() {
    if (!m_api->currentToken())
        return;
    m_api->setToken(std::nullopt);
    m_signOutRecorded = true;
}

void AuthService::endSession(bool chosen) {
    // Asked of the keyring once: a second removal would only go out again behind the first.
    if (!std::exchange(m_signOutRecorded, false) || m_api->currentToken())
        m_api->setToken(std::nullopt);
    updateKeyringNotice();
    if (m_isAuthenticated)
        emit sessionEnding(chosen);
    setCurrentUser(std::nullopt);
    setAuthenticated(false);
    setOffline(false);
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
        confirmSession(response.user);
    }
    co_return response.user;
}

QCoro::Task<> AuthService::finalizeSignIn(QString token, User user) {
    co_await signIn(std::move(token), std::move(user));
}

QCoro::Task<> AuthService::signIn(QString token, User user) {
    // Before the token can reach the keyring: a start after a kill from here on keeps this sign-in.
    if (m_sessionRecord)
        m_sessionRecord->signingIn(token);
    m_api->setToken(token);
    updateKeyringNotice();
    setCurrentUser(user);
    QPointer<AuthService> self(this);
    const bool prepared = co_await libraryPrepared(token);
    // Signed out, or in as somebody else, while the library was made this user's: that stands.
    if (!self || !prepared)
        co_return;
    confirmSession(user);
    // After the store is made this user's: coming back online starts a sync.
    setOffline(false);
    setAuthenticated(true);
}

QCoro::Task<bool> AuthService::libraryPrepared(QString token) {
    if (!m_preparation)
        co_return true;
    QPointer<AuthService> self(this);
    setSignInWait(m_preparation->waitingFor());
    co_await m_preparation->libraryPrepared();
    if (!self)
        co_return false;
    setSignInWait(std::nullopt);
    co_return m_api->currentToken() == token;
}

void AuthService::setSignInWait(const std::optional<QString>& wait) {
    if (wait == m_signInWait)
        return;
    m_signInWait = wait;
    emit signInWaitChanged();
}

// After currentUserChanged, whose followers make the kept library this user's first.
void AuthService::confirmSession(const User& user) {
    const std::optional<QString> token = m_api->currentToken();
    if (m_sessionRecord && token)
        m_sessionRecord->confirm(*token, user);
}

void AuthService::setOffline(bool offline) {
    if (m_isOffline == offline)
        return;
    m_isOffline = offline;
    m_nextBackoff = m_firstBackoff;
    if (offline) {
        followNetworkReachability();
        scheduleRecheck();
    } else {
        m_recheckTimer->stop();
    }
    emit isOfflineChanged();
}

void AuthService::scheduleRecheck() {
    m_recheckTimer->start(m_nextBackoff);
    m_nextBackoff = std::min(m_nextBackoff * 2, m_longestBackoff);
}

// Where the platform reports reachability (NetworkManager), its return starts a check at once.
void AuthService::followNetworkReachability() {
    if (m_followingReachability)
        return;
    m_followingReachability = true;
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                if (reachability == QNetworkInformation::Reachability::Online ||
                    reachability == QNetworkInformation::Reachability::Site)
                    recheckSession();
            });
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
    const auto failure = m_api->tokenSaveFailure();
    if (failure && m_api->currentToken()) {
        notice =
            failure->noKeyring
                ? QStringLiteral("Signed in, but no keyring (Secret Service) is running here: your sign-in "
                                 "will not be remembered after Cadrel quits.")
                : QStringLiteral("Signed in, but the keyring could not save your sign-in: ") +
                      failure->reason;
    } else if (const std::optional<QString> unrecorded = m_api->tokenRemovalUnrecorded();
               unrecorded && !m_api->currentToken()) {
        // Nothing on disk tells the next start of this sign-out: only this run can finish it.
        notice = m_api->isKeepingToken()
                     ? QStringLiteral("You are signed out, but Cadrel could not note it on this computer (%1). "
                                      "Your saved sign-in is still in the keyring: Cadrel does not quit until "
                                      "the keyring has removed it.")
                           .arg(*unrecorded)
                     : QStringLiteral("You are signed out, but your saved sign-in could not be removed from the "
                                      "keyring (%1), and Cadrel could not note it on this computer (%2): its "
                                      "next start may sign you in with it. Remove Cadrel's item from the "
                                      "keyring to finish signing out.")
                           .arg(failure ? failure->reason : QString(), *unrecorded);
    } else if (failure && failure->noKeyring) {
        notice = QStringLiteral("You are signed out. No keyring (Secret Service) is running here: should one "
                                "come back holding your saved sign-in, Cadrel removes it then, and does not "
                                "use it meanwhile.");
    } else if (failure && failure->silent) {
        notice =
            QStringLiteral("You are signed out. The keyring has not answered yet (is it locked?), so your "
                           "saved sign-in is still in it: Cadrel removes it as soon as the keyring "
                           "answers, and does not use it meanwhile.");
    } else if (failure) {
        notice = QStringLiteral("You are signed out, but your saved sign-in could not be removed from the "
                                "keyring (%1). Cadrel does not use it, and removes it at its next start.")
                     .arg(failure->reason);
    }
    setKeyringNotice(notice);
}

void AuthService::setKeyringNotice(const std::optional<QString>& notice) {
    if (notice == m_keyringNotice)
        return;
    m_keyringNotice = notice;
    emit keyringNoticeChanged();
}

} // namespace cadrel::core
