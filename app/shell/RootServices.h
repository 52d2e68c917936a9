#pragma once

#include "app/outputs/OutputsServices.h"
#include "app/settings/SettingsServices.h"
#include "app/shell/RootViewModel.h"
#include "core/openrouter/OpenRouterKey.h"
#include "core/store/LibraryStoreConfig.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace cadrel::core {
class APIClient;
class AuthService;
class LibraryStore;
class StoreCheckAhead;
class AIServiceRequest;
class LibraryImport;
class PromptSharing;
class LocalWrites;
class ConflictResolver;
class StoreEraseRetry;
class SyncCoordinator;
class TokenStore;
} // namespace cadrel::core

namespace cadrel::app {

struct AIServices;
class DetailSession;
class LibraryTransfer;
struct DetailPlugins;
struct DetailServices;
struct StitchesServices;

class AppSettings;
class DesktopWindows;
class DeepLinkHandler;
class GlobalHotKey;
class FocusedValues;
class KeyboardShortcuts;
struct LibraryServices;
struct MenuBarServices;
struct VersionsServices;
class LibraryBackend;
class LibraryIndex;
class LibraryViewRegistry;
class NewPromptFiling;
class PlaygroundComposition;
class PromptCopier;
class QuickPanelKey;
class PromptEntriesAhead;
class PromptEditorOpener;
class SampleOutputSource;
class QuickPanelController;
class RemoteImageLoader;
class ShellSettingsHooks;
class ServicesProvider;
class SessionEndForms;
class OutputEditingSession;
class UpdateController;
class UserDefaults;
class WebAuthCallbackInbox;
class WindowCoordinator;

// What the application takes from its environment; tests replace parts of it.
struct RootServicesOptions {
    UserDefaults* defaults = nullptr;                              // the standard preferences file when null
    std::optional<QList<core::LibraryStoreConfig>> storeLocations; // app group, own folder, memory
    std::function<std::unique_ptr<GlobalHotKey>()> makeHotKey;     // X11 key grabs when null
    std::function<std::unique_ptr<core::TokenStore>()> makeTokenStore;   // the keyring when null
    std::function<std::unique_ptr<DesktopWindows>()> makeDesktopWindows; // the X server's when null
    std::function<void(const QString& step)> onStep;                     // told as each step completes
    std::optional<core::OpenRouterKey::Backend> openRouterKey;           // the keyring when absent
    // Told that the library file is in use by another program; true tries again. When null, a
    // dialog asks the user; declining ends the process.
    std::function<bool(const QString& message)> storeBusy;
    // The store's check for damage inside, started with the program (the store checks the file
    // itself as it opens when null).
    core::StoreCheckAhead* storeCheckedAhead = nullptr;
    // The library index's entries of the prompts that check reads, described as they are read.
    std::shared_ptr<PromptEntriesAhead> entriesDescribedAhead;
};

// The application's service graph, built once in a fixed order and kept for the life of the process.
class RootServices : public QObject {
    Q_OBJECT
public:
    static inline const QString fatalStoreMessage =
        QStringLiteral("Couldn't initialize LibraryStore in any mode \u2014 schema is likely invalid.");

    using Options = RootServicesOptions;

    explicit RootServices(Options options = {}, QObject* parent = nullptr);
    ~RootServices() override;

    DeepLinkHandler* deepLinks() const { return m_deepLinks; }
    // Where the browser's answer to a Google or Apple sign-in arrives.
    WebAuthCallbackInbox* webAuthInbox() const { return m_webAuthInbox; }
    QNetworkAccessManager* network() const { return m_network; }
    // What the sample output renderers need: the image loader on the one network access manager,
    // with its disk cache (Settings clears it through images().clearCache()).
    OutputsServices outputsServices() const { return OutputsServices{*m_images}; }
    RemoteImageLoader& images() const { return *m_images; }
    UpdateController* updates() const { return m_updates; }
    WindowCoordinator* windowCoordinator() const { return m_windowCoordinator; }
    AppSettings* appSettings() const { return m_appSettings; }
    core::APIClient* api() const { return m_api; }
    core::AuthService* auth() const { return m_auth; }
    core::LibraryStore* libraryStore() const { return m_libraryStore.get(); }
    // Finishes an erase of the store that a sign-out (or another account's sign-in) could not end.
    core::StoreEraseRetry* eraseRetry() const { return m_eraseRetry.get(); }
    core::SyncCoordinator* sync() const { return m_sync; }
    // The one path of local-first writes of prompts and collections.
    core::LocalWrites& localWrites() const { return *m_localWrites; }
    // The one read model of the cached prompts.
    LibraryIndex& libraryIndex() const { return *m_libraryIndex; }
    PromptCopier& promptCopier() const { return *m_promptCopier; }
    // Opens the prompt editor as a sheet (the detail view's Edit).
    PromptEditorOpener& promptEditors() const { return *m_promptEditors; }
    // What becomes of the prompt forms when a session ends.
    SessionEndForms* sessionEndForms() const { return m_sessionEndForms; }
    LibraryBackend& libraryBackend() const { return *m_libraryBackend; }
    // What the library window shows in its detail column, section panes and sheets.
    LibraryViewRegistry& libraryViews() const { return *m_libraryViews; }

