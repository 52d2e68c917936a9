// Every way the service ends a session while the library window's editor holds typed text: the
// session ends with no token left, the editor goes with the library, and its text is offered to
// copy instead of being dropped without a word.
#include "app/editor/SessionEndForms.h"
#include "app/common/AppNotifications.h"
#include "app/common/AppWindows.h"
#include "app/common/FocusedValues.h"
#include "app/detail/DetailHeader.h"
#include "app/detail/PromptBodyTextView.h"
#include "app/detail/PromptDetailView.h"
#include "app/detail/PromptTextPanel.h"
#include "app/editor/PromptFormView.h"
#include "app/editor/UnsavedEditsNotice.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/PromptListView.h"
#include "app/output-editing/SampleOutputView.h"
#include "app/playground/PlaygroundController.h"
#include "app/playground/PlaygroundEditorPane.h"
#include "app/playground/PlaygroundModel.h"
#include "app/shell/PlaygroundComposition.h"
#include "app/shell/RootView.h"
#include "app/sidebar/SidebarView.h"
#include "core/api/APIClient.h"
#include "core/api/AuthService.h"
#include "core/store/LibraryStore.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SignOut.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/SignedInClient.h"
#include "tests/support/WaitUntil.h"
#include "theme/LongTextEdit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <functional>

using namespace std::chrono_literals;
using cadrel::app::AppNotification;
using cadrel::app::AppNotifications;
using cadrel::app::FocusedValues;
using cadrel::app::LibrarySplitView;
using cadrel::app::PlaygroundEditorPane;
using cadrel::app::PromptDetailView;
using cadrel::app::PromptFormView;
using cadrel::app::RootView;
using cadrel::app::SampleOutputView;
using cadrel::app::UnsavedEdit;
using cadrel::test::ShellFixture;
using cadrel::test::waitUntil;
using Content = cadrel::app::RootViewModel::Content;

namespace {

// The limit for waits in which a sign-in, a pull or a window takes part.
constexpr int longWait = 20000;

// One row of the table below: the name marks a failure in the trace, offlineStart picks the
// set-up, and end runs once text has been typed.
struct Way {
    const char* name;
    // Brings the session up: the service reachable, or down after a sign-in (offline start).
    bool offlineStart;
    // What the service does to the session, then the request that learns of it.
    std::function<void(ShellFixture&, cadrel::app::RootServices&)> end;
};

} // namespace

