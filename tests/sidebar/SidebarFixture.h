#pragma once

#include "app/common/LibraryIndex.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "app/sidebar/SidebarServices.h"
#include "core/store/LibraryStore.h"
#include "core/sync/LocalWrites.h"
#include "tests/support/FakeSyncEngine.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/TemporaryStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace cadrel::test {

// A store file, a preferences file and the window's selection, each test its own; the drain is
// counted (sync.drains) instead of sent.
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

    // The sidebar's services over the fixture's store, writes and counting engine.
    app::SidebarServices services(core::AuthService* auth = nullptr) {
        return app::SidebarServices{*store, *index, *writes, sync, *settings, auth};
    }
    QList<core::CachedCollectionPtr> live() { return store->allCollections(); }

    TemporaryStore temp;
    std::unique_ptr<core::LibraryStore> store;
    std::unique_ptr<app::UserDefaults> defaults;
    std::unique_ptr<app::AppSettings> settings;
    app::LibraryWindowState window{nullptr};
    FakeSyncEngine sync;
    std::unique_ptr<core::LocalWrites> writes;
    std::unique_ptr<app::LibraryIndex> index;
    const int& drains = sync.drains;
};

} // namespace cadrel::test
