#pragma once

#include "tests/support/FakeReply.h"

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace cadrel::test {

class FakeClock;

// The fake service's accounts: users, bearer tokens, e-mail verification codes, password-reset
// tokens and the web sign-in handshake. Not thread-safe: the owner holds its lock around every call.
class FakeAccounts {
public:
    struct User {
        qint64 id = 0;
        QString username;
        QString email;
        QString name;
        QString password;
        bool emailVerified = false;
        QString authProvider = "email";
        qint64 tokenVersion = 1;
        QString appleSubject;
        QString createdAt;
    };

    explicit FakeAccounts(FakeClock& clock) : clock_(clock) {}

    // Test and seed helpers.
    qint64 addUser(const QString& username, const QString& email, const QString& password, bool verified);
    QString issueToken(qint64 userId);
    void revokeToken(const QString& token);
    std::optional<qint64> userForToken(const QString& token) const;
    std::optional<qint64> userForIdentifier(const QString& identifier) const;
    std::optional<QString> verificationCode(const QString& identifier) const;
    std::optional<QString> passwordResetToken(const QString& email) const;
    std::optional<QJsonObject> userJson(qint64 userId) const;
    QString bindWebSignIn(const QString& state, qint64 userId);
    std::optional<qint64> webSignInUser(const QString& provider);
    void removeUser(qint64 userId);

    // Endpoints (bodies already parsed; `userId` is the authenticated caller).
    FakeReply registerUser(const QJsonObject& body);
    FakeReply verifyEmail(const QJsonObject& body);
    FakeReply resendVerificationCode(const QJsonObject& body);
    FakeReply login(const QJsonObject& body);
    FakeReply forgotPassword(const QJsonObject& body);
    FakeReply resetPassword(const QJsonObject& body);
    FakeReply me(qint64 userId) const;
    FakeReply updateProfile(qint64 userId, const QString& token, const QJsonObject& body);
    FakeReply appleSignIn(const QJsonObject& body);
    FakeReply deleteAccount(qint64 userId, const QJsonObject& body);
    FakeReply usernameAvailable(const QString& username) const;
    FakeReply webSignInStart(const QString& provider, const QString& baseUrl, const QJsonObject& body);
    // The provider's page: where the browser is sent with the code, or nothing for an unknown state.
    std::optional<QString> webSignInCallback(const QString& provider, const QString& state);
    FakeReply exchangeCode(const QJsonObject& body);

private:
    struct WebSignIn {
        QString provider;
        QString clientNonce;
        QString platform;
        std::optional<qint64> userId;
        QString code;
    };

    static QJsonObject toJson(const User& user);
    FakeReply authResponse(qint64 userId);
    QString newCode();
    User* find(const QString& identifier);
    const User* find(const QString& identifier) const;
    bool usernameTaken(const QString& username) const;

    FakeClock& clock_;
    qint64 nextUserId_ = 1;
    QMap<qint64, User> users_;
    QHash<QString, QPair<qint64, qint64>> tokens_; // token -> (user, token version)
    QHash<qint64, QString> verificationCodes_;
    QHash<QString, qint64> resetTokens_;
    QHash<QString, WebSignIn> webSignIns_; // by state
};

} // namespace cadrel::test
