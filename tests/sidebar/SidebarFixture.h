#pragma once

#include "app/library/LibraryWindowState.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "app/sidebar/DrainRequest.h"
#include "core/store/LibraryStore.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/TemporaryStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace cadrel::test {

// A store file, a preferences file and the window's selection, each test its own; the drain is
// counted instead of sent.
class SidebarFixture : public ::testing::Test {
protected:
    SidebarFixture();

    core::CachedCollectionPtr addCollection(qint64 id, const QString& name, std::optional<qint64> parent,
                                            qint64 sortOrder, std::optional<QString> icon = std::nullopt);
    core::CachedPromptPtr addPrompt(qint64 id, const QStringList& tags = {});
    // Re-reads the store file through a second store, as after a restart.
    std::unique_ptr<core::LibraryStore> reopenStore() const;

    // Makes every insert into the outbox table fail, through a connection of its own.
    void refuseOutboxInserts() const;

    app::DrainRequest countingDrain();
    QList<core::CachedCollectionPtr> live() { return store->allCollections(); }

    TemporaryStore temp;
    std::unique_ptr<core::LibraryStore> store;
    std::unique_ptr<app::UserDefaults> defaults;
    std::unique_ptr<app::AppSettings> settings;
    app::LibraryWindowState window{nullptr};
    int drains = 0;
};

} // namespace cadrel::test
