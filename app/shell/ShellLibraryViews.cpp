#include "app/shell/ShellLibraryViews.h"

#include "app/auth/OnboardingView.h"
#include "app/common/CloseWindowKey.h"
#include "app/common/PromptCopier.h"
#include "app/common/QuickPanelKey.h"
#include "app/library/LibraryViewRegistry.h"
#include "app/library/LibraryWindowController.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/KeyboardShortcutsHelpView.h"
#include "core/sync/SyncCoordinator.h"
#include "core/sync/SyncEngine.h"

#include <QPointer>

namespace cadrel::app {
namespace {

QWidget* commandPalette(LibraryWindowController& window, QWidget* parent) {
    QPointer<LibraryWindowController> c = &window;
    CommandPalette::Services services;
    // "Sync now": what the service changed comes in, then what waits in the outbox goes out.
    services.syncNow = [&sync = window.sync()] { sync.requestSync(); };
    // The root view replaces this window only once control is back in the event loop.
    services.signOut = [c] {
        if (c)
            c->requestSignOut();
    };
    // Choosing a prompt in the palette copies it and reports the copy; it is no use of the prompt
    // (lastUsedAt) and sets no copied marker in the list.
    services.copyPrompt = [&copier = window.services().copier](const CommandPaletteModel::Prompt& prompt) {
        copier.copy(prompt.id, CopyOptions{.recordUse = false, .reportCopy = true});
    };
    return new CommandPalette(window.queries(), services, parent);
}

} // namespace

void ShellLibraryViews::registerInto(LibraryViewRegistry& views, core::SyncCoordinator* sync,
                                     QNetworkAccessManager* network) {
    views.setSheet(LibrarySheet::commandPalette, commandPalette);
    views.setSheet(LibrarySheet::shortcutsHelp, [](LibraryWindowController& controller, QWidget* parent) {
        const QuickPanelKey* key = controller.services().quickPanelKey;
        auto* help = new KeyboardShortcutsHelpView(key ? key->text() : QuickPanelKey::defaultText(), parent);
        CloseWindowKey::install(help);
        return help;
    });
    if (!sync)
        return;
    QPointer<core::SyncCoordinator> guard = sync;
    views.setSheet(
        LibrarySheet::onboarding,
        [guard, network](LibraryWindowController& controller, QWidget* parent) -> QWidget* {
            if (!guard)
                return nullptr;
            OnboardingServices services = OnboardingServices::from(guard, network);
            services.quickPanelKey = controller.services().quickPanelKey;
            return OnboardingView::present(parent, std::move(services))->window();
        });
}

} // namespace cadrel::app