TEST(SessionEndForms, EveryWayTheServiceEndsASessionOffersTheTypedTextAndKeepsNoToken) {
    const Way ways[] = {
        {"token revoked, learnt by a pull", false,
         [](ShellFixture& f, cadrel::app::RootServices& services) {
             // The first star reaches the optional and the second the token in it, so a token must
             // be stored by now. Revoking tells the application nothing; the sync request is what
             // meets the refusal.
             f.service.revokeToken(**f.token);
             services.sync()->requestSync();
         }},
        {"account removed from another device, learnt by a pull", false,
         [](ShellFixture& f, cadrel::app::RootServices& services) {
             // A second client, with a token of its own for the same account, does the deleting,
             // so the application's client learns of it only from its next request.
             auto elsewhere = cadrel::test::signedInClient(f.service, f.service.issueToken(f.userId));
             QCoro::waitFor(elsewhere->deleteAccount(ShellFixture::password));
             // Were the account still there, the pull would succeed and the session would not end.
             // An ASSERT here leaves the lambda alone, not the test.
             ASSERT_FALSE(f.service.user(f.userId).has_value());
             services.sync()->requestSync();
         }},
        {"offline session whose token the returning service refuses", true,
         [](ShellFixture& f, cadrel::app::RootServices&) {
             // Revoked before the service returns, so that its first answer is already a refusal.
             // No sync is requested: auth's own recheck of an offline session has to find the
             // service back.
             f.service.revokeToken(**f.token);
             f.service.restart();
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ShellFixture f;
        f.service.addPrompt(f.userId, QJsonObject{{"title", "First"}, {"prompt", "Alpha body"}});
        if (way.offlineStart) {
            // An earlier run signs in and pulls, which leaves a token and the prompt in the
            // fixture's storage. The service then stops, and the graph built below has to start
            // from what was kept.
            auto earlier = f.makeServices();
            f.signIn(*earlier);
            QCoro::waitFor(earlier->sync()->pullDeltas());
            f.service.stop();
        }
        auto services = f.makeServices();
        // Short pauses between rechecks let the offline way hear from the restarted service well
        // within longWait. Set before the view is built, since that way has no sign-in here to
        // start the session.
        services->auth()->setRecheckBackoff(100ms, 400ms);
        if (!way.offlineStart)
            f.signIn(*services);
        FocusedValues focused(false);
        RootView view(services.get(), &focused);
        // The library window as the application marks it, under no name of its own.
        cadrel::app::AppWindows::mark(&view, cadrel::app::AppWindows::mainWindowId);
        view.resize(1024, 700);
        view.show();
        ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::library; }, longWait));
        // Makes sure the set-up gave the kind of session this way is about; an offline way that
        // had come up online would test something else.
        ASSERT_EQ(services->auth()->isOffline(), way.offlineStart);
        auto* library = qobject_cast<LibrarySplitView*>(view.content());
        ASSERT_NE(library, nullptr);
        QListView* list = library->promptList()->list();
        ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 1; }, longWait));

        // The prompt picked, its Edit pressed and its title typed into.
        const QRect row = list->visualRect(list->model()->index(0, 0));
        // The row's rectangle is in the viewport's coordinates, so the click goes to the viewport
        // and not to the list.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(row.left() + 40, row.center().y()));
        QAbstractButton* edit = nullptr;
        // The detail widget may not be there, or may be of another type, right after the click.
        // The condition tests for that first and keeps the button it finds.
        ASSERT_TRUE(waitUntil(
            [&] {
                auto* detail = qobject_cast<PromptDetailView*>(library->detailWidget());
                return detail && (edit = detail->findChild<QAbstractButton*>(QStringLiteral("edit")));
            },
            longWait));
        edit->click();
        // The form is deleted with the library when the session ends; a QPointer turns null then,
        // and the check after the sign-out relies on that.
        QPointer<PromptFormView> form;
        ASSERT_TRUE(waitUntil([&] { return (form = qobject_cast<PromptFormView*>(library->detailWidget())); },
                              longWait));
        form->titleField()->setFocus();
        // Moves the cursor to the end without selecting, so the keys add to the title: "First"
        // becomes "First typed".
        form->titleField()->end(false);
        QTest::keyClicks(form->titleField(), " typed");

        way.end(f, *services);
        ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::signIn; }, longWait));
        EXPECT_FALSE(f.token->has_value());
        EXPECT_FALSE(services->api()->currentToken().has_value());
        // The form may be deleted a little after the sign-in content appears, hence a wait and not
        // a plain check.
        EXPECT_TRUE(waitUntil([&] { return form.isNull(); }, longWait));
        // The notice is reached through the services, not the view, because the library and its
        // form are already gone.
        cadrel::app::UnsavedEditsNotice* notice = services->sessionEndForms()->notice();
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        // Kept above the window it came from.
        EXPECT_EQ(notice->windowHandle()->transientParent(), view.windowHandle());
        // One form was open, so there is one entry, with the title as its first field, holding the
        // full text after typing.
        ASSERT_EQ(notice->edits().size(), 1);
        EXPECT_EQ(notice->edits().first().heading, QString::fromUtf8("Changes to “First”"));
        EXPECT_EQ(notice->edits().first().fields.first(),
                  (UnsavedEdit::Field{QStringLiteral("Title"), QStringLiteral("First typed")}));
    }
}

