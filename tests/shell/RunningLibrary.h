#pragma once

#include "app/library/LibrarySplitView.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootServices.h"
#include "core/store/LibraryStore.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/WaitUntil.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace cadrel::test {

// The application signed in over the fake service with one prompt ("Weekly"), its library window
// active and the prompt in the store.
struct RunningLibrary {
    ShellFixture fixture;
    std::unique_ptr<app::CadrelMacApp> app;
    app::MainWindow* window = nullptr;
    app::LibrarySplitView* library = nullptr;
    qint64 promptId = 0;

    RunningLibrary() {
        // The Playground's model list is asked of a closed port here, never of a host outside.
        qputenv("CADREL_OPENROUTER_BASE_URL", "http://127.0.0.1:9/api/v1");
        promptId = fixture.service.addPrompt(fixture.userId, {{"title", "Weekly"}, {"prompt", "Body"}});
        app = std::make_unique<app::CadrelMacApp>(fixture.options());
        fixture.signIn(*app->services());
        window = app->openMainWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_TRUE(
            waitUntil([&] { return (library = window->findChild<app::LibrarySplitView*>()) != nullptr; }));
        EXPECT_TRUE(waitUntil([&] { return store().prompt(promptId) != nullptr; }));
    }
    app::RootServices& services() const { return *app->services(); }
    core::LibraryStore& store() const { return *services().libraryStore(); }
};

} // namespace cadrel::test
