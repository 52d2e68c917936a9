/*
 * Builds the service graph through ShellFixture and checks what hangs on it: the order of
 * construction, the default shortcut, the choice of store location, and the tabs and sheets the
 * graph supplies to the detail view and the library window. The fixture holds the fakes and the
 * stored state and is declared before the graph, so a test can take one graph down and build
 * another over the same state. The sheet tests call the graph's factories directly with a bare
 * QWidget as parent. Results that arrive through the event loop are awaited with waitUntil before
 * they are read.
 */
#include "app/shell/RootServices.h"
#include "app/ai/AIToolsSheet.h"
#include "app/ai/CreateWithAISheet.h"
#include "app/ai/EvaluatePromptSheet.h"
#include "app/common/FocusedValues.h"
#include "app/detail/DetailPlugins.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/LibraryViewRegistry.h"
#include "app/library/LibraryWindowController.h"
#include "app/output-editing/SampleOutputView.h"
#include "app/outputs/LinksOutputView.h"
#include "app/outputs/OutputView.h"
#include "app/quickpanel/QuickPanelController.h"
#include "app/settings/UserDefaults.h"
#include "app/shell/KeyboardShortcuts.h"
#include "app/shell/ServicesProvider.h"
#include "core/api/APIClient.h"
#include "core/api/AuthService.h"
#include "core/api/BundleInfo.h"
#include "core/store/LibraryStore.h"
#include "tests/shell/ShellFixture.h"
#include <QLabel>

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace cadrel::app;
using cadrel::core::LibraryStore;
using cadrel::core::LibraryStoreConfig;
using cadrel::test::ShellFixture;
using cadrel::test::waitUntil;

TEST(RootServices, BuildsTheGraphInOrder) {
    ShellFixture f;
    auto services = f.makeServices();
    // The whole list is compared before this test turns the event loop, so a step added, dropped
    // or moved fails here, and so does a "servicesRegistered" reported too early.
    EXPECT_EQ(f.steps,
              QStringList({"deepLinks", "updates", "windowCoordinator", "appSettings", "libraryStore",
                           "apiConfig", "api", "auth", "sync", "quickPanel", "hotKey", "servicesProvider"}));
    // The provider goes live on the next turn of the event loop.
    ASSERT_TRUE(waitUntil([&] { return f.steps.last() == "servicesRegistered"; }));

    // Building the graph does not settle the session: even after the loop has turned, auth is
    // still loading, which is neither signed in nor a finished signed-out state.
    EXPECT_TRUE(services->auth()->isLoading());
    EXPECT_FALSE(services->auth()->isAuthenticated());
    EXPECT_FALSE(services->updates() == nullptr);
    EXPECT_TRUE(services->servicesProvider()->hasServices());
}

TEST(RootServices, StoresTheDefaultHotKeyOnlyWhenNoneIsStoredAndTogglesThePanel) {
    ShellFixture f;
    {
        // This graph is gone at the end of the block, before the second is built; the defaults
        // belong to the fixture and carry over.
        auto services = f.makeServices();
        EXPECT_EQ(f.defaults->string("KeyboardShortcuts_quickPanel"), QString("Ctrl+Shift+Space"));
        ASSERT_NE(f.hotKey, nullptr);
        EXPECT_EQ(f.hotKey->shortcut(), QKeySequence("Ctrl+Shift+Space"));
        QuickPanelController* panel = services->quickPanel();
        f.hotKey->press();
        EXPECT_TRUE(panel->isVisible());
        // The second press must hide the panel: the first alone would also pass if the key merely
        // showed it.
        f.hotKey->press();
        EXPECT_FALSE(panel->isVisible());
    }
    // Were the default written on every start, both checks below would find Ctrl+Shift+Space
    // again.
    f.defaults->setString("KeyboardShortcuts_quickPanel", "Ctrl+Alt+J");
    auto again = f.makeServices();
    EXPECT_EQ(f.defaults->string("KeyboardShortcuts_quickPanel"), QString("Ctrl+Alt+J"));
    EXPECT_EQ(f.hotKey->shortcut(), QKeySequence("Ctrl+Alt+J"));
}

// The real locations under a private XDG data folder: the shared group location first, then the
// application's own folder, then memory, with the reasons for every location passed over.
TEST(RootServices, StoreFallbackChain) {
    ShellFixture f;
    const QString data = f.dir.filePath("data");
    // The locations are worked out from this variable, so it has to be set before locations() is
    // called. It holds for the whole process, hence the unset at the end.
    qputenv("XDG_DATA_HOME", data.toUtf8());
    const QString group = data + "/cadrel/group/Library/Cadrel.store";
    const QString own = data + "/cadrel/Cadrel/Cadrel.store";
    auto locations = [] { return LibraryStore::defaultLocations(cadrel::core::BundleInfo::appGroupIdentifier); };

    {
        auto services = f.makeServices(locations());
        EXPECT_EQ(services->libraryStore()->config().storage.filePath, group);
        EXPECT_TRUE(services->storeFallbackReasons().isEmpty());
    }
    // A store file that is no database at the group location.
    QFile::remove(group);
    QFile bad(group);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The file exists and has a size but its bytes are no database, so opening fails on the
    // content and not on a missing file.
    bad.write(QByteArray(4096, 'x'));
    bad.close();
    {
        auto services = f.makeServices(locations());
        EXPECT_EQ(services->libraryStore()->config().storage.filePath, own);
        EXPECT_FALSE(services->libraryStore()->isInMemory());
        const QStringList reasons = services->storeFallbackReasons();
        // One location was passed over, so there is one reason, and it begins with the path it
        // speaks of.
        ASSERT_EQ(reasons.size(), 1);
        EXPECT_TRUE(reasons[0].startsWith(group + ": "));
    }
    // Neither location can hold a database: the library lives in memory, and says why.
    QFile::remove(own);
    // A directory under the store's name cannot be opened as a file. The store left by the block
    // above is removed first, since mkpath fails where a file has that name; the bad group file is
    // still in place.
    ASSERT_TRUE(QDir().mkpath(own));
    {
        auto services = f.makeServices(locations());
        EXPECT_TRUE(services->libraryStore()->isInMemory());
        const QStringList reasons = services->storeFallbackReasons();
        // Reasons keep the order in which the locations were tried: group first, own second.
        ASSERT_EQ(reasons.size(), 2);
        EXPECT_TRUE(reasons[0].contains(group));
        EXPECT_TRUE(reasons[1].contains(own));
    }
    qunsetenv("XDG_DATA_HOME");
}