namespace {

// Whether a label of the notice says `words`.
bool noticeSays(const cadrel::app::UnsavedEditsNotice* notice, const QString& words) {
    // Part of a label's text is enough, and labels that are not visible count as well.
    for (const QLabel* label : notice->findChildren<QLabel*>()) {
        if (label->text().contains(words))
            return true;
    }
    return false;
}

// One row for each editor of the detail view: how to open and fill it, and the one field the
// notice must then list.
struct DetailEditor {
    const char* name;
    // Opens one of the detail view's editors as the user does, and types into it.
    std::function<void(PromptDetailView&)> typeInto;
    // The field's full text after typing, not just the keys sent: "A short note" plus " and more"
    // is listed as "A short note and more".
    UnsavedEdit::Field listed;
};

} // namespace

// The detail view's own editors (the title, the description and the body in place, and the sample
// output's) hold typed text no save has kept when the service refuses the token: the text is offered
// to copy with the forms', never dropped without a word.
TEST(SessionEndForms, TextTypedInTheDetailViewsEditorsIsOfferedWhenTheServiceEndsTheSession) {
    const DetailEditor editors[] = {
        {"title",
         [](PromptDetailView& view) {
             // The double click opens the editor in place of the label. That it opened is asserted
             // before typing, so that a failure shows here and not as a missing entry in the
             // notice.
             QTest::mouseDClick(view.header()->titleLabel(), Qt::LeftButton);
             QLineEdit* field = view.header()->titleField();
             ASSERT_TRUE(view.header()->isEditingTitle());
             field->end(false);
             QTest::keyClicks(field, " typed");
         },
         {QStringLiteral("Title"), QStringLiteral("First typed")}},
        {"description",
         [](PromptDetailView& view) {
             QTest::mouseDClick(view.header()->descriptionLabel(), Qt::LeftButton);
             ASSERT_TRUE(view.header()->isEditingDescription());
             auto* field = view.header()->descriptionField();
             // Ctrl+End goes to the end of the whole text, where End alone would stop at the end
             // of the line.
             QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
             QTest::keyClicks(field, " and more");
         },
         {QStringLiteral("Description"), QStringLiteral("A short note and more")}},
        {"body",
         [](PromptDetailView& view) {
             // A scrolling editor gets its mouse events through its viewport, so the double click
             // is sent there.
             QTest::mouseDClick(view.textPanel()->body()->editor()->viewport(), Qt::LeftButton);
             ASSERT_TRUE(view.textPanel()->isEditingInline());
             auto* editor = view.textPanel()->inlineEditor();
             QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
             // Return puts in a line break, which the notice must keep: "Alpha body", a newline,
             // then "Typed line".
             QTest::keyClick(editor, Qt::Key_Return);
             QTest::keyClicks(editor, "Typed line");
         },
         {QStringLiteral("Prompt"), QStringLiteral("Alpha body\nTyped line")}},
        {"sample output",
         [](PromptDetailView& view) {
             // The prompt was made without a sample output, so the tab shows its empty state and
             // the editor is opened by the button there.
             view.tabButton(cadrel::app::DetailTab::output)->click();
             SampleOutputView* output = nullptr;
             ASSERT_TRUE(waitUntil([&] { return (output = view.findChild<SampleOutputView*>()); }, longWait));
             QAbstractButton* add = nullptr;
             // The button is found by its words; if none carries them, add stays null and the
             // assertion below stops the row.
             for (QAbstractButton* button : output->emptyState()->findChildren<QAbstractButton*>()) {
                 if (button->text().contains(QStringLiteral("Add Sample Output")))
                     add = button;
             }
             ASSERT_NE(add, nullptr);
             add->click();
             ASSERT_TRUE(output->isEditing());
             QTest::keyClicks(output->textBox(), "Sample typed");
         },
         {QStringLiteral("Sample output"), QStringLiteral("Sample typed")}},
    };
    for (const DetailEditor& editor : editors) {
        SCOPED_TRACE(editor.name);
        ShellFixture f;
        f.service.addPrompt(
            f.userId,
            QJsonObject{{"title", "First"}, {"prompt", "Alpha body"}, {"description", "A short note"}});
        auto services = f.makeServices();
        f.signIn(*services);
        FocusedValues focused(false);
        RootView view(services.get(), &focused);
        view.resize(1024, 700);
        view.show();
        ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::library; }, longWait));
        auto* library = qobject_cast<LibrarySplitView*>(view.content());
        ASSERT_NE(library, nullptr);
        QListView* list = library->promptList()->list();
        ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 1; }, longWait));
        const QRect row = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(row.left() + 40, row.center().y()));
        PromptDetailView* detail = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] { return (detail = qobject_cast<PromptDetailView*>(library->detailWidget())); }, longWait));
        editor.typeInto(*detail);
        // An ASSERT inside typeInto returns from the lambda alone, so the failure has to be looked
        // for here to end the test.
        if (testing::Test::HasFatalFailure())
            return;

        f.service.revokeToken(**f.token);
        // The typed text has not been saved at this point; the request meets the revoked token and
        // ends the session with the editor still open.
        services->sync()->requestSync();
        ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::signIn; }, longWait));
        EXPECT_FALSE(services->api()->currentToken().has_value());
        cadrel::app::UnsavedEditsNotice* notice = services->sessionEndForms()->notice();
        ASSERT_NE(notice, nullptr);
        ASSERT_EQ(notice->edits().size(), 1);
        EXPECT_EQ(notice->edits().first().heading, QString::fromUtf8("Changes to “First”"));
        // The complete list is compared, so an editor that was not typed into must not appear
        // beside the one that was.
        EXPECT_EQ(notice->edits().first().fields, QList<UnsavedEdit::Field>{editor.listed});
        EXPECT_TRUE(noticeSays(notice, QStringLiteral("Your session ended")));
    }
}

