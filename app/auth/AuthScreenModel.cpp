/*
 * Holds the sign-in form's texts, mode and messages, and runs one request at a time against the
 * shared actions. Setters and requests change the state and emit changed(), on which a view
 * re-reads it. submit() and startWebSignIn() share the m_isSubmitting flag, so neither starts
 * while the other runs. After each await the model may have been destroyed, so a guard is checked
 * before any member is touched again.
 */
#include "app/auth/AuthScreenModel.h"

#include "app/auth/AuthScreenActions.h"
#include "app/auth/WebSignInCancelled.h"
#include "app/common/CoroutineGuard.h"
#include "core/api/FailureMessage.h"
#include "core/models/TextRules.h"

namespace cadrel::app {

AuthScreenModel::AuthScreenModel(std::shared_ptr<AuthScreenActions> actions, QObject* parent)
    : QObject(parent), m_actions(std::move(actions)) {}

// Shared by all the field setters. Unchanged text emits nothing, which spares the listeners a
// pointless refresh.
void AuthScreenModel::setText(QString& field, const QString& text) {
    if (field == text)
        return;
    field = text;
    emit changed();
}

void AuthScreenModel::setWaiting(const std::optional<QString>& words) {
    if (words == m_waiting)
        return;
    m_waiting = words;
    emit changed();
}

void AuthScreenModel::setIdentifier(const QString& text) {
    setText(m_identifier, text);
}
void AuthScreenModel::setPassword(const QString& text) {
    setText(m_password, text);
}
void AuthScreenModel::setEmail(const QString& text) {
    setText(m_email, text);
}
void AuthScreenModel::setUsername(const QString& text) {
    setText(m_username, text);
}
void AuthScreenModel::setVerificationCode(const QString& text) {
    setText(m_verificationCode, text);
}

bool AuthScreenModel::canSubmit() const {
    // Lengths are what the user sees (a flag or "≥" is one character); nothing is trimmed.
    switch (m_mode.kind) {
    case AuthMode::Kind::login:
        return !m_identifier.isEmpty() && !m_password.isEmpty();
    case AuthMode::Kind::registration:
        return !m_username.isEmpty() && !m_email.isEmpty() &&
               core::TextRules::characterCount(m_password) >= 8;
    case AuthMode::Kind::verifyEmail:
        return core::TextRules::characterCount(m_verificationCode) >= 6;
    case AuthMode::Kind::forgotPassword:
        return !m_email.isEmpty();
    }
    // Reached only if the kind holds a value outside the enum; the switch has no default so that a
    // compiler can warn about a new mode left out.
    return false;
}

QString AuthScreenModel::subtitle() const {
    switch (m_mode.kind) {
    case AuthMode::Kind::login:
        return QStringLiteral("Sign in to your prompt library");
    case AuthMode::Kind::registration:
        return QStringLiteral("Create your Cadrel account");
    case AuthMode::Kind::verifyEmail:
        return QStringLiteral("Enter the 6-digit code we just emailed");
    case AuthMode::Kind::forgotPassword:
        return QStringLiteral("We'll email you a reset link");
    }
    return {};
}

QString AuthScreenModel::primaryButtonTitle() const {
    switch (m_mode.kind) {
    case AuthMode::Kind::login:
        return QStringLiteral("Sign In");
    case AuthMode::Kind::registration:
        return QStringLiteral("Create Account");
    case AuthMode::Kind::verifyEmail:
        return QStringLiteral("Verify Email");
    case AuthMode::Kind::forgotPassword:
        return QStringLiteral("Send Reset Email");
    }
    return {};
}

// Messages belong to the mode being left and are dropped. The typed texts stay, so an e-mail
// address entered for registration is already there when a reset is asked for.
void AuthScreenModel::switchMode(const AuthMode& mode) {
    m_mode = mode;
    m_error.reset();
    m_info.reset();
    emit changed();
}

void AuthScreenModel::begin() {
    m_isSubmitting = true;
    m_error.reset();
    m_info.reset();
    emit changed();
}

QCoro::Task<> AuthScreenModel::submit() {
    if (m_isSubmitting)
        co_return;
    // Marked before anything is awaited, so a double click or button-then-Return sends once.
    begin();
    const CoroutineGuard<AuthScreenModel> self(this);
    // The exception is carried out of the handler because the guard has to be checked before
    // m_error may be written.
    std::exception_ptr failure;
    try {
        // The mode is passed by value: runRequest() may replace m_mode while its own copy is still
        // in use.
        co_await runRequest(m_mode);
    } catch (...) {
        failure = std::current_exception();
    }
    // A successful sign-in replaces the screen, which may be gone by now: touch nothing then.
    if (!self)
        co_return;
    if (failure)
        m_error = core::failureMessage(failure);
    m_isSubmitting = false;
    emit changed();
}

QCoro::Task<> AuthScreenModel::runRequest(AuthMode mode) {
    // The actions outlive the screen; keep them alive in this frame whatever happens to it.
    const std::shared_ptr<AuthScreenActions> actions = m_actions;
    const CoroutineGuard<AuthScreenModel> self(this);
    switch (mode.kind) {
    case AuthMode::Kind::login:
        co_await actions->login(m_identifier, m_password);
        break;
    case AuthMode::Kind::registration:
        // A failure throws past the mode change below, so the form stays on registration with its
        // texts and submit() shows the error.
        co_await actions->registerAccount(m_username, m_email, m_password);
        if (self) {
            // The code belongs to the user name as it reads now, not the e-mail address.
            m_mode = AuthMode::verifyEmail(m_username);
            m_info = registeredInfo;
        }
        break;
    case AuthMode::Kind::verifyEmail:
        // The identifier comes from the mode, not from the login field, which may be empty or hold
        // something else.
        co_await actions->verifyEmail(mode.identifier, m_verificationCode);
        break;
    case AuthMode::Kind::forgotPassword:
        // The mode stays as it is; only the message tells the user that the request went through.
        co_await actions->forgotPassword(m_email);
        if (self)
            m_info = resetRequestedInfo;
        break;
    }
}

QCoro::Task<> AuthScreenModel::startWebSignIn(WebSignInProvider provider) {
    if (m_isSubmitting)
        co_return;
    // Set before begin(), whose changed() signal is what lets the view offer Cancel while the
    // browser is open.
    m_isWebSignInRunning = true;
    begin();
    const std::shared_ptr<AuthScreenActions> actions = m_actions;
    const CoroutineGuard<AuthScreenModel> self(this);
    // Stays empty after success and after a cancelled sign-in, so giving up shows no error.
    std::optional<QString> message;
    try {
        co_await actions->signInWithBrowser(provider);
    } catch (const WebSignInCancelled&) {
    } catch (...) {
        message = core::failureMessage(std::current_exception());
    }
    if (!self)
        co_return;
    m_error = message;
    m_isSubmitting = false;
    m_isWebSignInRunning = false;
    emit changed();
}

// Only asks the actions to stop waiting. The flags are cleared by startWebSignIn() once its await
// ends, so until then the form still counts as submitting.
void AuthScreenModel::cancelWebSignIn() {
    if (m_isWebSignInRunning)
        m_actions->cancelBrowserSignIn();
}

} // namespace cadrel::app
