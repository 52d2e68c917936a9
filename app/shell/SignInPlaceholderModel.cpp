/*
 * Holds the sign-in form's state and runs one login at a time. Every change of state emits
 * changed(), from which a view can re-read everything.
 */
#include "app/shell/SignInPlaceholderModel.h"

#include "core/api/AuthService.h"

#include <exception>

namespace cadrel::app {

SignInPlaceholderModel::SignInPlaceholderModel(core::AuthService* auth, QObject* parent)
    : QObject(parent), m_auth(auth) {}

void SignInPlaceholderModel::setIdentifier(const QString& identifier) {
    m_identifier = identifier;
    emit changed();
}

void SignInPlaceholderModel::setPassword(const QString& password) {
    m_password = password;
    emit changed();
}

bool SignInPlaceholderModel::canSubmit() const {
    return !m_isSubmitting && !m_identifier.isEmpty() && !m_password.isEmpty();
}

void SignInPlaceholderModel::submit() {
    if (!canSubmit() || !m_auth)
        return;
    m_errorText.clear();
    // Set before the coroutine starts, so that canSubmit() already refuses a second submit. Its
    // changed() also shows that the old error has been cleared.
    setSubmitting(true);
    // The screen may be gone (signed in elsewhere, window closed) when the answer arrives.
    auto run = [](QPointer<SignInPlaceholderModel> self, QPointer<core::AuthService> auth, QString identifier,
                  QString password) -> QCoro::Task<> {
        QString error;
        try {
            if (auth)
                co_await auth->login(identifier, password);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("Sign-in failed.");
        }
        if (!self)
            co_return;
        // Stored before setSubmitting(), whose changed() then announces both together. After a
        // successful login the text is empty.
        self->m_errorText = error;
        self->setSubmitting(false);
    };
    // The identifier and password are passed as copies, so edits made during the login do not
    // affect it.
    run(this, m_auth, m_identifier, m_password);
}

void SignInPlaceholderModel::setSubmitting(bool submitting) {
    m_isSubmitting = submitting;
    emit changed();
}

} // namespace cadrel::app
