/*
 * Drives RootView from the progress screen through sign-in to the library and back, over the
 * fixture's fake service. Each test makes the graph, then a FocusedValues, then the view that
 * points to both, so the view is destroyed first. The model settles on its content through the
 * event loop, which is why tests wait for the sign-in or library content before they look at the
 * widget inside it. Once the library is up, the window's actions are reached through
 * FocusedValues, as the menus reach them.
 */
#include "app/shell/RootView.h"
#include "app/auth/AuthScreenModel.h"
#include "app/auth/AuthView.h"
#include "app/common/FocusedValues.h"
#include "app/detail/PromptDetailView.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/PromptListView.h"
#include "app/shell/CommandPalette.h"
#include "core/api/AuthService.h"
#include "core/store/LibraryStore.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/shell/ShellFixture.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace cadrel::app;
using cadrel::core::LibraryStoreConfig;
using cadrel::test::ShellFixture;
using cadrel::test::waitUntil;
using Content = RootViewModel::Content;

namespace {

// Null when the view shows content of another type. The content is replaced as the session
// changes, so call this after waiting for the state it belongs to.
template <typename T> T* contentAs(RootView& view) {
    return qobject_cast<T*>(view.content());
}

} // namespace

TEST(RootView, WithoutATokenShowsProgressThenSignIn) {
    ShellFixture f;
    auto services = f.makeServices();
    FocusedValues focused(false);
    RootView view(services.get(), &focused);
    // Read before the view is shown and before the loop turns: the session is not settled yet, so
    // neither sign-in nor library may appear.
    EXPECT_EQ(view.model()->content(), Content::progress);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::signIn; }));
    EXPECT_NE(contentAs<AuthView>(view), nullptr);
    // Bars that are still in the widget tree are allowed as long as they are hidden.
    for (const QProgressBar* bar : view.findChildren<QProgressBar*>())
        EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(f.service.requestCount(), 0); // nothing to check without a token
    EXPECT_FALSE(view.storeNotice()->isVisible());
}

TEST(RootView, RejectedStoredTokenEndsOnSignIn) {
    ShellFixture f;
    *f.token = QString("stale-token");
    auto services = f.makeServices();
    FocusedValues focused(false);
    RootView view(services.get(), &focused);
    view.show();
    // A stored token does not open the library by itself: this one is unknown to the service, and
    // the view must end on sign-in instead of staying on progress.
    ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::signIn; }));
}

TEST(RootView, SigningInShowsTheLibraryWithTheCachedPromptsAfterAPull) {
    ShellFixture f;
    // Added at the service before the graph exists, so the prompt can reach the list only through
    // the pull after sign-in.
    f.service.addPrompt(f.userId, QJsonObject{{"title", "Welcome prompt"}, {"prompt", "Say hi"}});
    auto services = f.makeServices();
    FocusedValues focused(false);
    RootView view(services.get(), &focused);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::signIn; }));

    auto* signIn = contentAs<AuthView>(view);
    ASSERT_NE(signIn, nullptr);
    // Hidden fields are passed over, so nothing is typed into a field of the same placeholder that
    // the user could not see. The field is looked up afresh at each use.
    const auto field = [signIn](const QString& placeholder) -> QLineEdit* {
        for (QLineEdit* edit : signIn->findChildren<QLineEdit*>()) {
            if (edit->isVisible() && edit->placeholderText() == placeholder)
                return edit;
        }
        return nullptr;
    };
    auto* submit = signIn->findChild<QPushButton*>("primary");
    ASSERT_NE(submit, nullptr);
    EXPECT_FALSE(submit->isEnabled());
    QTest::keyClicks(field("Email or username"), ShellFixture::userName);
    QTest::keyClicks(field("Password"), "wrong-password");
    submit->click();
    // Checked straight after the click, before the loop can bring the reply, while the request is
    // still out.
    EXPECT_TRUE(signIn->model()->isSubmitting());
    EXPECT_FALSE(submit->isEnabled()); // one request at a time
    ASSERT_TRUE(waitUntil([&] { return !signIn->model()->isSubmitting(); }));
    EXPECT_FALSE(signIn->findChild<QLabel*>("error")->text().isEmpty());
    EXPECT_EQ(view.model()->content(), Content::signIn);

    // Whatever the refused attempt left in the field is selected first, so that typing replaces it
    // instead of adding to it.
    field("Password")->selectAll();
    QTest::keyClicks(field("Password"), ShellFixture::password);
    QTest::keyClick(field("Password"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::library; }));
    auto* library = contentAs<LibrarySplitView>(view);
    ASSERT_NE(library, nullptr);
    QAbstractItemModel* rows = library->promptList()->list()->model();
    // The library may appear before the pull has finished, so the row needs a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return rows->rowCount() == 1; }));
    EXPECT_EQ(rows->index(0, 0).data().toString(), "Welcome prompt");

    // The library publishes the window's actions for the menus.
    focused.setKeyWindow(view.window());
    // Window actions need just the key window; prompt actions also need a chosen prompt, and no
    // row is selected yet.
    EXPECT_TRUE(focused.libraryWindowActions().has_value());
    EXPECT_FALSE(focused.promptActions().has_value());

    // "Sign out" chosen in the palette the library presents: the store is emptied, the session
    // ends, the sign-in screen returns and the window's actions are withdrawn.
    focused.libraryWindowActions()->openCommandPalette();
    // The palette goes away by itself during the sign-out, and the QPointer turns null when it
    // does.
    QPointer<CommandPalette> palette =
        qobject_cast<CommandPalette*>(library->presentedSheet(LibrarySheet::commandPalette));
    ASSERT_FALSE(palette.isNull());
    QTest::keyClicks(palette->searchField(), "sign");
    QTest::keyClick(palette->searchField(), Qt::Key_Return);
    // No wait here: content, store, token and window actions must all have changed by the time the
    // key press returns. The palette's own deletion may come later.
    EXPECT_EQ(view.model()->content(), Content::signIn);
    EXPECT_TRUE(services->libraryStore()->allPrompts(true).isEmpty());
    EXPECT_FALSE(f.token->has_value());
    EXPECT_FALSE(focused.libraryWindowActions().has_value());
    ASSERT_TRUE(waitUntil([&] { return palette.isNull(); }));
}

