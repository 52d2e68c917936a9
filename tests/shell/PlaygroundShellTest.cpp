#include "app/common/AppNotifications.h"
#include "app/common/FocusedValues.h"
#include "app/common/ToastOverlay.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryWindowController.h"
#include "app/playground/PlaygroundController.h"
#include "app/playground/PlaygroundEditorPane.h"
#include "app/playground/PlaygroundModel.h"
#include "app/playground/PlaygroundResponsePane.h"
#include "app/playground/PlaygroundResponseTextView.h"
#include "app/settings/AppSettings.h"
#include "app/shell/PlaygroundComposition.h"
#include "app/shell/RootView.h"
#include "app/sidebar/SidebarRow.h"
#include "app/sidebar/SidebarView.h"
#include "core/store/LibraryStore.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/FakeOpenRouter.h"
#include "tests/support/WaitUntil.h"
#include "theme/LongTextEdit.h"

#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace cadrel;
using namespace cadrel::app;
using cadrel::test::waitUntil;
using namespace std::chrono_literals;

namespace {

// The signed-in library, shown in the smallest window; null when it does not show.
LibrarySplitView* libraryInSmallestWindow(RootView& view) {
    view.resize(1024, 700);
    view.show();
    if (!waitUntil([&] { return view.model()->content() == RootViewModel::Content::library; }))
        return nullptr;
    return qobject_cast<LibrarySplitView*>(view.content());
}

} // namespace

// The Playground in the whole application: a load request made while the prompts are shown waits
// until the Playground section appears, then a run streams into its response pane.
TEST(PlaygroundShell, ALoadRequestFromAnotherSectionLoadsThePromptAndItRuns) {
    test::ShellFixture f;
    test::FakeOpenRouter openRouter;
    qputenv("CADREL_OPENROUTER_BASE_URL", openRouter.root().toString().toUtf8());
    const qint64 promptId =
        f.service.addPrompt(f.userId, QJsonObject{{"title", "Greeter"}, {"prompt", "Say hello to {{name}}"}});
    QString storedKey = QStringLiteral("sk-or-v1-test");
    RootServices::Options options = f.options();
    options.openRouterKey = core::OpenRouterKey::Backend{[&storedKey] { return std::optional(storedKey); },
                                                         [&storedKey](const QString& k) { storedKey = k; },
                                                         [&storedKey] { storedKey.clear(); }};
    auto services = std::make_unique<RootServices>(std::move(options));
    f.signIn(*services);
    FocusedValues focused(false);
    RootView view(services.get(), &focused);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model()->content() == RootViewModel::Content::library; }));
    auto* library = qobject_cast<LibrarySplitView*>(view.content());
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(waitUntil([&] { return services->libraryStore()->prompt(promptId) != nullptr; }));

    // A prompt loaded while the pane is hidden (or not made yet) is what it shows.
    AppNotifications::postLoadPromptIntoPlayground(promptId);
    AppNotifications::post(AppNotification::openPlaygroundPane);
    PlaygroundEditorPane* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        editor = library->findChild<PlaygroundEditorPane*>();
        return editor && editor->isVisible();
    }));
    EXPECT_EQ(editor->userEditor()->text(), "Say hello to {{name}}");

    openRouter.queueChat(200,
                         {test::FakeOpenRouter::deltaEvent("Hello, "),
                          test::FakeOpenRouter::deltaEvent("Ada"), "data: [DONE]\n"},
                         20ms);
    editor->runButton()->click();
    PlaygroundResponsePane* response = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        response = library->findChild<PlaygroundResponsePane*>();
        return response && response->textView()->text() == "Hello, Ada";
    }));
    ASSERT_TRUE(waitUntil([&] { return editor->runButton()->accessibleName() == "Run"; }));
    const QJsonObject body = openRouter.requests().last().json().toObject();
    EXPECT_EQ(body.value("model").toString(), "openai/gpt-4o-mini");
    qunsetenv("CADREL_OPENROUTER_BASE_URL");
}

// The default temperature of the preferences is where the Playground starts, and a new default
// applies to it at once.
TEST(PlaygroundShell, TemperatureStartsAtAndFollowsTheDefault) {
    test::ShellFixture f;
    auto services = std::make_unique<RootServices>(f.options());
    PlaygroundModel& model = services->playground()->controller().model();
    EXPECT_DOUBLE_EQ(model.temperature(), AppSettings::defaultAiTemperature);
    services->appSettings()->setAiDefaultTemperature(1.25);
    EXPECT_DOUBLE_EQ(model.temperature(), 1.25);

    services.reset();
    services = std::make_unique<RootServices>(f.options());
    EXPECT_DOUBLE_EQ(services->playground()->controller().model().temperature(), 1.25);
}