namespace {

// The OpenRouter key the Playground's form needs before it shows, kept in memory.
cadrel::app::RootServices::Options withPlaygroundKey(ShellFixture& f, QString& storedKey) {
    cadrel::app::RootServices::Options options = f.options();
    // The three functions read, store and clear the key. They hold a reference to storedKey, so
    // the caller's string has to outlive the services made from these options.
    options.openRouterKey = cadrel::core::OpenRouterKey::Backend{
        [&storedKey] { return std::optional(storedKey); }, [&storedKey](const QString& k) { storedKey = k; },
        [&storedKey] { storedKey.clear(); }};
    return options;
}

// The library window's Playground, once it is on screen.
PlaygroundEditorPane* playgroundOf(LibrarySplitView& library) {
    PlaygroundEditorPane* editor = nullptr;
    // The result of the wait is not used: after a timeout the return below looks at the pane again
    // and gives null, which the callers assert on.
    waitUntil(
        [&] {
            editor = library.findChild<PlaygroundEditorPane*>();
            return editor && editor->isVisible() && editor->userEditor()->isVisible();
        },
        longWait);
    return editor && editor->isVisible() ? editor : nullptr;
}

// Types at the end of an editor of the Playground, as the user does (Return for each line end).
void typeAtEnd(cadrel::theme::LongTextEdit* editor, const QString& text) {
    // The keys go to the end of whatever the editor already holds, so text loaded from a prompt
    // stays in front of what is typed.
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    // "Tell me\nabout tides" gives two lines with one Return between them. An empty text gives a
    // single empty line, so no key is typed and the message stays as it was.
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, lines.at(i));
    }
}

// One row of the table below: what is loaded, what is typed into each message, and the heading and
// fields the notice must show for it.
struct PlaygroundText {
    const char* name;
    // The prompt "Test in Playground" loaded first, if any.
    bool loadPrompt;
    // Added at the end of each editor; an empty string leaves that editor alone.
    QString system;
    QString user;
    // What the notice lists; no notice when empty.
    QString heading;
    QList<UnsavedEdit::Field> listed;
};

} // namespace

