// Text typed in the library window's edit form is never thrown away by something else taking the
// detail column: picking another prompt, another sidebar row, New Prompt, a search that hides the
// prompt or signing out asks first. "Keep Editing" leaves the form as it was and takes the list
// and the sidebar back to it; "Discard" goes on with what the user did.
#include "app/common/FocusedValues.h"
#include "app/detail/PromptDetailView.h"
#include "app/detail/PromptDetailWindow.h"
#include "app/editor/PromptFormView.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/PromptListView.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "app/sidebar/SidebarRow.h"
#include "app/sidebar/SidebarView.h"
#include "core/store/LibraryStore.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/DiscardQuestion.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace cadrel::test {
namespace {

using app::LibrarySection;
using Content = app::RootViewModel::Content;

class LibraryEditedFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_first = f.service.addPrompt(f.userId, QJsonObject{{"title", "First"}, {"prompt", "Alpha body"}});
        f.service.addPrompt(f.userId, QJsonObject{{"title", "Second"}, {"prompt", "Beta body"}});
        services = f.makeServices();
        f.signIn(*services);
        view = std::make_unique<app::RootView>(services.get(), &focused);
        view->resize(1100, 700);
        view->show();
        ASSERT_TRUE(waitUntil([&] { return view->model()->content() == Content::library; }));
        library = qobject_cast<app::LibrarySplitView*>(view->content());
        ASSERT_NE(library, nullptr);
        ASSERT_TRUE(waitUntil([&] { return list()->model()->rowCount() == 2; }));
        focused.setKeyWindow(view->window());
    }

    QListView* list() const { return library->promptList()->list(); }
    app::LibraryWindowState& state() const { return library->controller().state(); }

    int rowOf(const QString& title) const {
        for (int row = 0; row < list()->model()->rowCount(); ++row) {
            if (list()->model()->index(row, 0).data().toString() == title)
                return row;
        }
        return -1;
    }

    // A click on the row's title, as the user picks a prompt.
    void clickRow(const QString& title) {
        const int row = rowOf(title);
        ASSERT_GE(row, 0) << title.toStdString();
        const QRect rect = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(rect.left() + 40, rect.center().y()));
    }

    // Picks "First", presses its Edit button and types into the form's title.
    app::PromptFormView* editFirstAndType() {
        clickRow(QStringLiteral("First"));
        auto* detail = qobject_cast<app::PromptDetailView*>(library->detailWidget());
        EXPECT_NE(detail, nullptr);
        if (!detail)
            return nullptr;
        auto* edit = detail->findChild<QAbstractButton*>(QStringLiteral("edit"));
        EXPECT_NE(edit, nullptr);
        if (!edit)
            return nullptr;
        edit->click();
        EXPECT_TRUE(waitUntil([&] { return qobject_cast<app::PromptFormView*>(library->detailWidget()); }));
        auto* form = qobject_cast<app::PromptFormView*>(library->detailWidget());
        if (form) {
            form->titleField()->setFocus();
            form->titleField()->end(false);
            QTest::keyClicks(form->titleField(), " draft");
        }
        return form;
    }

public:
    static QMessageBox* question() { return shownDiscardQuestion(); }

    static void answer(QMessageBox* box, const QString& text) {
        QPointer<QMessageBox> guard = box;
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == text)
                b->click();
        }
        // Gone, not only hidden: what the answer set going has been delivered by then.
        EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));
    }

protected:
    ShellFixture f;
    std::unique_ptr<app::RootServices> services;
    app::FocusedValues focused{false};
    std::unique_ptr<app::RootView> view;
    app::LibrarySplitView* library = nullptr;
    qint64 m_first = 0;
};

