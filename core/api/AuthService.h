#pragma once

#include "core/api/TokenStore.h"
#include "core/models/User.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QTimer;

namespace cadrel::core {

class APIClient;
class SessionRecord;
class SignInPreparation;

// The observable sign-in session. Holds no token of its own: the token lives in the client, which
// keeps it in the keyring. Main thread only. Views read the three properties: a progress
// indicator while isLoading, the library while isAuthenticated, the sign-in screens otherwise.
//
// login, registerUser, verifyEmail and updateProfile rethrow the client's errors (APIError,
// TransportError, DecodingError; see APIClient.h) and change nothing on failure. bootstrap and
// refreshUser never throw. logout cannot fail and finishes at once; finalizeSignIn cannot fail, and
// finishes once the session shows (after the sign-in preparation, if one is set).
class AuthService : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<cadrel::core::User> currentUser READ currentUser NOTIFY currentUserChanged)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isOffline READ isOffline NOTIFY isOfflineChanged)

public:
    explicit AuthService(APIClient* api, QObject* parent = nullptr);

    APIClient* api() const { return m_api; }
    std::optional<User> currentUser() const { return m_currentUser; }
    bool isAuthenticated() const { return m_isAuthenticated; }
    // True from creation until bootstrap() has finished.
    bool isLoading() const { return m_isLoading; }
    // Signed in from the kept token and library without the service's word (it could not be
    // reached at start): the session is checked again when the network returns, on
    // recheckSession() and on a backoff timer, until the service confirms or rejects the token.
    bool isOffline() const { return m_isOffline; }
    // Set while signed in with a token the keyring could not keep (this run works, the next start
    // asks to sign in again), while signed out with a kept token the keyring has not removed yet,
    // while a start waits for the keyring (the sign-in screen is offered meanwhile), and after a
    // start whose keyring could not give back the kept token.
    std::optional<QString> keyringNotice() const { return m_keyringNotice; }
    // What a sign-in (or the start's restored session) waits for before the session shows, in
    // the user's words: set while the kept library is being made the user's and that takes a
    // while (another account's library still being wiped).
    std::optional<QString> signInWait() const { return m_signInWait; }

    // Where confirmed sessions are remembered (none: an unreachable service means signed out).
    void setSessionRecord(SessionRecord* record) { m_sessionRecord = record; }
    // What makes the kept library the signing-in user's: the session turns authenticated only once
    // it is done (currentUser is the new user meanwhile, and currentUserChanged starts it).
    void setSignInPreparation(SignInPreparation* preparation) { m_preparation = preparation; }
    // The first wait before checking an offline session again; each failure doubles it up to
    // `longest`.
    void setRecheckBackoff(std::chrono::milliseconds first, std::chrono::milliseconds longest);

    // Starts observing session expiry (once), lets the client read its kept token if it has not
    // yet (a read that fails is said in keyringNotice; one that takes long is said and the sign-in
    // screen offered, isLoading ending early) and restores the session from that token.
    // Without a token nothing is sent. A token the service rejects is gone; one that could not be
    // checked (no network, a 5xx answer, an unreadable answer) stays stored for the next start.
    // Such a token the session record knows signs its user in offline; otherwise this run stays
    // signed out.
    QCoro::Task<> bootstrap();
    // While offline: asks the service about the token now (asked while a check runs, one more
    // follows it unless it settles the question).
    // Confirmed: online again. Rejected: signed out. Unreachable: the next check is scheduled.
    QCoro::Task<> recheckSession();
    // A request of the signed-in session found the service out of reach: the session goes offline
    // and is checked again as after an offline start.
    void reportUnreachable();
    // The token is stored before isAuthenticated turns true.
    QCoro::Task<> login(QString identifier, QString password);
    // The service's "register": signs nobody in (e-mail verification follows).
    QCoro::Task<> registerUser(QString username, QString email, QString password);
    QCoro::Task<> verifyEmail(QString identifier, QString code);
    // Clears the token (memory and keyring) and signs out; sends nothing. The user's own sign-out.
    void logout();
    // The first step of the user's sign-out, before anything else of it: the token is dropped from
    // memory and its removal from the keyring recorded on disk, so a program killed from here on
    // starts signed out. The session itself ends at logout(), which then drops nothing again.
    void recordSignOut();
    // Reloads currentUser; a failure leaves no user but does not sign out.
    QCoro::Task<> refreshUser();
    QCoro::Task<User> updateProfile(QMap<QString, QString> fields);
    // Signs in with a token and user obtained by a browser or Apple sign-in.
    QCoro::Task<> finalizeSignIn(QString token, User user);

signals:
    // A signed-in session is ending (sign-out, or the service's refusal): the token is already gone,
    // currentUser is still the account that leaves, and isAuthenticated turns false right after.
    // `chosen`: the user signed out; otherwise the service ended the session.
    void sessionEnding(bool chosen);
    void currentUserChanged();
    void isAuthenticatedChanged();
    void isLoadingChanged();
    void isOfflineChanged();
    void keyringNoticeChanged();
    void signInWaitChanged();

private:
    void observeSessionExpiry();
    void endSession(bool chosen);
    QCoro::Task<> signIn(QString token, User user);
    // Waits for the sign-in preparation (saying what it waits for meanwhile); whether `token` is
    // still the session's afterwards (nobody signed out or in meanwhile).
    QCoro::Task<bool> libraryPrepared(QString token);
    void setCurrentUser(const std::optional<User>& user);
    void setAuthenticated(bool authenticated);
    void setLoading(bool loading);
    void setOffline(bool offline);
    void confirmSession(const User& user);
    void scheduleRecheck();
    void followNetworkReachability();
    void updateKeyringNotice();
    static QString readFailureNotice(const TokenStore::SaveFailure& failure);
    void setKeyringNotice(const std::optional<QString>& notice);
    void setSignInWait(const std::optional<QString>& wait);

    APIClient* m_api;
    std::optional<User> m_currentUser;
    bool m_isAuthenticated = false;
    bool m_isLoading = true;
    bool m_observingExpiry = false;
    bool m_isOffline = false;
    bool m_rechecking = false;
    // A check was asked for while one ran.
    bool m_recheckOwed = false;
    bool m_followingReachability = false;
    SessionRecord* m_sessionRecord = nullptr;
    SignInPreparation* m_preparation = nullptr;
    std::optional<QString> m_signInWait;
    QTimer* m_recheckTimer;
    std::chrono::milliseconds m_firstBackoff{2000};
    std::chrono::milliseconds m_longestBackoff{60000};
    std::chrono::milliseconds m_nextBackoff{2000};
    std::optional<QString> m_keyringNotice;
    // recordSignOut() has dropped the token that the coming logout() ends the session of.
    bool m_signOutRecorded = false;
};

} // namespace cadrel::core
