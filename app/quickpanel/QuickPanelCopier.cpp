#include "app/quickpanel/QuickPanelCopier.h"

#include "core/api/APIClient.h"
#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>

namespace cadrel::app {

void QuickPanelCopier::copy(qint64 promptId, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    try {
        m_store.touchLastUsed(promptId, QDateTime::currentDateTimeUtc());
    } catch (const core::StoreError&) {
        // Recording the use is background work; the copy has happened.
    }
    // The client swallows its own failures; nothing waits for the report.
    m_api.trackCopy(promptId);
}

} // namespace cadrel::app
