#include "app/ai/AIToolRun.h"

#include "app/common/NewPromptFiling.h"
#include "core/api/APIClient.h"
#include "core/models/Prompt.h"
#include "core/store/LibraryStore.h"
#include "core/sync/ServiceRecords.h"

namespace cadrel::app {

QCoro::Task<AIToolRun::Outcome<qint64>> AIToolRun::createAndCache(AIServices services, QJsonObject payload) {
    try {
        const core::Prompt created = co_await services.api.createPrompt(std::move(payload));
        if (services.filing)
            services.filing->file(created.id);
        core::ServiceRecords(services.store).storeCreated(created);
        co_return Outcome<qint64>(std::in_place_index<0>, created.id);
    } catch (...) {
        co_return Outcome<qint64>(std::in_place_index<1>, core::failureMessage(std::current_exception()));
    }
}

} // namespace cadrel::app
