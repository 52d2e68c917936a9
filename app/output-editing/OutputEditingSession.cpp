#include "app/output-editing/OutputEditingSession.h"

#include "core/api/APIClient.h"
#include "core/models/Prompt.h"
#include "core/store/LibraryStore.h"
#include "core/store/OwnStamps.h"
#include "core/store/PromptPayload.h"
#include "core/sync/ServiceRecords.h"

#include <exception>

namespace cadrel::app {

OutputEditingSession::OutputEditingSession(core::APIClient& api, core::LibraryStore& store,
                                           QNetworkAccessManager& network, QObject* parent)
    : QObject(parent), m_api(api), m_store(store), m_network(network) {}

QJsonObject OutputEditingSession::payload(const core::CachedPrompt& prompt, core::OutputType type,
                                          const std::optional<QJsonValue>& value) {
    const QJsonObject overrides{{QStringLiteral("output"), value.value_or(QJsonValue(QJsonValue::Null))},
                                {QStringLiteral("outputType"), core::OutputTypes::rawValue(type)}};
    // The stored output is replaced, so an unreadable stored text does not matter here.
    return core::PromptPayload::full(prompt, overrides).value_or(overrides);
}

QCoro::Task<std::optional<QString>> OutputEditingSession::save(core::CachedPromptPtr prompt,
                                                               core::OutputType type,
                                                               std::optional<QJsonValue> value,
                                                               std::optional<QString> madeOn) {
    const QJsonObject body = payload(*prompt, type, value);
    try {
        const core::Prompt answer = co_await m_api.updatePrompt(prompt->id(), body, madeOn);
        // Taken on the stamp it was sent on: the service's new stamp covers this save only, so
        // editors open on the prompt take it as the user's own.
        if (madeOn && answer.contentUpdatedAt)
            core::OwnStamps::of(m_store).moved(prompt->id(), *madeOn, *answer.contentUpdatedAt);
        // The answer to the user's own save, made from their version: it replaces the cached one.
        core::ServiceRecords(m_store).storeChosen(answer);
    } catch (const std::exception& error) {
        co_return QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}

QCoro::Task<ImageUploader::Outcome> OutputEditingSession::upload(QByteArray data, QString filename) {
    co_return co_await ImageUploader::upload(std::move(data), std::move(filename), m_api, m_network);
}

QUrl OutputEditingSession::baseURL() const {
    return m_api.getBaseURL();
}

} // namespace cadrel::app
