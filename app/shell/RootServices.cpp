#include "app/shell/RootServices.h"

#include "app/ai/AIServices.h"
#include "app/ai/AIToolsSheet.h"
#include "app/ai/CreateWithAISheet.h"
#include "app/ai/EvaluatePromptSheet.h"
#include "app/auth/WebAuthCallbackInbox.h"
#include "app/common/CloseWindowKey.h"
#include "app/common/LibraryIndex.h"
#include "app/common/NewPromptFiling.h"
#include "app/common/PromptCopier.h"
#include "app/common/QuickPanelKey.h"
#include "app/detail/DetailPlugins.h"
#include "app/detail/DetailServices.h"
#include "app/detail/DetailSession.h"
#include "app/detail/PromptDetailView.h"
#include "app/editor/EditorServices.h"
#include "app/editor/OpenRouterSampleOutput.h"
#include "app/editor/PromptEditorSheets.h"
#include "app/editor/SampleOutputSource.h"
#include "app/editor/SessionEndForms.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library-model/NewPromptSeed.h"
#include "app/library-tools/LibraryTransferController.h"
#include "app/library-tools/ShareSheet.h"
#include "app/library-tools/StatsSheet.h"
#include "app/library-tools/TemplateGallerySheet.h"
#include "app/library/LibraryServices.h"
#include "app/library/LibraryViewRegistry.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/SyncLibraryBackend.h"
#include "app/output-editing/OutputEditingSession.h"
#include "app/output-editing/SampleOutputView.h"
#include "app/outputs/RemoteImageLoader.h"
#include "app/platform/X11DesktopWindows.h"
#include "app/platform/X11GlobalHotKey.h"
#include "app/playground/PlaygroundController.h"
#include "app/playground/PlaygroundModel.h"
#include "app/quickpanel/QuickPanelController.h"
#include "app/quickpanel/VariableFillSheet.h"
#include "app/quickpanel/VariableValueStore.h"
#include "app/settings/AppSettings.h"
#include "app/settings/AutostartEntry.h"
#include "app/settings/OpenRouterKeyStore.h"
#include "app/settings/UserDefaults.h"
#include "app/settings/VerboseLog.h"
#include "app/shell/DeepLinkHandler.h"
#include "app/shell/DetailUnsavedEdits.h"
#include "app/shell/EditorLibraryViews.h"
#include "app/shell/EmptyingQuitWait.h"
#include "app/shell/KeyboardShortcuts.h"
#include "app/shell/MenuBarRootModel.h"
#include "app/shell/PlaygroundComposition.h"
#include "app/shell/PlaygroundUnsavedEdits.h"
#include "app/shell/ServicesProvider.h"
#include "app/shell/ShellLibraryViews.h"
#include "app/shell/ShellSettingsHooks.h"
#include "app/shell/SendQuitWait.h"
#include "app/shell/SignOutQuitWait.h"
#include "app/shell/UpdateController.h"
#include "app/shell/WindowCoordinator.h"
#include "app/shell/WipeQuitWait.h"
#include "app/stitches/StitchesDetailPane.h"
#include "app/stitches/StitchesListPane.h"
#include "app/stitches/StitchesModel.h"
#include "app/versions/VersionHistoryView.h"
#include "core/ai/AIServiceRequest.h"
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/api/AuthService.h"
#include "core/api/BundleInfo.h"
#include "core/api/ServiceEndpoints.h"
#include "core/api/TokenKeeper.h"
#include "core/api/TokenStore.h"
#include "core/store/LibraryStore.h"
#include "core/store/OwedWipe.h"
#include "core/store/StoreError.h"
#include "core/sync/ConflictResolver.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/StoreEraseRetry.h"
#include "core/sync/StoreOwner.h"
#include "core/sync/StrandedOps.h"
#include "core/sync/SyncCoordinator.h"
#include "core/transfer/LibraryImport.h"
#include "core/transfer/PromptSharing.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <malloc.h>

