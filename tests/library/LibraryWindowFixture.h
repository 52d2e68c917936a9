#pragma once

#include "FakeLibraryBackend.h"
#include "LibraryFixture.h"

#include "app/common/LibraryIndex.h"
#include "app/common/PromptCopier.h"
#include "app/library/LibraryServices.h"
#include "app/library/LibraryViewRegistry.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "tests/support/WaitUntil.h"

namespace cadrel::test {

// The library window's services over the fixture's store: its own preferences file, the read
// model, a copier whose reports the stand-in backend counts, and an empty views registry.
class LibraryWindowFixture : public LibraryFixture {
protected:
    // A test ends with no stand-in call still waiting for its timer: a task left suspended when
    // the program ends is never resumed, and its frame never freed.
    void TearDown() override {
        EXPECT_TRUE(waitUntil([this] { return backend.callsInFlight == 0; }));
        LibraryFixture::TearDown();
    }

    app::LibraryServices services(app::FocusedValues* focused = nullptr) {
        return app::LibraryServices{.store = *m_store,
                                    .index = index,
                                    .sync = m_sync,
                                    .writes = m_writes,
                                    .copier = copier,
                                    .backend = backend,
                                    .settings = settings,
                                    .views = views,
                                    .focused = focused};
    }

    app::UserDefaults defaults{m_temp.filePath("defaults.json")};
    app::AppSettings settings{defaults};
    FakeLibraryBackend backend;
    app::LibraryIndex index{m_store.get()};
    app::PromptCopier copier{*m_store, [this](qint64 id) { backend.trackCopy(id); }};
    app::LibraryViewRegistry views;
};

} // namespace cadrel::test
