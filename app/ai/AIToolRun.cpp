/*
 * Creates a drafted prompt online and reduces the outcome to either its id or a text for the user.
 * isHandedOver() then tells from that text whether the creation is still being finished elsewhere.
 */
#include "app/ai/AIToolRun.h"

#include "app/common/NewPromptFiling.h"
#include "core/api/FailureMessage.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/OnlineCreate.h"

namespace cadrel::app {

QCoro::Task<AIToolRun::Outcome<qint64>> AIToolRun::createAndCache(AIServices services, QJsonObject payload) {
    const core::OnlineCreate::Result result =
        co_await core::OnlineCreate::run(services.api, services.writes, std::move(payload));
    switch (result.kind) {
    case core::OnlineCreate::Result::Kind::created:
        // Only a created prompt is filed, as it is the one outcome that comes back with an id.
        if (services.filing)
            services.filing->file(result.record->id);
        co_return Outcome<qint64>(std::in_place_index<0>, result.record->id);
    case core::OnlineCreate::Result::Kind::accountEnded:
        co_return Outcome<qint64>(std::in_place_index<1>, core::LocalWrites::accountEndedText());
    default:
        // Confirming or queued: the outbox finishes it; said in place of an error, never offered again.
        co_return Outcome<qint64>(std::in_place_index<1>, result.message);
    }
}

bool AIToolRun::isHandedOver(const QString& message) {
    // The texts are compared whole, so pass the message from createAndCache() unchanged; one with
    // a prefix added would not match.
    return message == core::OnlineCreate::confirmingText() || message == core::OnlineCreate::queuedText();
}

} // namespace cadrel::app