namespace cadrel::app {

void RootServices::forgetAccountOutsideStore() {
    if (m_playground)
        m_playground->controller().forgetAccount();
    m_images->forgetAll();
    VariableValueStore(*m_defaults).clearAll();
}

namespace {

// Before any window exists, so the question stands on its own.
bool askAgainWhenBusy(const QString& message) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Cadrel"), message);
    QPushButton* again = box.addButton(QStringLiteral("Try Again"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Quit"), QMessageBox::RejectRole);
    box.setDefaultButton(again);
    box.exec();
    return box.clickedButton() == again;
}

} // namespace

RootServices::RootServices(Options options, QObject* parent)
    : QObject(parent), m_onStep(std::move(options.onStep)),
      m_defaults(options.defaults ? options.defaults : &UserDefaults::standard()) {
    m_deepLinks = new DeepLinkHandler(this);
    m_webAuthInbox = new WebAuthCallbackInbox(this);
    step("deepLinks");
    m_updates = new UpdateController(UpdateController::bundledSigningKey(), this);
    step("updates");
    m_windowCoordinator = new WindowCoordinator(this);
    step("windowCoordinator");
    m_defaults->setSaveFailureListener([this] { emit preferencesSaveFailureChanged(); });
    m_appSettings = new AppSettings(*m_defaults, this);
    // Before the store opens, so a verbose log tells which file it took.
    VerboseLog::setEnabled(m_appSettings->verboseLogging());
    connect(m_appSettings, &AppSettings::verboseLoggingChanged, this,
            [settings = m_appSettings] { VerboseLog::setEnabled(settings->verboseLogging()); });
    step("appSettings");

    const QList<core::LibraryStoreConfig> locations =
        options.storeLocations.value_or(core::LibraryStore::defaultLocations(core::BundleInfo::appGroupIdentifier));
    m_libraryStore = openLibraryStore(locations, options.storeBusy, options.storeCheckedAhead);
    for (const QString& reason : m_libraryStore->openFailures())
        qWarning("Library store passed over (left untouched): %s", qUtf8Printable(reason));
    // What a sign-out could not erase in an earlier run is erased before the library is read, and
    // the copies kept beside any place a library was opened from go with the account.
    QStringList libraryFiles;
    for (const core::LibraryStoreConfig& location : locations) {
        if (!location.isInMemory())
            libraryFiles << location.storage.filePath;
    }
    // Read before the retry empties the store and ends its record: a sign-out stopped before the
    // keyring removed the kept token is finished below, before that token is read, whichever of
    // the library's places recorded it, sparing only a sign-in made since.
    const std::optional<QStringList> signInsSinceSignOut = core::OwedWipe::signInsSinceSignOut(libraryFiles);
    m_eraseRetry = std::make_unique<core::StoreEraseRetry>(*m_libraryStore, libraryFiles);
    // Before the sync engine reads the outbox, so the moved edits are sent with the others.
    const QList<core::StrandedOps::Found> stranded = core::StrandedOps::adopt(*m_libraryStore, locations);
    m_strandedNotice = core::StrandedOps::notice(stranded);
    m_strandedDetails = core::StrandedOps::details(stranded);
    m_fallbackSetAside = std::any_of(stranded.cbegin(), stranded.cend(),
                                     [](const core::StrandedOps::Found& f) { return !f.keptAs.isEmpty(); });
    if (m_strandedNotice)
        qWarning("Library store: %s", qUtf8Printable(*m_strandedNotice));
    for (const QString& detail : std::as_const(m_strandedDetails))
        qWarning("Library store: %s", qUtf8Printable(detail));
    // The library is read while the rest of the start goes on (from the program's start when the
    // store's check ahead began reading it, otherwise from here, before the service's client and
    // its keyring read); the list waits only for what is left of that read when it first shows.
    m_libraryStore->readPromptsAhead();
    step("libraryStore");

    core::APIClientConfig config;
    config.baseURL = core::resolveAPIBaseURL();
    config.userAgent = core::makeUserAgent();
    config.appVersion = core::appVersionString();
    // The service tells its clients apart by this value; it stays the designed one.
    config.clientPlatform = QStringLiteral("macos");
    step("apiConfig");
    m_network = new QNetworkAccessManager(this);
    m_images = new RemoteImageLoader(m_network, RemoteImageLoader::defaultCacheDirectory(), this);
    // The kept token is read once the window is up (the session's restore awaits it): a keyring
    // that is slow or never answers holds no window.
    m_api =
        new core::APIClient(config, m_network, options.makeTokenStore ? options.makeTokenStore() : nullptr,
                            this, core::APIClient::TokenLoading::later);
    // Beside the preferences: a sign-out the keyring has not carried out yet is finished by the
    // next start before it reads any kept sign-in.
    m_api->setOwedTokenRemovalMarker(core::TokenKeeper::owedRemovalMarkerBeside(m_defaults->filePath()));
    if (signInsSinceSignOut)
        m_api->honourSignOut(*signInsSinceSignOut);
    // A sign-out's records beside the library last as long as the keyring may hold its token.
    connect(m_api, &core::APIClient::tokenKeepingChanged, this, [this, libraryFiles] {
        if (m_api->isKeepingToken() || m_api->tokenRemovalOwed())
            return;
        for (const QString& file : libraryFiles)
            core::OwedWipe::signOutDone(file);
    });
    step("api");
    m_auth = new core::AuthService(m_api, this);
    m_sessionEndForms = new SessionEndForms(*m_auth, this);
    m_sessionEndForms->addTextSource(&DetailUnsavedEdits::collect);
    step("auth");

    m_sync = new core::SyncCoordinator(m_api, m_libraryStore.get(), this);
    // A session's end (a sign-out's emptying among it) may leave the emptying owed: the retry
    // takes it up as soon as the sign-out is through.
    connect(m_sync, &core::SyncEngine::accountEnded, m_eraseRetry.get(), &core::StoreEraseRetry::queueTry);
    // What the account keeps outside the store (the Playground's history, downloaded pictures,
    // remembered values, keyed by prompt ids another account's prompts may share) goes when it is
    // no longer this user's: at the user's sign-out, and when somebody else signs in. Asked before
    // the sync claims the store for the new user, while the store still names its owner. A session
    // the service ended keeps them for its owner, as it keeps the store.
    connect(m_auth, &core::AuthService::sessionEnding, this, [this](bool chosen) {
        if (chosen)
            forgetAccountOutsideStore();
    });
    connect(m_auth, &core::AuthService::currentUserChanged, this, [this] {
        const std::optional<core::User> user = m_auth->currentUser();
        if (user && m_libraryStore->metadata(core::StoreOwner::userIdKey) != QString::number(user->id))
            forgetAccountOutsideStore();
    });
    // The store is claimed for each user who signs in before any view can pull into it.
    m_sync->followSession(m_auth);
    // A quit lets the change already on its way end (briefly) and writes its answer, so the next
    // start finds nothing in flight and holds nothing back for it.
    connect(qApp, &QCoreApplication::aboutToQuit, m_sync,
            [sync = m_sync] { SendQuitWait::holdQuit(*sync, std::chrono::seconds(3)); });
    // A setting a gesture still held (a splitter's handle, a slider) is saved before the program
    // goes, and so is everything written on the way out.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_defaults->settle(); });
    // A sign-out nothing on disk records is finished before the program goes, a wipe of the library
    // nothing on disk records is recorded or done, and an emptying of the library under way ends
    // (the store would wait for it at its end, with no window saying why).
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        SignOutQuitWait::holdQuit(*m_api);
        WipeQuitWait::holdQuit(*m_libraryStore, *m_eraseRetry);
        EmptyingQuitWait::holdQuit(*m_libraryStore);
    });
    // A pull allocates and frees a great deal (answers, records, the pulled bodies it lets go of at
    // its end) and leaves the store file's pages it read in memory. Once the read model has taken
    // in the last pages (it reads their bodies back), those pages are let go of and the freed heap
    // is handed back to the system rather than kept for later.
    connect(m_sync, &core::SyncEngine::isPullingChanged, this, [this](bool pulling) {
        if (pulling)
            return;
        if (m_libraryIndex)
            m_libraryIndex->allRows();
        m_libraryStore->releaseReadPages();
        malloc_trim(0);
    });
    // Before the library services: the editor sends its AI requests through it.
    m_aiRequest = std::make_unique<core::AIServiceRequest>(*m_api, *m_network);
    buildLibraryServices(options.openRouterKey.value_or(core::OpenRouterKey::keyringBackend()));
    if (options.entriesDescribedAhead)
        m_libraryIndex->takeEntriesDescribedAhead(std::move(options.entriesDescribedAhead));
    m_conflictResolver = new core::ConflictResolver(*m_api, *m_localWrites, *m_sync, this);
    m_detailSession = new DetailSession(*m_libraryStore, *m_sync, *m_localWrites, *m_api, *m_conflictResolver,
                                        *m_promptCopier, *m_network, this);
    m_detailPlugins = std::make_unique<DetailPlugins>();
    m_detailPlugins->evaluateSheet = [this](const core::CachedPromptPtr& prompt,
                                            std::function<void(const QString&)> applyRewrite,
                                            QWidget* parent) {
        EvaluatePromptSheet::open(aiServices(), prompt->promptText(), std::move(applyRewrite), parent);
    };
    m_detailPlugins->aiToolsSheet = [this](const core::CachedPromptPtr& prompt, QWidget* parent) {
        AIToolsSheet::open(aiServices(), prompt, parent,
                           [coordinator = QPointer<WindowCoordinator>(m_windowCoordinator)](qint64 id) {
                               if (coordinator)
                                   coordinator->openPromptDetail(id);
                           });
    };
    // A prompt drafted with AI is shown in the window as every new prompt is, if the window is still
    // open.
    m_libraryViews->setSheet(
        LibrarySheet::createWithAI, [this](LibraryWindowController& window, QWidget* parent) -> QWidget* {
            return new CreateWithAISheet(
                aiServices(), &window, [&window](qint64 id) { window.state().promptMade(id); }, parent);
        });
    m_detailPlugins->variableFillSheet = [this](const core::CachedPromptPtr& prompt, QWidget* parent) {
        VariableFillSheet::open(parent, *prompt, {*m_promptCopier, *m_defaults, *m_appSettings});
    };
    m_sharing = new core::PromptSharing(*m_api, *m_localWrites, this);
    m_detailPlugins->shareSheet = [this](const core::CachedPromptPtr& prompt, QWidget* parent) {
        ShareSheet::open(parent, prompt->id(),
                         {*m_sharing, *m_libraryStore, core::resolveDashboardURL(),
                          m_appSettings->sharingDefaultPublic(), m_appSettings->sharingCopyOnGenerate()});
    };
    // A prompt's own window edits in the editor's sheet (the library edits in its column).
    m_detailPlugins->editForm = [this](const core::CachedPromptPtr& prompt, QWidget* parent) {
        m_promptEditors->editPrompt(prompt->id(), parent);
    };
    m_detailPlugins->versionsTab = [this](const core::CachedPromptPtr& prompt, QWidget* parent) -> QWidget* {
        return new VersionHistoryView(versionsServices(), prompt->id(), parent);
    };
    m_outputEditing = new OutputEditingSession(*m_api, *m_localWrites, *m_network, this);
    m_detailPlugins->sampleOutputTab = [this](const core::CachedPromptPtr& prompt,
                                              QWidget* parent) -> QWidget* {
        return new SampleOutputView({outputsServices(), *m_libraryIndex, *m_outputEditing}, prompt, parent);
    };
    registerDetailViews(*m_libraryViews, detailServices());
    registerStitchViews(*m_libraryViews, stitchesServices());
    step("sync");
    m_desktopWindows = options.makeDesktopWindows ? options.makeDesktopWindows()
                                                  : std::unique_ptr<DesktopWindows>(new X11DesktopWindows);
    m_quickPanel = new QuickPanelController(
        QuickPanelServices{*m_libraryStore, *m_auth, *m_sync, *m_libraryIndex, *m_promptCopier, *m_defaults,
                           *m_appSettings, *m_windowCoordinator, *m_desktopWindows},
        this);
    step("quickPanel");
    // Nothing of the account stays on screen once its session ended, however it ended.
    connect(m_auth, &core::AuthService::isAuthenticatedChanged, this, [this] {
        if (!m_auth->isAuthenticated() && m_playground)
            m_playground->controller().closeForSignedOut();
    });
    registerQuickPanelHotKey(options);
    m_openRouterKey = std::make_unique<OpenRouterKeyStore>();
    m_autostart = std::make_unique<AutostartEntry>();
    m_settingsHooks = std::make_unique<ShellSettingsHooks>(*m_shortcuts, *m_images, *m_libraryStore,
                                                           m_playground->controller().model());
    step("hotKey");

