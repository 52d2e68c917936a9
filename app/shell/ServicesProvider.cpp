#include "app/shell/ServicesProvider.h"

#include "app/common/CoroutineGuard.h"
#include "core/api/APIClient.h"
#include "core/api/AuthService.h"
#include "core/models/Prompt.h"
#include "core/store/LibraryStore.h"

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

std::optional<QString> ServicesProvider::saveSelection(const QString& text) {
    if (text.isEmpty())
        return refuse(noTextMessage);
    if (!hasServices() || m_services.auth->isLoading())
        return refuse(notReadyMessage);
    // Sent without a session the request could only fail, and the text would be lost unheard.
    if (!m_services.auth->isAuthenticated())
        return refuse(signedOutMessage);
    createPrompt(text);
    return std::nullopt;
}

std::optional<QString> ServicesProvider::refuse(const QString& message) {
    emit userMessage(failureTitle, message);
    return message;
}

void ServicesProvider::createPrompt(QString text) {
    const QJsonObject payload{
        {"title", "Saved from Services"},
        {"prompt", text},
        {"outputType", "text"},
        {"isDraft", true},
    };
    auto run = [](CoroutineGuard<ServicesProvider> self, Services services,
                  QJsonObject payload) -> QCoro::Task<> {
        std::optional<core::Prompt> created;
        std::exception_ptr failure;
        try {
            created = co_await services.api->createPrompt(payload);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (!created) {
            emit self->userMessage(failureTitle, "Couldn't save the selected text: " + describe(failure));
            co_return;
        }
        try {
            services.libraryStore->upsertFromServer(*created);
        } catch (...) {
            // The prompt exists on the service and arrives with the next pull.
        }
        emit self->saved(created->id);
        co_await services.auth->refreshUser();
    };
    run(this, m_services, payload);
}

} // namespace cadrel::app
