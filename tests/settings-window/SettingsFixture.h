#pragma once

#include "app/settings/OpenRouterKeyStore.h"
#include "app/settings/SettingsServices.h"
#include "app/shell/RootServices.h"
#include "tests/shell/ShellFixture.h"

#include <memory>

namespace cadrel::test {

// The key store without a keyring: the panes' logic, with a switch to make every call fail.
class MemoryOpenRouterKeyStore : public app::OpenRouterKeyStore {
public:
    std::optional<QString> stored;
    bool failing = false;
    int saves = 0;

    std::optional<QString> load() const override { return stored; }
    QString save(const QString& key) override {
        ++saves;
        if (failing)
            return QStringLiteral("The keyring is locked.");
        stored = key;
        return {};
    }
    QString remove() override {
        if (failing)
            return QStringLiteral("The keyring is locked.");
        stored.reset();
        return {};
    }
};

// A signed-in service graph of the real parts (store on disk, fake service, fake hot key) and the
// Settings window's services taken from it, with the keyring replaced by memory.
struct SettingsFixture : ShellFixture {
    std::unique_ptr<app::RootServices> graph;
    MemoryOpenRouterKeyStore keys;

    SettingsFixture() {
        // The held key (the Playground's) reads the same memory keyring.
        app::RootServices::Options o = options();
        o.openRouterKey = core::OpenRouterKey::Backend{[this] { return keys.stored; },
                                                       [this](const QString& key) { keys.stored = key; },
                                                       [this] { keys.stored.reset(); }};
        graph = std::make_unique<app::RootServices>(std::move(o));
        signIn(*graph);
    }

    app::SettingsServices services() {
        app::SettingsServices s = graph->settingsServices();
        return {s.settings, s.defaults,          s.store,     s.sync, s.conflicts, s.auth,
                keys,       s.heldOpenRouterKey, s.autostart, s.shell};
    }
};

} // namespace cadrel::test