    m_servicesProvider = new ServicesProvider(this);
    m_servicesProvider->setServices({m_api, m_localWrites.get(), m_auth});
    step("servicesProvider");
    // Like the desktop's own service registration, the provider goes live on the next turn of the
    // event loop, after construction has returned.
    QTimer::singleShot(0, this, [this] { step("servicesRegistered"); });
}

namespace {
constexpr char kDetailTabProperty[] = "cadrelDetailTab";
} // namespace

// The library's detail column shows the selected prompt's detail view; Edit opens the window's
// editor (the edit mode of the column), Ctrl+Shift+O the prompt's own window.
void RootServices::registerDetailViews(LibraryViewRegistry& views, const DetailServices& detail) {
    views.setDetail(LibraryViewRegistry::DetailMode::view,
                    [detail](const LibraryViewRegistry::DetailRequest& request, QWidget* parent) -> QWidget* {
                        if (!request.prompt)
                            return nullptr;
                        QPointer<LibraryWindowController> window = &request.window;
                        const core::CachedPromptPtr prompt = request.prompt;
                        auto* view = new PromptDetailView(
                            detail, prompt,
                            [window, id = prompt->id()] {
                                if (window)
                                    window->state().setEditingPromptID(id);
                            },
                            parent);
                        view->setOpenInNewWindow([window, prompt] {
                            if (window)
                                window->openInNewWindow(prompt);
                        });
                        // The column builds a view per prompt; the tab carries over to the next one.
                        const QVariant tab = request.window.property(kDetailTabProperty);
                        if (tab.isValid())
                            view->setTab(DetailTab(tab.toInt()));
                        QObject::connect(view, &PromptDetailView::tabChanged, &request.window,
                                         [window](DetailTab shown) {
                                             if (window)
                                                 window->setProperty(kDetailTabProperty, int(shown));
                                         });
                        return view;
                    });
}