TEST(RootServicesDeathTest, StopsWhenNoStoreOpens) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An empty list leaves nothing to try, not even memory, so the process has to end with this
    // message.
    EXPECT_DEATH(RootServices::openLibraryStore({}), "Couldn't initialize LibraryStore in any mode");
}

// The detail view's output tab draws the prompt's sample output through the renderers.
TEST(RootServices, DetailOutputTabShowsTheSampleOutput) {
    ShellFixture f;
    auto services = f.makeServices();
    cadrel::core::CachedPrompt::Attributes a;
    a.id = 41;
    a.title = QStringLiteral("With links");
    a.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
    a.outputTypeRaw = QStringLiteral("links");
    // A JSON array of one string; the raw type "links" above is what should lead to
    // LinksOutputView, checked at the end by the renderer's type.
    a.outputJSON = QStringLiteral("[\"a.test\"]");
    auto prompt = std::make_shared<cadrel::core::CachedPrompt>(a);
    services->libraryStore()->insert(prompt);
    services->libraryStore()->save();
    ASSERT_TRUE(services->detailPlugins().sampleOutputTab);
    QWidget parent;
    QWidget* tab = services->detailPlugins().sampleOutputTab(prompt, &parent);
    auto* pane = qobject_cast<SampleOutputView*>(tab);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->outputView()->hasContent());
    EXPECT_NE(qobject_cast<LinksOutputView*>(pane->outputView()->renderer()), nullptr);
}

// "Evaluate this prompt" in the detail view opens the evaluation sheet over it; signed out, the
// sheet asks for a sign-in and sends nothing.
TEST(RootServices, DetailEvaluateOpensTheEvaluationSheet) {
    ShellFixture f;
    auto services = f.makeServices();
    // Clearing the client's token makes the signed-out state certain before the sheet is opened.
    services->api()->setToken(std::nullopt);
    cadrel::core::CachedPrompt::Attributes a;
    a.id = 42;
    a.title = QStringLiteral("Graded");
    a.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
    auto prompt = std::make_shared<cadrel::core::CachedPrompt>(a);
    ASSERT_TRUE(services->detailPlugins().evaluateSheet);
    QWidget parent;
    services->detailPlugins().evaluateSheet(
        prompt, [](const QString&) {}, &parent);
    // The sheet is looked up as a child of the widget passed in, which also proves that it was
    // opened over that widget.
    auto* sheet = parent.findChild<EvaluatePromptSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->statusLabel()->text(), Evaluation::signInText());
    sheet->close();
}

// "Generate prompt variants" in the detail view opens the AI tools sheet on its Suggest tab.
TEST(RootServices, DetailAIToolsOpensTheToolsSheet) {
    ShellFixture f;
    auto services = f.makeServices();
    cadrel::core::CachedPrompt::Attributes a;
    a.id = 42;
    a.title = QStringLiteral("Tools");
    // The prompt is handed over directly and is not put into the store by this test, so the sheet
    // has to open from the object alone.
    auto prompt = std::make_shared<cadrel::core::CachedPrompt>(a);
    ASSERT_TRUE(services->detailPlugins().aiToolsSheet);
    QWidget parent;
    services->detailPlugins().aiToolsSheet(prompt, &parent);
    auto* sheet = parent.findChild<AIToolsSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->tab(), AIToolsSheet::Tab::suggest);
    sheet->close();
}

// The library window's Create with AI drafts a prompt, caches it and makes it the selected one.
TEST(RootServices, LibraryCreateWithAISelectsTheCreatedPrompt) {
    ShellFixture f;
    auto services = f.makeServices();
    f.signIn(*services);
    FocusedValues focused(false);
    LibraryWindowController window(services->libraryServices(&focused));
    const LibraryViewRegistry::SheetFactory factory =
        services->libraryViews().sheet(LibrarySheet::createWithAI);
    ASSERT_TRUE(factory);
    QWidget parent;
    auto* sheet = qobject_cast<CreateWithAISheet*>(factory(window, &parent));
    ASSERT_NE(sheet, nullptr);
    sheet->goalField()->setPlainText(QStringLiteral("Summarise meeting notes"));
    sheet->generate();
    // The result does not come back from generate(); a selected ID in the window's state is the
    // sign that the draft was created and chosen.
    ASSERT_TRUE(waitUntil([&] { return window.state().selectedPromptID().has_value(); }));
    const auto cached = services->libraryStore()->prompt(*window.state().selectedPromptID());
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->title(), QStringLiteral("Summarise meeting notes"));
    // An empty queue shows that caching the created prompt did not record it as a local change
    // still to be sent.
    EXPECT_TRUE(services->libraryStore()->pendingWriteOps().isEmpty());
}
