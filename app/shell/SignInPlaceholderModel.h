#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace cadrel::core {
class AuthService;
}

namespace cadrel::app {

// The minimal e-mail and password sign-in that leads to the library until the full sign-in screen
// exists. One operation at a time: a second submit while one runs does nothing.
class SignInPlaceholderModel : public QObject {
    Q_OBJECT
public:
    explicit SignInPlaceholderModel(core::AuthService* auth, QObject* parent = nullptr);

    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString& identifier);
    QString password() const { return m_password; }
    void setPassword(const QString& password);

    bool isSubmitting() const { return m_isSubmitting; }
    QString errorText() const { return m_errorText; }
    bool canSubmit() const;

    void submit();

signals:
    void changed();

private:
    void setSubmitting(bool submitting);

    QPointer<core::AuthService> m_auth;
    QString m_identifier;
    QString m_password;
    bool m_isSubmitting = false;
    QString m_errorText;
};

} // namespace cadrel::app
