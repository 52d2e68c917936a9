#include "app/shell/ServicesProvider.h"

#include "app/common/CoroutineGuard.h"
#include "core/api/APIClient.h"
#include "core/api/AuthService.h"
#include "core/models/Prompt.h"
#include "core/store/LibraryStore.h"
#include "core/sync/ServiceRecords.h"

#include <QJsonObject>

#include <exception>

namespace cadrel::app {

namespace {

const QString failureTitle = QStringLiteral("Selection not saved");

QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

ServicesProvider::ServicesProvider(QObject* parent) : QObject(parent) {}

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
    auto run = [](CoroutineGuard<ServicesProvider> self, Services services, QJsonObject payload,
                  Completion done) -> QCoro::Task<> {
        std::optional<core::Prompt> created;
        std::exception_ptr failure;
        try {
            created = co_await services.api->createPrompt(payload);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::optional<QString> outcome =
            created ? std::nullopt
                    : std::optional<QString>("Couldn't save the selected text: " + describe(failure));
        if (done)
            done(outcome);
        if (!self)
            co_return;
        if (outcome) {
            emit self->userMessage(failureTitle, *outcome);
            co_return;
        }
        try {
            core::ServiceRecords(*services.libraryStore).storeCreated(*created);
        } catch (...) {
            // The prompt exists on the service and arrives with the next pull.
        }
        emit self->saved(created->id);
        co_await services.auth->refreshUser();
    };
    run(this, m_services, payload, std::move(done));
}

} // namespace cadrel::app