void RootServices::registerStitchViews(LibraryViewRegistry& views, const StitchesServices& stitches) {
    views.setSectionPane(LibrarySection::stitches,
                         [stitches](LibraryWindowController& window, QWidget* parent) {
                             return new StitchesListPane(stitches, StitchesModel::attachedTo(window), parent);
                         });
    views.setSectionDetail(
        LibrarySection::stitches, [stitches](LibraryWindowController& window, QWidget* parent) {
            return new StitchesDetailPane(stitches, StitchesModel::attachedTo(window), parent);
        });
}

StitchesServices RootServices::stitchesServices() const {
    return {*m_api, *m_libraryIndex, *m_promptCopier};
}

AIServices RootServices::aiServices() const {
    return {*m_aiRequest, *m_api, *m_localWrites, m_newPromptFiling};
}

VersionsServices RootServices::versionsServices() const {
    return {*m_api, *m_libraryStore, *QGuiApplication::clipboard(), *m_localWrites};
}

DetailServices RootServices::detailServices() const {
    return {*m_libraryStore, *m_sync, *m_appSettings, *m_detailSession, *m_detailPlugins, m_auth};
}

RootServices::~RootServices() {
    m_defaults->setSaveFailureListener({});
    // Requests still in flight end now, while everything their tasks touch still exists: a task
    // left waiting for a reply that never comes would never finish (nor free what it holds).
    m_api->shutDown();
    for (QNetworkReply* reply : m_network->findChildren<QNetworkReply*>())
        reply->abort();
    delete m_servicesProvider;
    delete m_detailSession;
    delete m_sharing;
    // Everything that holds the store goes before it.
    delete m_shortcuts;
    delete m_quickPanel;
    // The editor's generation uses the Playground's client and key.
    delete m_promptEditors;
    delete m_sampleOutput;
    delete m_playground;
    delete m_libraryBackend;
    delete m_libraryTransfer;
    delete m_libraryImport;
    delete m_promptCopier;
    delete m_libraryIndex;
    delete m_newPromptFiling;
    m_localWrites.reset();
    delete m_sync;
}