TEST(RootView, InMemoryLibraryShowsTheNotice) {
    ShellFixture f;
    const QString blocked = f.dir.filePath("blocked");
    // A directory under the store's name makes the first configuration fail, so the graph moves on
    // to the one in memory.
    ASSERT_TRUE(QDir().mkpath(blocked + "/Cadrel.store"));
    auto services = f.makeServices(QList<LibraryStoreConfig>{
        LibraryStoreConfig::onDisk(blocked + "/Cadrel.store"), LibraryStoreConfig::inMemory()});
    FocusedValues focused(false);
    RootView view(services.get(), &focused);
    view.show();
    EXPECT_TRUE(view.storeNotice()->isVisible());
    EXPECT_TRUE(view.storeNotice()->text().contains("will not be kept"));
    // The tooltip carries the reason, which names the path that could not be opened.
    EXPECT_TRUE(view.storeNotice()->toolTip().contains(blocked));
}

TEST(RootView, SignInTheKeyringCouldNotKeepSaysSoAndOpensTheLibrary) {
    ShellFixture f;
    *f.tokenSaveFailure = cadrel::core::TokenStore::SaveFailure{false, "The collection is locked"};
    auto services = f.makeServices();
    FocusedValues focused(false);
    RootView view(services.get(), &focused);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::signIn; }));
    EXPECT_FALSE(view.keyringNotice()->isVisible());

    // Signs in through the auth service and not the form; waitFor runs the event loop until the
    // coroutine is done.
    QCoro::waitFor(services->auth()->login(ShellFixture::userName, ShellFixture::password));
    ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::library; }));
    EXPECT_TRUE(view.keyringNotice()->isVisible());
    EXPECT_EQ(view.keyringNotice()->text(),
              "Signed in, but the keyring could not save your sign-in: The collection is locked");
    // The sign-in holds for this run although nothing was stored: the library is open and the
    // token slot is still empty.
    EXPECT_FALSE(f.token->has_value());

    services->auth()->logout();
    // The notice belongs to the session, so it has to be gone as soon as logout() returns.
    EXPECT_FALSE(view.keyringNotice()->isVisible());
}

// The Prompt menu's "Share…", "Show History" and "Fill Variables & Copy" act on the prompt the
// library window shows: its detail view opens the share sheet, the versions tab or the variables form.
TEST(RootView, PromptMenuShareHistoryAndFillReachTheShownDetail) {
    ShellFixture f;
    // The body has one variable, {{name}}, so that filling has something to ask for.
    f.service.addPrompt(f.userId, QJsonObject{{"title", "Welcome prompt"}, {"prompt", "Say hi to {{name}}"}});
    auto services = f.makeServices();
    f.signIn(*services);
    FocusedValues focused(false);
    RootView view(services.get(), &focused);
    view.resize(1100, 700);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::library; }));
    auto* library = contentAs<LibrarySplitView>(view);
    ASSERT_NE(library, nullptr);
    QListView* list = library->promptList()->list();
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 1; }));
    // The selection comes first because prompt actions exist only for a window with a prompt
    // chosen; the detail widget read below follows from it too.
    list->setCurrentIndex(list->model()->index(0, 0));
    focused.setKeyWindow(view.window());
    ASSERT_TRUE(focused.promptActions().has_value());
    auto* detail = qobject_cast<PromptDetailView*>(library->detailWidget());
    ASSERT_NE(detail, nullptr);

    // Sheets are told apart by the title of their top-level window, since the actions return no
    // widget. The result is false when none shows in time.
    const auto shown = [](const QString& title) {
        return waitUntil([&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->isVisible() && window->windowTitle() == title)
                    return true;
            }
            return false;
        });
    };
    focused.promptActions()->showHistory();
    EXPECT_EQ(detail->currentTab(), DetailTab::versions);
    focused.promptActions()->share();
    EXPECT_TRUE(shown("Share Prompt"));
    // The share sheet has not been closed by the test, so this also needs the form to open beside
    // it.
    focused.promptActions()->fillAndCopy();
    EXPECT_TRUE(shown("Fill variables"));
}
