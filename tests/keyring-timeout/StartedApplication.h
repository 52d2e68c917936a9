#pragma once

#include "app/common/AppWindows.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/RootServices.h"
#include "app/shell/RootView.h"
#include "tests/shell/ShellFixture.h"

#include <QWidget>

#include <memory>

namespace cadrel::test {

// The application as started, reading its kept sign-in from the keyring (the session's bus).
struct StartedApplication {
    ShellFixture fixture;
    std::unique_ptr<app::CadrelMacApp> app;
    QWidget* window = nullptr;
    app::RootView* root = nullptr;

    StartedApplication() {
        app::RootServices::Options options = fixture.options();
        options.makeTokenStore = nullptr;
        app = std::make_unique<app::CadrelMacApp>(std::move(options));
        app->start();
        window = app::AppWindows::visibleMainWindow();
        if (window)
            root = window->findChild<app::RootView*>();
    }
};

} // namespace cadrel::test