void RootServices::buildLibraryServices(core::OpenRouterKey::Backend openRouterKey) {
    m_localWrites = std::make_unique<core::LocalWrites>(*m_libraryStore, *m_sync);
    m_libraryIndex = new LibraryIndex(m_libraryStore.get(), this);
    m_newPromptFiling = new NewPromptFiling(*m_appSettings, *m_localWrites, this);
    QPointer<core::APIClient> api = m_api;
    m_promptCopier = new PromptCopier(
        *m_libraryStore,
        [api](qint64 promptId) {
            if (api)
                api->trackCopy(promptId);
        },
        this);
    m_libraryBackend = new SyncLibraryBackend(*m_sync, *m_auth, this);
    m_libraryImport = new core::LibraryImport(*m_localWrites, *m_sync, this);
    m_libraryTransfer = new LibraryTransferController(*m_libraryStore, *m_libraryImport, this);
    m_libraryViews = std::make_unique<LibraryViewRegistry>();
    ShellLibraryViews::registerInto(*m_libraryViews, m_sync, m_network);
    m_libraryViews->setSheet(LibrarySheet::stats,
                             [this](LibraryWindowController&, QWidget* parent) -> QWidget* {
                                 auto* stats = new StatsSheet(*m_libraryIndex, *m_libraryStore, parent);
                                 CloseWindowKey::install(stats);
                                 return stats;
                             });
    // A chosen template starts the window's new-prompt form filled from it, in the detail column
    // as New Prompt's.
    const auto templates = [this](LibraryWindowController& window, QWidget* parent) -> QWidget* {
        QPointer<LibraryWindowState> state = &window.state();
        return new TemplateGallerySheet(
            *m_api,
            [state](const core::Template& chosen) {
                if (state)
                    state->startNewPrompt(NewPromptSeed::fromTemplate(chosen));
            },
            parent);
    };
    m_libraryViews->setSheet(LibrarySheet::templates, templates);
    m_libraryViews->setSheet(LibrarySheet::templatesForCreate, templates);
    m_playground = new PlaygroundComposition(*m_network, *m_api, *m_localWrites, std::move(openRouterKey),
                                             outputsServices(), *m_appSettings, *m_newPromptFiling, this);
    m_playground->registerInto(*m_libraryViews);

    // The editor's sample output shares the Playground's client, model catalog and key.
    m_sampleOutput = new OpenRouterSampleOutput(m_playground->openRouter(), m_playground->catalog(),
                                                m_playground->key(), this);
    const EditorServices editor{*m_libraryStore, *m_api,          *m_aiRequest,     *m_localWrites,
                                *m_appSettings,  *m_sampleOutput, m_newPromptFiling};
    m_promptEditors = new PromptEditorSheets(editor, this);
    EditorLibraryViews::registerInto(*m_libraryViews, editor, m_playground->controller().model());
    // What the Playground holds that it did not open with goes like the forms' text at a session's
    // end: offered to copy.
    m_sessionEndForms->addTextSource([playground = m_playground] {
        return PlaygroundUnsavedEdits::collect(playground->controller().model());
    });
}

