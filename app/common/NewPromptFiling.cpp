#include "app/common/NewPromptFiling.h"

#include "app/settings/AppSettings.h"
#include "core/store/LibraryStore.h"
#include "core/sync/LocalWrites.h"

namespace cadrel::app {

NewPromptFiling::NewPromptFiling(AppSettings& settings, core::LocalWrites& writes, QObject* parent)
    : QObject(parent), m_settings(settings), m_writes(writes) {}

std::optional<qint64> NewPromptFiling::file(qint64 promptId) {
    const std::optional<qint64> chosen = m_settings.defaultCollectionID();
    if (!chosen || core::LocalWrites::isProvisional(*chosen))
        return std::nullopt;
    const core::CachedCollectionPtr collection = m_writes.store().collection(*chosen);
    // A collection deleted since it was chosen keeps its id in the preferences until the user
    // picks another; filing into it would only fail on the service.
    if (!collection || collection->deletedAt())
        return std::nullopt;
    if (!m_writes.addPromptToCollection(*chosen, promptId))
        return std::nullopt;
    emit filed(*chosen, promptId);
    return chosen;
}

} // namespace cadrel::app
