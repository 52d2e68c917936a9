#pragma once

#include "app/settings/UserDefaults.h"
#include "app/shell/RootServices.h"
#include "core/api/AuthService.h"
#include "tests/support/FakeGlobalHotKey.h"
#include "tests/support/FakeService.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace cadrel::test {

// A service graph of the real parts over a private data folder, the fake service on loopback and a
// hot key the test presses itself.
struct ShellFixture {
    static inline const QString userName = QStringLiteral("demo@cadrel.local");
    static inline const QString password = QStringLiteral("demo-password");

    QTemporaryDir dir;
    FakeService service;
    std::unique_ptr<app::UserDefaults> defaults;
    std::shared_ptr<std::optional<QString>> token = std::make_shared<std::optional<QString>>();
    FakeGlobalHotKey* hotKey = nullptr;
    QStringList steps;
    qint64 userId = 0;

    ShellFixture() {
        qputenv("CRAPIBaseURL", service.baseUrl().toString().toUtf8());
        defaults = std::make_unique<app::UserDefaults>(dir.filePath("config/prefs.json"));
        userId = service.addUser(userName, userName, password);
    }
    ~ShellFixture() { qunsetenv("CRAPIBaseURL"); }

    // Options for RootServices: on-disk store in the private folder unless `locations` says otherwise.
    app::RootServices::Options
    options(std::optional<QList<core::LibraryStoreConfig>> locations = std::nullopt) {
        app::RootServices::Options options;
        options.defaults = defaults.get();
        options.storeLocations = locations.value_or(
            QList<core::LibraryStoreConfig>{core::LibraryStoreConfig::onDisk(dir.filePath("Cadrel.store"))});
        options.makeHotKey = [this] {
            auto key = std::make_unique<FakeGlobalHotKey>();
            hotKey = key.get();
            return std::unique_ptr<app::GlobalHotKey>(std::move(key));
        };
        auto slot = token;
        options.makeTokenStore = [slot] { return std::make_unique<MemoryTokenStore>(slot); };
        options.onStep = [this](const QString& step) { steps << step; };
        return options;
    }

    std::unique_ptr<app::RootServices>
    makeServices(std::optional<QList<core::LibraryStoreConfig>> locations = std::nullopt) {
        return std::make_unique<app::RootServices>(options(std::move(locations)));
    }

    // Signs the fixture's user in through the real sign-in session and waits for it.
    void signIn(app::RootServices& services) {
        QCoro::waitFor(services.auth()->bootstrap());
        QCoro::waitFor(services.auth()->login(userName, password));
        ASSERT_TRUE(services.auth()->isAuthenticated());
    }
};

} // namespace cadrel::test