LibraryServices RootServices::libraryServices(FocusedValues* focused) const {
    return LibraryServices{.store = *m_libraryStore,
                           .index = *m_libraryIndex,
                           .sync = *m_sync,
                           .writes = *m_localWrites,
                           .copier = *m_promptCopier,
                           .backend = *m_libraryBackend,
                           .settings = *m_appSettings,
                           .views = *m_libraryViews,
                           .auth = m_auth,
                           .focused = focused,
                           .transfer = m_libraryTransfer,
                           .windows = m_windowCoordinator,
                           .filing = m_newPromptFiling,
                           .quickPanelKey = m_quickPanelKey};
}

MenuBarServices RootServices::menuBarServices(std::function<void()> showAbout,
                                              std::function<void()> quit) const {
    return MenuBarServices{*m_auth,         *m_sync,       *m_libraryIndex,
                           *m_promptCopier, *m_quickPanel, *m_windowCoordinator,
                           *m_appSettings,  *m_shortcuts,  std::move(showAbout),
                           std::move(quit)};
}

std::unique_ptr<core::LibraryStore>
RootServices::openLibraryStore(const QList<core::LibraryStoreConfig>& locations,
                               const std::function<bool(const QString& message)>& busy,
                               core::StoreCheckAhead* checkedAhead) {
    for (;;) {
        try {
            auto store = core::LibraryStore::openFirstAvailable(locations, checkedAhead);
            if (!store)
                qFatal("%s", qUtf8Printable(fatalStoreMessage));
            return store;
        } catch (const core::StoreBusyError& error) {
            const QString message = busyStoreMessage(error.filePath());
            qWarning("%s (%s)", qUtf8Printable(message), qUtf8Printable(error.message()));
            if (!(busy ? busy(message) : askAgainWhenBusy(message))) {
                std::fprintf(stderr, "Cadrel: %s\n", qUtf8Printable(message));
                std::exit(EXIT_FAILURE);
            }
        }
    }
}

