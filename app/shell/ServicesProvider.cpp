/*
 * Checks a selection, then creates a draft prompt from it in a coroutine that may outlive the
 * provider. Refusals all pass through refuse(), which tells the user, the completion and the
 * caller the same message. A started save reports later through the completion and the signals.
 */
#include "app/shell/ServicesProvider.h"

#include "app/common/CoroutineGuard.h"
#include "core/api/APIClient.h"
#include "core/api/AuthService.h"
#include "core/models/Prompt.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/OnlineCreate.h"

#include <QJsonObject>

namespace cadrel::app {

namespace {

const QString failureTitle = QStringLiteral("Selection not saved");

} // namespace

ServicesProvider::ServicesProvider(QObject* parent) : QObject(parent) {}

// When refused, done runs before this returns; once started, it runs when the creation ends. An
// empty return therefore means started, not saved.
std::optional<QString> ServicesProvider::saveSelection(const QString& text, Completion done) {
    if (text.isEmpty())
        return refuse(noTextMessage, done);
    if (!hasServices() || m_services.auth->isLoading())
        return refuse(notReadyMessage, done);
    // Sent without a session the request could only fail, and the text would be lost unheard.
    if (!m_services.auth->isAuthenticated())
        return refuse(signedOutMessage, done);
    createPrompt(text, std::move(done));
    return std::nullopt;
}

std::optional<QString> ServicesProvider::refuseTooLargeSelection(Completion done) {
    return refuse(tooLargeMessage, done);
}

std::optional<QString> ServicesProvider::refuse(const QString& message, const Completion& done) {
    emit userMessage(failureTitle, message);
    if (done)
        done(message);
    return message;
}

void ServicesProvider::createPrompt(QString text, Completion done) {
    const QJsonObject payload{
        {"title", "Saved from Services"},
        {"prompt", text},
        {"outputType", "text"},
        {"isDraft", true},
    };
    // The lambda captures nothing: by-value parameters are kept in the coroutine's frame, whereas
    // captures would go with the local lambda object.
    auto run = [](CoroutineGuard<ServicesProvider> self, Services services, QJsonObject payload,
                  Completion done) -> QCoro::Task<> {
        const core::OnlineCreate::Result result =
            co_await core::OnlineCreate::run(*services.api, *services.writes, payload);
        using Kind = core::OnlineCreate::Result::Kind;
        std::optional<QString> outcome;
        if (result.kind == Kind::failed)
            outcome = "Couldn't save the selected text: " + result.message;
        else if (result.kind == Kind::accountEnded)
            outcome = "Couldn't save the selected text: " + core::LocalWrites::accountEndedText();
        // Called before the check on self, so the requester hears the outcome even if the provider
        // is gone. A create still waiting in the outbox leaves outcome empty and counts as no
        // failure here, yet emits no saved().
        if (done)
            done(outcome);
        if (!self)
            co_return;
        if (outcome) {
            emit self->userMessage(failureTitle, *outcome);
            co_return;
        }
        // The outbox confirms it (its answer was lost) or sends it behind earlier creates.
        if (result.kind != Kind::created)
            co_return;
        emit self->saved(result.record->id);
        co_await services.auth->refreshUser();
    };
    run(this, m_services, payload, std::move(done));
}

} // namespace cadrel::app