// An import's report waits for its close button. Shown while the prompts are listed, it moves clear
// of the Playground's Run button once the Playground opens under it: a click on Run reaches Run.
TEST(PlaygroundShell, AnImportReportWaitingToBeClosedLeavesRunInReach) {
    test::ShellFixture f;
    QString storedKey = QStringLiteral("sk-or-v1-test");
    RootServices::Options options = f.options();
    options.openRouterKey = core::OpenRouterKey::Backend{[&storedKey] { return std::optional(storedKey); },
                                                         [&storedKey](const QString& k) { storedKey = k; },
                                                         [&storedKey] { storedKey.clear(); }};
    auto services = std::make_unique<RootServices>(std::move(options));
    f.signIn(*services);
    FocusedValues focused(false);
    RootView view(services.get(), &focused);
    LibrarySplitView* library = libraryInSmallestWindow(view);
    ASSERT_NE(library, nullptr);

    library->controller().state().setImportToast(
        QStringLiteral("Imported 2 prompts. 1 file could not be read: notes.json is not a library export."),
        true);
    ToastOverlay* toast = library->toast();
    ASSERT_TRUE(waitUntil([&] { return toast->isShowing() && toast->dismissButton()->isVisible(); }));

    AppNotifications::post(AppNotification::openPlaygroundPane);
    PlaygroundEditorPane* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        editor = library->findChild<PlaygroundEditorPane*>();
        return editor && editor->isVisible();
    }));
    QPushButton* run = editor->runButton();
    const auto runArea = [&] { return QRect(run->mapTo(library, QPoint(0, 0)), run->size()); };
    const bool clear = waitUntil([&] {
        return run->isVisible() && library->rect().contains(toast->geometry()) &&
               !toast->geometry().intersects(runArea()) && library->childAt(runArea().center()) == run;
    });
    QWidget* atRun = library->childAt(runArea().center());
    ASSERT_TRUE(clear) << "the report covers Run: report " << toast->geometry().x() << ","
                       << toast->geometry().y() << " " << toast->width() << "x" << toast->height() << ", Run "
                       << runArea().x() << "," << runArea().y() << " " << run->width() << "x" << run->height()
                       << ", under Run's middle " << (atRun ? atRun->metaObject()->className() : "nothing");
    EXPECT_TRUE(toast->isShowing());
    EXPECT_LT(toast->geometry().bottom(), runArea().top()) << "the report rests above Run";

    toast->dismissButton()->click();
    EXPECT_FALSE(library->controller().state().importToast().has_value());
}

// The Playground's request column opens at its ideal 380 px, in the smallest window as in a large
// one; a drag takes it no wider than 480 px nor narrower than 320, and a wider window leaves it as
// it is: the response column takes the rest. Shown again after the prompts, it opens at 380 again.
TEST(PlaygroundShell, TheRequestColumnOpensAt380AndStaysWithin320To480) {
    test::ShellFixture f;
    auto services = std::make_unique<RootServices>(f.options());
    f.signIn(*services);
    FocusedValues focused(false);
    RootView view(services.get(), &focused);
    LibrarySplitView* library = libraryInSmallestWindow(view);
    ASSERT_NE(library, nullptr);
    QSplitter* splitter = library->splitter();
    LibraryWindowState& state = library->controller().state();
    const auto request = [&] { return splitter->sizes().at(1); };
    // Drags the handle between the request and the response column by `by` pixels.
    const auto drag = [&](int by) {
        QWidget* handle = splitter->handle(2);
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 100));
        QTest::mouseMove(handle, QPoint(2 + by, 100));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(2, 100));
        QCoreApplication::processEvents();
    };
    for (const QSize size : {QSize(1024, 700), QSize(1440, 900)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        library->sidebar()->scopeRow(LibraryScope::all)->click();
        ASSERT_TRUE(waitUntil([&] { return state.section() == LibrarySection::prompts; }));
        view.resize(size);
        ASSERT_TRUE(waitUntil([&] { return library->width() == view.width(); }));
        library->sidebar()->playgroundRow()->click();
        PlaygroundEditorPane* editor = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            editor = library->findChild<PlaygroundEditorPane*>();
            return editor && editor->isVisible();
        }));
        EXPECT_TRUE(waitUntil([&] { return request() == 380 && editor->width() == 380; }))
            << request() << " px, the pane " << editor->width();

        drag(300);
        EXPECT_EQ(request(), 480);
        // Dragged past its minimum, it stops there: the sidebar keeps its width, here and in the
        // prompts, and so does what the window keeps of the columns.
        const int sidebar = splitter->sizes().at(0);
        const std::optional<QByteArray> kept =
            services->appSettings()->layoutState(SettingsKeys::librarySplitterState);
        drag(-400);
        EXPECT_EQ(request(), 320);
        EXPECT_EQ(splitter->sizes().at(0), sidebar);
        EXPECT_EQ(library->sidebar()->width(), sidebar);
        library->sidebar()->scopeRow(LibraryScope::all)->click();
        ASSERT_TRUE(waitUntil([&] { return state.section() == LibrarySection::prompts; }));
        EXPECT_EQ(library->sidebar()->width(), sidebar);
        EXPECT_EQ(services->appSettings()->layoutState(SettingsKeys::librarySplitterState), kept);
        library->sidebar()->playgroundRow()->click();
        ASSERT_TRUE(waitUntil([&] { return editor->isVisible() && request() == 380; })) << request();
        drag(-60);
        EXPECT_EQ(request(), 320);
        drag(60);
        EXPECT_EQ(request(), 380);

        // A wider window widens the response only.
        const int response = splitter->sizes().at(2);
        view.resize(size.width() + 200, size.height());
        EXPECT_TRUE(waitUntil([&] { return library->width() == view.width(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(request(), 380);
        EXPECT_EQ(splitter->sizes().at(2), response + 200);
        view.resize(size);
        ASSERT_TRUE(waitUntil([&] { return library->width() == view.width(); }));
    }
}