QString RootServices::busyStoreMessage(const QString& file) {
    return QStringLiteral("Cadrel's library file %1 is in use by another program, which kept it locked. "
                          "Close that program, then try again.")
        .arg(file);
}

StoreReport RootServices::storeReport() const {
    return {storeFallbackReasons(),
            m_libraryStore->isInMemory(),
            m_libraryStore->isInMemory() ? QString() : m_libraryStore->config().storage.filePath,
            m_strandedNotice,
            m_fallbackSetAside,
            storeDetails()};
}

SettingsServices RootServices::settingsServices() const {
    return {*m_appSettings,      *m_defaults,      *m_libraryStore,   *m_sync,
            *m_conflictResolver, *m_auth,          *m_openRouterKey,  m_playground->key(),
            *m_autostart,        *m_settingsHooks, m_eraseRetry.get()};
}

QStringList RootServices::storeFallbackReasons() const {
    return m_libraryStore->openFailures();
}

QStringList RootServices::storeDetails() const {
    return storeFallbackReasons() + m_strandedDetails;
}

// The default chord is stored only when none is: a chord the user recorded is kept at every start.
void RootServices::registerQuickPanelHotKey(Options& options) {
    auto makeHotKey = options.makeHotKey ? std::move(options.makeHotKey)
                                         : [] { return std::unique_ptr<GlobalHotKey>(new X11GlobalHotKey); };
    m_shortcuts = new KeyboardShortcuts(*m_defaults, std::move(makeHotKey), this);
    if (!m_shortcuts->shortcut(KeyboardShortcuts::quickPanel))
        m_shortcuts->setShortcut(KeyboardShortcuts::quickPanel, GlobalHotKey::defaultShortcut());
    QPointer<QuickPanelController> panel(m_quickPanel);
    m_shortcuts->onKeyDown(KeyboardShortcuts::quickPanel, [panel] {
        if (panel)
            panel->toggle();
    });
    // The views that name the key name the chord stored, as the tray's row does: the one recorded
    // last (a chord the desktop refused is not kept).
    m_quickPanelKey = new QuickPanelKey(this);
    const auto followKey = [shortcuts = m_shortcuts, key = m_quickPanelKey] {
        key->setText(shortcuts->displayText(KeyboardShortcuts::quickPanel).value_or(QuickPanelKey::defaultText()));
    };
    connect(m_shortcuts, &KeyboardShortcuts::registrationChanged, m_quickPanelKey,
            [followKey](const QString& name) {
                if (name == KeyboardShortcuts::quickPanel)
                    followKey();
            });
    followKey();
}

void RootServices::step(const QString& name) {
    if (m_onStep)
        m_onStep(name);
}

} // namespace cadrel::app