TEST_F(LibraryEditedFormTest, EachWayOfLeavingAFormWithTypedTextAsksAndKeepEditingGoesBack) {
    app::SidebarView* sidebar = library->sidebar();
    const std::pair<const char*, std::function<void()>> leaves[] = {
        {"another prompt in the list", [&] { clickRow(QStringLiteral("Second")); }},
        {"Favorites in the sidebar", [&] { sidebar->scopeRow(app::LibraryScope::favorites)->click(); }},
        {"Stitches in the sidebar", [&] { sidebar->stitchesRow()->click(); }},
        {"New Prompt", [&] { focused.libraryWindowActions()->newPrompt(); }},
        {"a search that hides the prompt",
         [&] { QTest::keyClicks(library->promptList()->searchField(), QStringLiteral("eta")); }},
    };
    QPointer<app::PromptFormView> form = editFirstAndType();
    ASSERT_FALSE(form.isNull());
    for (const auto& [name, leave] : leaves) {
        SCOPED_TRACE(name);
        leave();
        QMessageBox* box = question();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Discard your changes?"));
        // The form stays in the column while the user is asked.
        EXPECT_EQ(library->detailWidget(), form.data());
        answer(box, QStringLiteral("Keep Editing"));

        EXPECT_TRUE(waitUntil([&] {
            return state().selectedPromptID() == m_first && state().editingPromptID() == m_first &&
                   state().section() == LibrarySection::prompts && !state().creatingNewPrompt() &&
                   state().selectedScope() == app::LibraryScope::all && state().searchQuery().isEmpty();
        }));
        EXPECT_TRUE(library->promptList()->searchField()->text().isEmpty());
        ASSERT_FALSE(form.isNull());
        EXPECT_EQ(library->detailWidget(), form.data());
        EXPECT_EQ(form->titleField()->text(), QStringLiteral("First draft"));
        // The list and the sidebar show the edited prompt's place again.
        EXPECT_TRUE(waitUntil([&] {
            const QModelIndexList selected = list()->selectionModel()->selectedIndexes();
            return selected.size() == 1 && selected.first().data().toString() == QStringLiteral("First");
        }));
        EXPECT_TRUE(waitUntil([&] {
            return sidebar->scopeRow(app::LibraryScope::all)->isSelected() &&
                   !sidebar->scopeRow(app::LibraryScope::favorites)->isSelected() &&
                   !sidebar->stitchesRow()->isSelected();
        }));
    }

    // "Discard" goes on with the pick; nothing was saved.
    clickRow(QStringLiteral("Second"));
    QMessageBox* box = question();
    ASSERT_NE(box, nullptr);
    answer(box, QStringLiteral("Discard"));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<app::PromptDetailView*>(library->detailWidget()); }));
    EXPECT_TRUE(waitUntil([&] { return form.isNull(); }));
    EXPECT_NE(state().selectedPromptID(), m_first);
    EXPECT_FALSE(state().editingPromptID().has_value());
    EXPECT_EQ(services->libraryStore()->prompt(m_first)->title(), QStringLiteral("First"));
}

TEST_F(LibraryEditedFormTest, AFormWithoutTypedTextGivesWayAtOnce) {
    clickRow(QStringLiteral("First"));
    auto* detail = qobject_cast<app::PromptDetailView*>(library->detailWidget());
    ASSERT_NE(detail, nullptr);
    detail->findChild<QAbstractButton*>(QStringLiteral("edit"))->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<app::PromptFormView*>(library->detailWidget()); }));
    clickRow(QStringLiteral("Second"));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<app::PromptDetailView*>(library->detailWidget()); }));
    EXPECT_NE(state().selectedPromptID(), m_first);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == QStringLiteral("discardQuestion") && top->isVisible());
}

TEST_F(LibraryEditedFormTest, SignOutWithTypedTextAsksAndDiscardStillLeavesNoToken) {
    QPointer<app::PromptFormView> form = editFirstAndType();
    ASSERT_FALSE(form.isNull());
    ASSERT_TRUE(f.token->has_value());

    emit library->sidebar()->signOutRequested();
    QMessageBox* box = question();
    ASSERT_NE(box, nullptr);
    answer(box, QStringLiteral("Keep Editing"));
    EXPECT_EQ(view->model()->content(), Content::library);
    EXPECT_TRUE(f.token->has_value());
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(form->titleField()->text(), QStringLiteral("First draft"));

    emit library->sidebar()->signOutRequested();
    box = question();
    ASSERT_NE(box, nullptr);
    answer(box, QStringLiteral("Discard"));
    ASSERT_TRUE(waitUntil([&] { return view->model()->content() == Content::signIn; }));
    EXPECT_FALSE(f.token->has_value());
    EXPECT_TRUE(services->libraryStore()->allPrompts(true).isEmpty());
}

