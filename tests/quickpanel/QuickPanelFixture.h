#pragma once

#include "app/quickpanel/QuickPanelController.h"
#include "app/quickpanel/QuickPanelModel.h"
#include "core/store/LibraryStore.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/FakeDesktopWindows.h"

#include <QSignalSpy>

namespace cadrel::test {

// The application's service graph over a private folder with a fake desktop, and a helper that puts
// prompts straight into the store.
struct QuickPanelFixture {
    ShellFixture shell;
    FakeDesktopWindows* desktop = nullptr;
    std::unique_ptr<app::RootServices> services;

    QuickPanelFixture() {
        auto options = shell.options();
        options.makeDesktopWindows = [this] {
            auto fake = std::make_unique<FakeDesktopWindows>();
            desktop = fake.get();
            return std::unique_ptr<app::DesktopWindows>(std::move(fake));
        };
        services = std::make_unique<app::RootServices>(std::move(options));
    }

    app::QuickPanelController& controller() { return *services->quickPanel(); }
    // Shows the panel and waits for its delayed focus step, which returns it to the search: a fill
    // form opened after this stays open.
    void showSettled() {
        QSignalSpy shown(&controller(), &app::QuickPanelController::didShow);
        controller().show();
        EXPECT_TRUE(shown.count() > 0 || shown.wait(10000));
    }
    app::QuickPanelModel& model() { return controller().model(); }
    core::LibraryStore& store() { return *services->libraryStore(); }

    core::CachedPromptPtr addPrompt(qint64 id, const QString& title, const QString& text,
                                    const QStringList& tags = {}) {
        core::CachedPrompt::Attributes a;
        a.id = id;
        a.title = title;
        a.promptText = text;
        a.localModifiedAt = QDateTime::currentDateTimeUtc().addSecs(id);
        auto prompt = std::make_shared<core::CachedPrompt>(std::move(a));
        prompt->setTags(tags);
        prompt->recomputeHasVariables();
        store().insert(prompt);
        store().save();
        return prompt;
    }
};

} // namespace cadrel::test
