#include "share-extension/ShareSheetModel.h"

#include "core/api/APIClient.h"
#include "core/api/APIError.h"
#include "core/api/FailureMessage.h"
#include "core/api/OwedTokenRemoval.h"
#include "core/models/ContentLimits.h"
#include "core/store/OwedWipe.h"
#include "share-extension/ShareDraftRequest.h"
#include "share-extension/SharedTextReader.h"

#include <QPointer>

#include <exception>

namespace cadrel::app {

ShareSheetModel::ShareSheetModel(ShareExtensionServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {}

void ShareSheetModel::setInitialText(const QString& text) {
    if (text == m_initialText)
        return;
    m_initialText = text;
    emit initialTextChanged();
}

void ShareSheetModel::setTextProblem(const std::optional<QString>& problem) {
    if (problem == m_textProblem)
        return;
    m_textProblem = problem;
    emit textProblemChanged();
}

void ShareSheetModel::setTitle(const QString& title) {
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged();
}

QCoro::Task<> ShareSheetModel::save() {
    if (!canSave())
        co_return;
    // The text read is within a prompt's limit; a title typed on top of it may not be.
    if (!core::ContentLimits::fitPrompt({m_title, m_initialText})) {
        setError(SharedTextReader::tooLargeMessage);
        co_return;
    }
    // A sign-out the application was stopped in before the keyring removed the token: the token
    // kept is the signed-out user's unless it is one signed in since, and the sheet says no one is
    // signed in as it does without one.
    const std::optional<QStringList> signedInSince =
        core::OwedWipe::signInsSinceSignOut(m_services.libraryFiles);
    const auto refuse = [this] {
        setError(core::failureMessage(std::make_exception_ptr(core::APIError::unauthorized())));
    };
    if (signedInSince && signedInSince->isEmpty()) {
        refuse();
        co_return;
    }
    QPointer<ShareSheetModel> self(this);
    setSaving(true);
    // Read the way the application reads at start: after a sign-out the keyring has not carried
    // out yet, the token it still holds is the signed-out user's and is never sent; one the
    // application signed in with since is sent.
    core::APIClient client(ShareDraftRequest::clientConfig(), &m_services.network,
                           m_services.makeTokenStore ? m_services.makeTokenStore() : nullptr, nullptr,
                           core::APIClient::TokenLoading::later);
    client.setOwedTokenRemovalMarker(m_services.owedSignOutMarker);
    client.readTokenNow();
    if (const std::optional<QString> token = client.currentToken();
        signedInSince && token &&
        !signedInSince->contains(QString::fromLatin1(core::OwedTokenRemoval::fingerprint(*token)))) {
        refuse();
        setSaving(false);
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await client.createPromptFromJsonIgnoringAnswer(ShareDraftRequest::body(m_title, m_initialText));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setError(core::failureMessage(failure));
    } else {
        m_saved = true;
        emit saved();
    }
    setSaving(false);
}

void ShareSheetModel::cancel() {
    emit cancelled();
}

void ShareSheetModel::setSaving(bool saving) {
    if (saving == m_saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

void ShareSheetModel::setError(const QString& message) {
    m_error = message;
    emit errorChanged();
}

} // namespace cadrel::app