// Picking a prompt in the list while a new prompt's form shows opens it when nothing was typed; with
// typed text it asks, as a pick during an edit does. The row still selected under the form counts as
// a pick too.
TEST_F(LibraryEditedFormTest, APickWhileCreatingOpensThePromptOrAsksAboutTypedText) {
    const auto openedAlone = [&](const QString& title) {
        return waitUntil([&] {
            auto* detail = qobject_cast<app::PromptDetailView*>(library->detailWidget());
            return detail && !state().creatingNewPrompt() && state().selectedVisiblePrompt() &&
                   state().selectedVisiblePrompt()->title() == title;
        });
    };
    const auto creating = [&] {
        focused.libraryWindowActions()->newPrompt();
        EXPECT_TRUE(waitUntil([&] { return qobject_cast<app::PromptFormView*>(library->detailWidget()); }));
        return qobject_cast<app::PromptFormView*>(library->detailWidget());
    };
    clickRow(QStringLiteral("First"));
    ASSERT_TRUE(openedAlone(QStringLiteral("First")));

    // Nothing typed: another row, then the row left selected under the form.
    for (const QString& title : {QStringLiteral("Second"), QStringLiteral("Second")}) {
        ASSERT_NE(creating(), nullptr);
        clickRow(title);
        EXPECT_TRUE(openedAlone(title)) << title.toStdString();
    }
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == QStringLiteral("discardQuestion") && top->isVisible());
    const std::optional<qint64> second = state().selectedPromptID();

    QPointer<app::PromptFormView> form = creating();
    ASSERT_FALSE(form.isNull());
    form->titleField()->setFocus();
    QTest::keyClicks(form->titleField(), "Weekly digest");
    for (const QString& title : {QStringLiteral("First"), QStringLiteral("Second")}) {
        SCOPED_TRACE(title.toStdString());
        clickRow(title);
        QMessageBox* box = question();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Discard this new prompt?"));
        EXPECT_EQ(library->detailWidget(), form.data());
        answer(box, QStringLiteral("Keep Editing"));
        EXPECT_TRUE(
            waitUntil([&] { return state().creatingNewPrompt() && state().selectedPromptID() == second; }));
        ASSERT_FALSE(form.isNull());
        EXPECT_EQ(library->detailWidget(), form.data());
        EXPECT_EQ(form->titleField()->text(), QStringLiteral("Weekly digest"));
        EXPECT_TRUE(waitUntil([&] {
            const QModelIndexList selected = list()->selectionModel()->selectedIndexes();
            return selected.size() == 1 && selected.first().data().toString() == QStringLiteral("Second");
        }));
    }

    clickRow(QStringLiteral("First"));
    QMessageBox* box = question();
    ASSERT_NE(box, nullptr);
    answer(box, QStringLiteral("Discard"));
    EXPECT_TRUE(openedAlone(QStringLiteral("First")));
    EXPECT_TRUE(waitUntil([&] { return form.isNull(); }));
    EXPECT_EQ(services->libraryStore()->allPrompts(true).size(), 2) << "nothing was saved";
}