// Text typed in the Playground (its messages, where they differ from what it opened with) is offered
// to copy when the service ends the session, as a form's text is; the Playground itself closes
// empty, and the next account sees nothing of it.
TEST(SessionEndForms, TextTypedInThePlaygroundIsOfferedWhenTheServiceEndsTheSession) {
    const QString system = QStringLiteral("System message");
    const QString user = QStringLiteral("User message");
    // Only messages that differ from what the Playground opened with are listed. With the prompt
    // loaded, its description is the system message, so " Be brief." gives "A short note Be
    // brief.", while the untouched "Alpha body" is left out. A prompt left as loaded, or nothing
    // but spaces, brings no notice at all.
    const PlaygroundText cases[] = {
        {"typed into the empty Playground",
         false,
         "Be brief.",
         "Tell me\nabout tides",
         "Playground",
         {{system, "Be brief."}, {user, "Tell me\nabout tides"}}},
        {"a loaded prompt's system message added to",
         true,
         " Be brief.",
         "",
         QString::fromUtf8("Playground, from “First”"),
         {{system, "A short note Be brief."}}},
        {"a loaded prompt left as it was", true, "", "", QString(), {}},
        {"only spaces typed", false, "   ", " ", QString(), {}},
    };
    for (const PlaygroundText& c : cases) {
        SCOPED_TRACE(c.name);
        ShellFixture f;
        const qint64 promptId = f.service.addPrompt(
            f.userId,
            QJsonObject{{"title", "First"}, {"prompt", "Alpha body"}, {"description", "A short note"}});
        // Declared before the services, whose key functions refer to it, and so destroyed after
        // them.
        QString storedKey = QStringLiteral("sk-or-v1-test");
        auto services = std::make_unique<cadrel::app::RootServices>(withPlaygroundKey(f, storedKey));
        f.signIn(*services);
        FocusedValues focused(false);
        RootView view(services.get(), &focused);
        view.resize(1024, 700);
        view.show();
        ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::library; }, longWait));
        auto* library = qobject_cast<LibrarySplitView*>(view.content());
        ASSERT_NE(library, nullptr);
        // The prompt is passed to the Playground by its ID, so it must have reached the store
        // first.
        ASSERT_TRUE(
            waitUntil([&] { return services->libraryStore()->prompt(promptId) != nullptr; }, longWait));
        if (c.loadPrompt)
            AppNotifications::postLoadPromptIntoPlayground(promptId);
        AppNotifications::post(AppNotification::openPlaygroundPane);
        PlaygroundEditorPane* editor = playgroundOf(*library);
        ASSERT_NE(editor, nullptr);
        if (c.loadPrompt) {
            // The body in the editor is the sign that the load is done; keys sent earlier would
            // not land after the loaded text.
            ASSERT_TRUE(waitUntil([&] { return editor->userEditor()->text() == "Alpha body"; }, longWait));
        }
        typeAtEnd(editor->systemEditor(), c.system);
        typeAtEnd(editor->userEditor(), c.user);

        f.service.revokeToken(**f.token);
        services->sync()->requestSync();
        ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::signIn; }, longWait));
        EXPECT_FALSE(services->api()->currentToken().has_value());
        // Checked for every row, those without a notice included: once the session is over the
        // model must not hold the user's message any more.
        EXPECT_EQ(services->playground()->controller().model().userMessage(), QString());
        cadrel::app::UnsavedEditsNotice* notice = services->sessionEndForms()->notice();
        // With nothing to offer, no notice is made at all, rather than an empty or hidden one. The
        // part about a second account needs a notice, so these rows end here.
        if (c.listed.isEmpty()) {
            EXPECT_EQ(notice, nullptr);
            continue;
        }
        ASSERT_NE(notice, nullptr);
        ASSERT_EQ(notice->edits().size(), 1);
        EXPECT_EQ(notice->edits().first().heading, c.heading);
        // Both the fields and their order have to match, with the system message before the user
        // message.
        EXPECT_EQ(notice->edits().first().fields, c.listed);
        EXPECT_TRUE(noticeSays(notice, QStringLiteral("Your session ended")));

        // Another account: the notice, and the text with it, goes.
        QPointer<cadrel::app::UnsavedEditsNotice> shown = notice;
        // Just the first user's token was revoked, so the service still accepts a sign-in by
        // another account.
        f.service.addUser("second@cadrel.local", "second@cadrel.local", "second-password");
        QCoro::waitFor(services->auth()->login("second@cadrel.local", "second-password"));
        ASSERT_TRUE(services->auth()->isAuthenticated());
        // The pointer is cleared by the time the login is done, while the widget may be deleted a
        // little later, hence the wait after it.
        EXPECT_EQ(services->sessionEndForms()->notice(), nullptr);
        EXPECT_TRUE(waitUntil([&] { return shown.isNull(); }, longWait));
    }
}

