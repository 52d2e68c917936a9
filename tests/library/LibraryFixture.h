#pragma once

#include "app/common/LibraryIndex.h"
#include "app/library-model/LibraryWindowState.h"
#include "core/store/CachedPrompt.h"
#include "core/store/LibraryStore.h"
#include "core/sync/LocalWrites.h"
#include "tests/support/FakeSyncEngine.h"
#include "tests/support/TemporaryStore.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace cadrel::test {

// A library store on disk in a fresh folder, with helpers to seed cached prompts.
class LibraryFixture : public ::testing::Test {
protected:
    using Attributes = core::CachedPrompt::Attributes;

    LibraryFixture();

    // Base time of the seeded prompts: prompt n was modified n minutes after it, so higher ids are
    // newer unless a test says otherwise.
    static QDateTime baseTime();
    static QDateTime minutesAfterBase(int minutes) { return baseTime().addSecs(60 * minutes); }

    core::CachedPromptPtr addPrompt(qint64 id, const std::function<void(Attributes&)>& edit = {});
    // Titles of prompts in order, for readable expectations.
    static QStringList titles(const QList<core::CachedPromptPtr>& prompts);
    static QList<qint64> ids(const QList<core::CachedPromptPtr>& prompts);

    // A window state over the store's live queries.
    app::LibraryWindowState& state();
    std::unique_ptr<core::LibraryStore> reopen();

    TemporaryStore m_temp;
    std::unique_ptr<core::LibraryStore> m_store;
    std::unique_ptr<app::LibraryIndex> m_queries;
    std::unique_ptr<app::LibraryWindowState> m_state;
    // The write path over the store, its drain requests counted.
    FakeSyncEngine m_sync;
    core::LocalWrites m_writes{*m_store, m_sync};
};

} // namespace cadrel::test