// Sign-out ends the session for every window: each form holding typed text, in the library window
// or in a prompt's own window, is asked about once for one sign-out, and "Keep Editing" on any of
// them keeps the session. Both ways the library window offers (its account menu and the command
// palette) ask alike.
TEST_F(LibraryEditedFormTest, SignOutAsksAboutTheFormsOfEveryWindowOnceEach) {
    // Every question shown, by the form it is about.
    struct Asked : QObject {
        QList<QPointer<QWidget>> forms;
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* box = qobject_cast<QMessageBox*>(watched);
            if (event->type() == QEvent::Show && box &&
                box->objectName() == QStringLiteral("discardQuestion"))
                forms.append(box->parentWidget());
            return false;
        }
    } asked;
    qApp->installEventFilter(&asked);

    QPointer<app::PromptFormView> inLibrary = editFirstAndType();
    ASSERT_FALSE(inLibrary.isNull());
    // The second prompt's own window, with its edit form and typed text.
    qint64 secondId = 0;
    for (const core::CachedPromptPtr& p : services->libraryStore()->allPrompts(true)) {
        if (p->title() == QStringLiteral("Second"))
            secondId = p->id();
    }
    ASSERT_NE(secondId, 0);
    // Closed and deleted by itself when the session ends.
    QPointer<app::PromptDetailWindow> window =
        new app::PromptDetailWindow(services->detailServices(), secondId);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window->detailView() != nullptr; }));
    auto* edit = window->detailView()->findChild<QAbstractButton*>(QStringLiteral("edit"));
    ASSERT_NE(edit, nullptr);
    edit->click();
    QPointer<app::PromptFormView> inWindow;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (app::PromptFormView* form : top->findChildren<app::PromptFormView*>()) {
                if (form != inLibrary.data() && form->isVisible())
                    inWindow = form;
            }
        }
        return !inWindow.isNull();
    }));
    inWindow->titleField()->setFocus();
    inWindow->titleField()->end(false);
    QTest::keyClicks(inWindow->titleField(), " kept");

    const std::pair<const char*, std::function<void()>> signOuts[] = {
        {"the account menu",
         [&] {
             QMenu* menu = library->sidebar()->accountMenuButton()->menu();
             ASSERT_NE(menu, nullptr);
             QAction* signOut = menu->actions().last();
             ASSERT_EQ(signOut->text(), QStringLiteral("Sign out"));
             signOut->trigger();
         }},
        {"the command palette",
         [&] {
             focused.libraryWindowActions()->openCommandPalette();
             auto* palette = qobject_cast<app::CommandPalette*>(
                 library->presentedSheet(app::LibrarySheet::commandPalette));
             ASSERT_NE(palette, nullptr);
             QTest::keyClicks(palette->searchField(), "sign");
             QTest::keyClick(palette->searchField(), Qt::Key_Return);
         }},
    };
    // First: the library window's form, then the other window's, where "Keep Editing" stops it.
    signOuts[0].second();
    QMessageBox* box = question();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), inLibrary.data());
    answer(box, QStringLiteral("Discard"));
    ASSERT_TRUE(waitUntil([&] { return question() && question()->parentWidget() == inWindow.data(); }));
    answer(question(), QStringLiteral("Keep Editing"));
    EXPECT_EQ(view->model()->content(), Content::library);
    EXPECT_TRUE(f.token->has_value());
    ASSERT_FALSE(inWindow.isNull());
    EXPECT_EQ(inWindow->titleField()->text(), QStringLiteral("Second kept"));
    EXPECT_EQ(asked.forms.size(), 2);

    // Then: only the form still holding what the user kept is asked about; "Discard" ends the session.
    asked.forms.clear();
    signOuts[1].second();
    box = question();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), inWindow.data());
    answer(box, QStringLiteral("Discard"));
    ASSERT_TRUE(waitUntil([&] { return view->model()->content() == Content::signIn; }));
    EXPECT_FALSE(f.token->has_value());
    EXPECT_TRUE(services->libraryStore()->allPrompts(true).isEmpty());
    ASSERT_EQ(asked.forms.size(), 1);
    EXPECT_EQ(asked.forms.at(0).data(), inWindow.data());
    qApp->removeEventFilter(&asked);

    // Signed out, the prompt's own window is gone with its edit sheet: nothing of the account's
    // prompt stays on screen or could come back over another account's prompt of the same id.
    EXPECT_TRUE(waitUntil([&] { return inWindow.isNull(); })) << "the discarded form is gone";
    EXPECT_TRUE(waitUntil([&] { return window.isNull(); })) << "the prompt's window is gone";
    delete window.data();
}

// Closing the library window would take the form with it: it asks too.
TEST(LibraryWindowClose, AWindowWithTypedTextClosesOnlyOnDiscard) {
    ShellFixture f;
    f.service.addPrompt(f.userId, QJsonObject{{"title", "First"}, {"prompt", "Alpha body"}});
    auto services = f.makeServices();
    f.signIn(*services);
    app::FocusedValues focused(false);
    QPointer<app::MainWindow> window = new app::MainWindow(services.get(), &focused, nullptr);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window->rootView()->model()->content() == Content::library; }));
    auto* library = qobject_cast<app::LibrarySplitView*>(window->rootView()->content());
    ASSERT_NE(library, nullptr);
    QListView* list = library->promptList()->list();
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 1; }));
    list->setCurrentIndex(list->model()->index(0, 0));
    library->controller().state().setEditingPromptID(library->controller().state().selectedPromptID());
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<app::PromptFormView*>(library->detailWidget()); }));
    auto* form = qobject_cast<app::PromptFormView*>(library->detailWidget());
    QTest::keyClicks(form->bodyEditor(), "more ");

    window->close();
    QMessageBox* box = LibraryEditedFormTest::question();
    ASSERT_NE(box, nullptr);
    LibraryEditedFormTest::answer(box, QStringLiteral("Keep Editing"));
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());

    window->close();
    box = LibraryEditedFormTest::question();
    ASSERT_NE(box, nullptr);
    LibraryEditedFormTest::answer(box, QStringLiteral("Discard"));
    EXPECT_TRUE(waitUntil([&] { return window.isNull(); }));
}

} // namespace
} // namespace cadrel::test