namespace {

// Signs out from the library window's account menu, as the user does.
void signOutInAccountMenu(LibrarySplitView& library) {
    QMenu* menu = library.sidebar()->accountMenuButton()->menu();
    ASSERT_NE(menu, nullptr);
    // Taken by position, as the last entry of the menu; the text is checked before it is
    // triggered, so a reordered menu fails here and no other action runs. These ASSERTs leave the
    // helper alone, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    QAction* signOut = menu->actions().last();
    ASSERT_EQ(signOut->text(), QStringLiteral("Sign out"));
    // The callers look for the question after this returns, so the sign-out must not block while
    // it is open.
    signOut->trigger();
}

// The question about the Playground's typed text, once it shows.
QMessageBox* shownQuestion(const QString& name) {
    QMessageBox* found = nullptr;
    waitUntil(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                // Hidden boxes are skipped, so one answered earlier and not yet deleted is not
                // taken for the new question.
                if (box && box->isVisible() && box->objectName() == name)
                    found = box;
            }
            return found != nullptr;
        },
        longWait);
    // Null when no such question came up within longWait.
    return found;
}

QMessageBox* playgroundQuestion() {
    return shownQuestion(QStringLiteral("playgroundTextQuestion"));
}

// Matches the full text of a button and gives null if there is none.
QAbstractButton* buttonNamed(QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

// A sign-out the user chose asks about the Playground's typed text as it asks about a form's, over
// the Playground, whatever the window showed: Escape and "Keep Editing" keep the session and the
// text, Return presses nothing, and "Discard" signs out with nothing offered afterwards.
TEST(SessionEndForms, SigningOutAsksAboutThePlaygroundsTypedText) {
    ShellFixture f;
    const qint64 promptId =
        f.service.addPrompt(f.userId, QJsonObject{{"title", "First"}, {"prompt", "Alpha body"}});
    QString storedKey = QStringLiteral("sk-or-v1-test");
    auto services = std::make_unique<cadrel::app::RootServices>(withPlaygroundKey(f, storedKey));
    f.signIn(*services);
    FocusedValues focused(false);
    RootView view(services.get(), &focused);
    cadrel::app::AppWindows::mark(&view, cadrel::app::AppWindows::mainWindowId);
    view.resize(1024, 700);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::library; }, longWait));
    auto* library = qobject_cast<LibrarySplitView*>(view.content());
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(waitUntil([&] { return services->libraryStore()->prompt(promptId) != nullptr; }, longWait));
    AppNotifications::post(AppNotification::openPlaygroundPane);
    // Leaving the section may hide the pane or delete it; the QPointer lets the waits below cope
    // with both.
    QPointer<PlaygroundEditorPane> editor = playgroundOf(*library);
    ASSERT_FALSE(editor.isNull());
    typeAtEnd(editor->userEditor(), QStringLiteral("Tell me about tides"));
    // Back to the prompts: the question shows the Playground again.
    library->controller().state().setSection(cadrel::app::LibrarySection::prompts);
    // The pane has to be out of sight first; otherwise finding it behind the question later would
    // not show that the sign-out brought it back.
    ASSERT_TRUE(waitUntil([&] { return editor.isNull() || !editor->isVisible(); }, longWait));

    // Two ways of saying no that must leave the same state: signed in, with the text as typed. The
    // second round also shows that the first left the question ready to be asked again.
    const std::pair<const char*, std::function<void(QMessageBox*)>> keeps[] = {
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }},
        {"Keep Editing", [](QMessageBox* box) { buttonNamed(box, QStringLiteral("Keep Editing"))->click(); }},
    };
    for (const auto& [name, keep] : keeps) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(signOutInAccountMenu(*library));
        QPointer<QMessageBox> box = playgroundQuestion();
        ASSERT_FALSE(box.isNull());
        // Looked up again, because the pane held before may have gone when the section changed.
        editor = playgroundOf(*library);
        ASSERT_FALSE(editor.isNull()) << "shown over the Playground";
        // Return is tried before the real answer: neither button may take it, so a stray key
        // cannot throw the text away.
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_FALSE(box.isNull() || !box->isVisible()) << "Return presses neither button";
        keep(box);
        // The box may be hidden or already deleted once answered; either counts as closed.
        ASSERT_TRUE(waitUntil([&] { return box.isNull() || !box->isVisible(); }, longWait));
        EXPECT_TRUE(services->auth()->isAuthenticated());
        EXPECT_EQ(editor->userEditor()->text(), QStringLiteral("Tell me about tides"));
    }

    // Discard, then staying signed in at the question about unsent changes: the sign-out did not go
    // ahead, so the text is still the user's typed text.
    cadrel::core::LibraryStore& store = *services->libraryStore();
    // With the service down the changed pin cannot be sent, so it stays in the store as an unsent
    // change and brings up the second question.
    f.service.stop();
    ASSERT_TRUE(services->localWrites().togglePin(store.prompt(promptId)));
    // Lets the attempt to send finish before signing out, so that the change is settled as unsent
    // and not still on its way.
    ASSERT_TRUE(waitUntil([&] { return !services->sync()->isDraining(); }, longWait));
    ASSERT_NO_FATAL_FAILURE(signOutInAccountMenu(*library));
    QPointer<QMessageBox> discarding = playgroundQuestion();
    ASSERT_FALSE(discarding.isNull());
    buttonNamed(discarding, QStringLiteral("Discard"))->click();
    // This question follows the Playground's, so the user has already chosen Discard when it
    // appears.
    QPointer<QMessageBox> unsent = shownQuestion(QStringLiteral("unsentChangesQuestion"));
    ASSERT_FALSE(unsent.isNull());
    buttonNamed(unsent, QStringLiteral("Stay Signed In"))->click();
    ASSERT_TRUE(waitUntil([&] { return unsent.isNull() || !unsent->isVisible(); }, longWait));
    EXPECT_TRUE(services->auth()->isAuthenticated());
    // Discard takes effect only when the sign-out goes through. Had the text been dropped at the
    // click, staying signed in would have lost it.
    EXPECT_TRUE(services->playground()->controller().model().holdsTypedText());
    // The service is brought back and the pin sent, so the last sign-out meets the Playground's
    // question alone. It must be down to zero unsent changes before going on.
    f.service.restart();
    services->sync()->requestSync();
    ASSERT_TRUE(waitUntil([&] { return cadrel::core::SignOut::unsentChanges(store) == 0; }, 60000));

    ASSERT_NO_FATAL_FAILURE(signOutInAccountMenu(*library));
    QMessageBox* box = playgroundQuestion();
    ASSERT_NE(box, nullptr);
    buttonNamed(box, QStringLiteral("Discard"))->click();
    // Nothing stands in the way this time, so the same Discard ends the session.
    ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::signIn; }, longWait));
    EXPECT_FALSE(f.token->has_value());
    EXPECT_EQ(services->sessionEndForms()->notice(), nullptr) << "what the user threw away is not offered";
    // The text is gone from the model too, so it cannot turn up again at the next sign-in.
    EXPECT_EQ(services->playground()->controller().model().userMessage(), QString());
}
