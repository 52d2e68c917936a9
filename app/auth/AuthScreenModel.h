#pragma once

#include "app/auth/AuthMode.h"
#include "app/auth/WebSignInProvider.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace cadrel::app {

class AuthScreenActions;

// State and decisions of the sign-in screen (AuthView): the four modes, what each may submit,
// the request it sends and the messages it shows. The widget only binds to it.
class AuthScreenModel : public QObject {
    Q_OBJECT
public:
    static inline const QString registeredInfo = QStringLiteral("We've emailed a 6-digit verification code.");
    static inline const QString resetRequestedInfo =
        QStringLiteral("If that email is registered, you'll receive a reset link shortly.");

    explicit AuthScreenModel(std::shared_ptr<AuthScreenActions> actions, QObject* parent = nullptr);

    const AuthMode& mode() const { return m_mode; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& info() const { return m_info; }
    bool isSubmitting() const { return m_isSubmitting; }
    bool isWebSignInRunning() const { return m_isWebSignInRunning; }
    // What a sign-in that went through waits for before the library shows (the session's words).
    const std::optional<QString>& waiting() const { return m_waiting; }
    void setWaiting(const std::optional<QString>& words);

    QString identifier() const { return m_identifier; }
    QString password() const { return m_password; }
    QString email() const { return m_email; }
    QString username() const { return m_username; }
    QString verificationCode() const { return m_verificationCode; }
    void setIdentifier(const QString& text);
    void setPassword(const QString& text);
    void setEmail(const QString& text);
    void setUsername(const QString& text);
    void setVerificationCode(const QString& text);

    bool canSubmit() const;
    QString subtitle() const;
    QString primaryButtonTitle() const;

    // Both return at once when an operation already runs; otherwise they run to the outcome.
    QCoro::Task<> submit();
    QCoro::Task<> startWebSignIn(WebSignInProvider provider);
    void cancelWebSignIn();
    void switchMode(const AuthMode& mode);

signals:
    void changed();

private:
    QCoro::Task<> runRequest(AuthMode mode);
    void begin();
    void setText(QString& field, const QString& text);

    std::shared_ptr<AuthScreenActions> m_actions;
    AuthMode m_mode;
    std::optional<QString> m_error;
    std::optional<QString> m_info;
    std::optional<QString> m_waiting;
    bool m_isSubmitting = false;
    bool m_isWebSignInRunning = false;
    QString m_identifier;
    QString m_password;
    QString m_email;
    QString m_username;
    QString m_verificationCode;
};

} // namespace cadrel::app
