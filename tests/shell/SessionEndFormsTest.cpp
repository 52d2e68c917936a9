// Every way the service ends a session while the library window's editor holds typed text: the
// session ends with no token left, the editor goes with the library, and its text is offered to
// copy instead of being dropped without a word.
#include "app/editor/SessionEndForms.h"
#include "app/common/AppWindows.h"
#include "app/common/FocusedValues.h"
#include "app/detail/DetailHeader.h"
#include "app/detail/PromptBodyTextView.h"
#include "app/detail/PromptDetailView.h"
#include "app/detail/PromptTextPanel.h"
#include "app/editor/PromptFormView.h"
#include "app/editor/UnsavedEditsNotice.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/PromptListView.h"
#include "app/output-editing/SampleOutputView.h"
#include "app/shell/RootView.h"
#include "core/api/APIClient.h"
#include "core/api/AuthService.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/SignedInClient.h"
#include "tests/support/WaitUntil.h"
#include "theme/LongTextEdit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <functional>

using namespace std::chrono_literals;
using cadrel::app::FocusedValues;
using cadrel::app::LibrarySplitView;
using cadrel::app::PromptDetailView;
using cadrel::app::PromptFormView;
using cadrel::app::RootView;
using cadrel::app::SampleOutputView;
using cadrel::app::UnsavedEdit;
using cadrel::test::ShellFixture;
using cadrel::test::waitUntil;
using Content = cadrel::app::RootViewModel::Content;

namespace {

constexpr int longWait = 20000;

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
             f.service.revokeToken(**f.token);
             services.sync()->requestSync();
         }},
        {"account removed from another device, learnt by a pull", false,
         [](ShellFixture& f, cadrel::app::RootServices& services) {
             auto elsewhere = cadrel::test::signedInClient(f.service, f.service.issueToken(f.userId));
             QCoro::waitFor(elsewhere->deleteAccount(ShellFixture::password));
             ASSERT_FALSE(f.service.user(f.userId).has_value());
             services.sync()->requestSync();
         }},
        {"offline session whose token the returning service refuses", true,
         [](ShellFixture& f, cadrel::app::RootServices&) {
             f.service.revokeToken(**f.token);
             f.service.restart();
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ShellFixture f;
        f.service.addPrompt(f.userId, QJsonObject{{"title", "First"}, {"prompt", "Alpha body"}});
        if (way.offlineStart) {
            auto earlier = f.makeServices();
            f.signIn(*earlier);
            QCoro::waitFor(earlier->sync()->pullDeltas());
            f.service.stop();
        }
        auto services = f.makeServices();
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
        ASSERT_EQ(services->auth()->isOffline(), way.offlineStart);
        auto* library = qobject_cast<LibrarySplitView*>(view.content());
        ASSERT_NE(library, nullptr);
        QListView* list = library->promptList()->list();
        ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 1; }, longWait));

        // The prompt picked, its Edit pressed and its title typed into.
        const QRect row = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(row.left() + 40, row.center().y()));
        QAbstractButton* edit = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                auto* detail = qobject_cast<PromptDetailView*>(library->detailWidget());
                return detail && (edit = detail->findChild<QAbstractButton*>(QStringLiteral("edit")));
            },
            longWait));
        edit->click();
        QPointer<PromptFormView> form;
        ASSERT_TRUE(waitUntil([&] { return (form = qobject_cast<PromptFormView*>(library->detailWidget())); },
                              longWait));
        form->titleField()->setFocus();
        form->titleField()->end(false);
        QTest::keyClicks(form->titleField(), " typed");

        way.end(f, *services);
        ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::signIn; }, longWait));
        EXPECT_FALSE(f.token->has_value());
        EXPECT_FALSE(services->api()->currentToken().has_value());
        EXPECT_TRUE(waitUntil([&] { return form.isNull(); }, longWait));
        cadrel::app::UnsavedEditsNotice* notice = services->sessionEndForms()->notice();
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        // Kept above the window it came from.
        EXPECT_EQ(notice->windowHandle()->transientParent(), view.windowHandle());
        ASSERT_EQ(notice->edits().size(), 1);
        EXPECT_EQ(notice->edits().first().heading, QString::fromUtf8("Changes to “First”"));
        EXPECT_EQ(notice->edits().first().fields.first(),
                  (UnsavedEdit::Field{QStringLiteral("Title"), QStringLiteral("First typed")}));
    }
}

namespace {

// Whether a label of the notice says `words`.
bool noticeSays(const cadrel::app::UnsavedEditsNotice* notice, const QString& words) {
    for (const QLabel* label : notice->findChildren<QLabel*>()) {
        if (label->text().contains(words))
            return true;
    }
    return false;
}

struct DetailEditor {
    const char* name;
    // Opens one of the detail view's editors as the user does, and types into it.
    std::function<void(PromptDetailView&)> typeInto;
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
             QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
             QTest::keyClicks(field, " and more");
         },
         {QStringLiteral("Description"), QStringLiteral("A short note and more")}},
        {"body",
         [](PromptDetailView& view) {
             QTest::mouseDClick(view.textPanel()->body()->editor()->viewport(), Qt::LeftButton);
             ASSERT_TRUE(view.textPanel()->isEditingInline());
             auto* editor = view.textPanel()->inlineEditor();
             QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
             QTest::keyClick(editor, Qt::Key_Return);
             QTest::keyClicks(editor, "Typed line");
         },
         {QStringLiteral("Prompt"), QStringLiteral("Alpha body\nTyped line")}},
        {"sample output",
         [](PromptDetailView& view) {
             view.tabButton(cadrel::app::DetailTab::output)->click();
             SampleOutputView* output = nullptr;
             ASSERT_TRUE(waitUntil([&] { return (output = view.findChild<SampleOutputView*>()); }, longWait));
             QAbstractButton* add = nullptr;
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
        if (testing::Test::HasFatalFailure())
            return;

        f.service.revokeToken(**f.token);
        services->sync()->requestSync();
        ASSERT_TRUE(waitUntil([&] { return view.model()->content() == Content::signIn; }, longWait));
        EXPECT_FALSE(services->api()->currentToken().has_value());
        cadrel::app::UnsavedEditsNotice* notice = services->sessionEndForms()->notice();
        ASSERT_NE(notice, nullptr);
        ASSERT_EQ(notice->edits().size(), 1);
        EXPECT_EQ(notice->edits().first().heading, QString::fromUtf8("Changes to “First”"));
        EXPECT_EQ(notice->edits().first().fields, QList<UnsavedEdit::Field>{editor.listed});
        EXPECT_TRUE(noticeSays(notice, QStringLiteral("Your session ended")));
    }
}