    // The subsystems' services, filled from this graph.
    LibraryServices libraryServices(FocusedValues* focused) const;
    MenuBarServices menuBarServices(std::function<void()> showAbout, std::function<void()> quit) const;
    QuickPanelController* quickPanel() const { return m_quickPanel; }
    KeyboardShortcuts* shortcuts() const { return m_shortcuts; }
    PlaygroundComposition* playground() const { return m_playground; }
    UserDefaults& defaults() const { return *m_defaults; }
    // What every prompt detail view and window works with.
    DetailServices detailServices() const;
    StitchesServices stitchesServices() const;
    VersionsServices versionsServices() const;
    AIServices aiServices() const;
    // What the Settings window works with.
    SettingsServices settingsServices() const;
    // Where later subsystems plug into the detail view (one line each).
    DetailPlugins& detailPlugins() const { return *m_detailPlugins; }
    // Where "--save-selection" requests of later starts are answered.
    ServicesProvider* servicesProvider() const { return m_servicesProvider; }

    // Why the locations before the one in use were passed over ("<file>: <why, in words>"); empty
    // when the library is in its usual file.
    QStringList storeFallbackReasons() const;
    // The technical words behind the store's notice, one line each.
    QStringList storeDetails() const;
    // How the store was opened, with the unsent changes found in another library file.
    StoreReport storeReport() const;

    // The first location that opens, or the process stops with fatalStoreMessage. A location in
    // use by another program is waited for: `busy` is told and says whether to try again; the
    // process ends when it says no.
    static std::unique_ptr<core::LibraryStore>
    openLibraryStore(const QList<core::LibraryStoreConfig>& locations,
                     const std::function<bool(const QString& message)>& busy = {},
                     core::StoreCheckAhead* checkedAhead = nullptr);
    static QString busyStoreMessage(const QString& file);

signals:
    // The preferences file could not be saved, or is saved again (UserDefaults::saveFailure()).
    void preferencesSaveFailureChanged();

private:
    void step(const QString& name);
    void registerQuickPanelHotKey(Options& options);
    static void registerDetailViews(LibraryViewRegistry& views, const DetailServices& detail);
    // The stitches section's two columns, sharing one model per library window.
    static void registerStitchViews(LibraryViewRegistry& views, const StitchesServices& stitches);
    void buildLibraryServices(core::OpenRouterKey::Backend openRouterKey);
    // The Playground's history, downloaded pictures and remembered values of the account that
    // leaves.
    void forgetAccountOutsideStore();

    std::function<void(const QString&)> m_onStep;
    UserDefaults* m_defaults;
    DeepLinkHandler* m_deepLinks = nullptr;
    WebAuthCallbackInbox* m_webAuthInbox = nullptr;
    UpdateController* m_updates = nullptr;
    WindowCoordinator* m_windowCoordinator = nullptr;
    AppSettings* m_appSettings = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    OutputEditingSession* m_outputEditing = nullptr;
    RemoteImageLoader* m_images = nullptr;
    core::APIClient* m_api = nullptr;
    core::AuthService* m_auth = nullptr;
    std::unique_ptr<core::LibraryStore> m_libraryStore;
    // Declared after the store: goes before it.
    std::unique_ptr<core::StoreEraseRetry> m_eraseRetry;
    std::optional<QString> m_strandedNotice;
    QStringList m_strandedDetails;
    bool m_fallbackSetAside = false;
    core::SyncCoordinator* m_sync = nullptr;
    core::ConflictResolver* m_conflictResolver = nullptr;
    std::unique_ptr<core::LocalWrites> m_localWrites;
    LibraryIndex* m_libraryIndex = nullptr;
    PromptCopier* m_promptCopier = nullptr;
    SampleOutputSource* m_sampleOutput = nullptr;
    PromptEditorOpener* m_promptEditors = nullptr;
    LibraryBackend* m_libraryBackend = nullptr;
    core::LibraryImport* m_libraryImport = nullptr;
    LibraryTransfer* m_libraryTransfer = nullptr;
    std::unique_ptr<LibraryViewRegistry> m_libraryViews;
    std::unique_ptr<DesktopWindows> m_desktopWindows;
    QuickPanelController* m_quickPanel = nullptr;
    KeyboardShortcuts* m_shortcuts = nullptr;
    QuickPanelKey* m_quickPanelKey = nullptr;
    PlaygroundComposition* m_playground = nullptr;
    NewPromptFiling* m_newPromptFiling = nullptr;
    DetailSession* m_detailSession = nullptr;
    core::PromptSharing* m_sharing = nullptr;
    std::unique_ptr<DetailPlugins> m_detailPlugins;
    std::unique_ptr<core::AIServiceRequest> m_aiRequest;
    ServicesProvider* m_servicesProvider = nullptr;
    std::unique_ptr<OpenRouterKeyStore> m_openRouterKey;
    std::unique_ptr<AutostartEntry> m_autostart;
    std::unique_ptr<ShellSettingsHooks> m_settingsHooks;
    SessionEndForms* m_sessionEndForms = nullptr;
};

} // namespace cadrel::app
