// The questions that destroy or throw away, opened as the user opens them on a real X server: each
// opens with the keyboard focus on the button that keeps things, so Space keeps them and Return
// presses neither button.
#include "app/common/PromptEditorOpener.h"
#include "app/detail/PromptDetailView.h"
#include "app/editor/PromptFormView.h"
#include "app/library-tools/TemplateGallerySheet.h"
#include "app/library-model/LibrarySheet.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/PromptListModel.h"
#include "app/library/PromptListView.h"
#include "app/playground/PlaygroundController.h"
#include "app/playground/PlaygroundModel.h"
#include "app/settings/AppSettings.h"
#include "app/shell/AppCommands.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/MainWindow.h"
#include "app/shell/PlaygroundComposition.h"
#include "app/shell/RootServices.h"
#include "app/shell/SignOutQuestion.h"
#include "app/sidebar/SidebarRow.h"
#include "app/sidebar/SidebarView.h"
#include "app/stitches/StitchDeleteConfirmModal.h"
#include "core/store/LibraryStore.h"
#include "core/sync/LocalWrites.h"
#include "tests/shell/RunningLibrary.h"
#include "tests/support/KeyReleases.h"
#include "tests/support/DiscardQuestion.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/Xdotool.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

using namespace cadrel::app;
using cadrel::test::KeyReleases;
using cadrel::test::waitUntil;
using cadrel::test::xdotool;

namespace {

// Goes through the windows of the whole application, because a question is a window of its own.
// Message boxes and the stitch dialog count as questions; other dialogs, such as the editor, do
// not. Returns null while nothing is shown, so callers poll it.
QDialog* shownQuestion(const QWidget* besides = nullptr) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (dialog && dialog != besides && dialog->isVisible() &&
            (qobject_cast<QMessageBox*>(dialog) || dialog->objectName() == "StitchDeleteConfirmModal"))
            return dialog;
    }
    return nullptr;
}

// Whether the focused button is drawn with its focus mark: it looks different drawn without the
// focus. Qt's styles draw the mark only once the keyboard has moved the focus in the window.
bool drawnFocused(QPushButton* button) {
    // A button without the focus has no mark to compare, and going on would hand it a focus it did
    // not have.
    if (!button->hasFocus())
        return false;
    const QImage focused = button->grab().toImage();
    button->clearFocus();
    const QImage unfocused = button->grab().toImage();
    // Puts the focus back where it was, because the tests go on to press keys that are meant for
    // this button.
    button->setFocus(Qt::OtherFocusReason);
    return focused != unfocused;
}

// Saves a picture of a question for a person to look at.
void saveShot(QWidget* shown, const QString& name) {
    // The folder comes from the environment, or is the temporary one when the variable is not set.
    // A picture that cannot be written fails the test.
    const QString folder = qEnvironmentVariable("CADREL_SCREENSHOTS", QDir::tempPath());
    EXPECT_TRUE(shown->grab().save(folder + "/cadrel-question-" + name + ".png"));
}

// Used in failure messages to name what holds the focus: a button by its text, another widget by
// its class, and "nothing" when there is no focus.
std::string describe(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QPushButton*>(widget))
        return button->text().toStdString();
    return widget ? widget->metaObject()->className() : "nothing";
}

struct Running : cadrel::test::RunningLibrary {
    Running() { window->resize(1024, 700); }

    // Prompt > Move to Trash's key, pressed with the prompt selected in the list.
    void pressMoveToTrash() {
        // The key below goes through the X server to whichever window is active, so the window has
        // to be active and the list focused first. A failed ASSERT leaves just this function; the
        // calling test goes on and fails when no question appears.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        library->controller().state().setSelectedPromptID(promptId);
        library->promptList()->list()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return library->promptList()->list()->hasFocus(); }));
        xdotool({"key", "ctrl+BackSpace"});
    }
};

// A case opens its question and tells whether the thing asked about is lost. The loop asks that
// after Return and again after Space, and both times the answer has to be no.
struct QuestionCase {
    const char* name;
    std::function<void(Running&)> open;
    // True once what the question is about is gone.
    std::function<bool(Running&)> destroyed;
};

} // namespace

TEST(DestructiveQuestions, EachOpensOnTheButtonThatKeepsThings) {
    Running running;
    // Set by the callback that runs when the user agrees to the loss. It is shared because the
    // callbacks hold copies of it, and it is cleared before each case.
    auto said = std::make_shared<bool>(false);
    // Filled in by the case that opens the editor's window. It turns null by itself when that
    // window is destroyed, and the loop uses it to leave the window out of the search and to close
    // it afterwards.
    QPointer<QDialog> editor;
    const QList<QuestionCase> cases{
        {"Move to Trash?", [](Running& r) { r.pressMoveToTrash(); },
         [](Running& r) { return r.store().prompt(r.promptId)->isSoftDeleted(); }},
        {"Delete Permanently",
         [](Running& r) {
             // The prompt is put in the trash directly, without the question of the case before,
             // and the list is switched to the trash. The menu is built once the list shows its
             // one row.
             ASSERT_TRUE(r.library->controller().writes().moveToTrash(r.store().prompt(r.promptId)));
             r.library->sidebar()->scopeRow(LibraryScope::trash)->click();
             ASSERT_TRUE(waitUntil([&] { return r.library->promptList()->model()->rowCount() == 1; }));
             // Built without a parent, so the pointer owns the menu and deletes it when this
             // function ends. The question it opens has to outlive it.
             std::unique_ptr<QMenu> menu(r.library->promptList()->contextMenuFor(r.promptId, nullptr));
             ASSERT_TRUE(menu);
             for (QAction* item : menu->actions()) {
                 if (item->text() == "Delete Permanently")
                     item->trigger();
             }
         },
         [](Running& r) { return r.store().prompt(r.promptId) == nullptr; }},
        {"Discard your changes?",
         [&editor](Running& r) {
             r.services().promptEditors().editPrompt(r.promptId, r.window);
             PromptFormView* form = nullptr;
             ASSERT_TRUE(waitUntil([&] {
                 form = nullptr;
                 // The form sits in a window the test has no pointer to, so the visible windows
                 // are searched until one contains a form.
                 for (QWidget* top : QApplication::topLevelWidgets()) {
                     if (top->isVisible() && !form)
                         form = top->findChild<PromptFormView*>();
                 }
                 return form != nullptr;
             }));
             editor = qobject_cast<QDialog*>(form->window());
             form->titleField()->selectAll();
             QTest::keyClicks(form->titleField(), "Typed title");
             ASSERT_EQ(form->titleField()->text(), "Typed title");
             // Cancelling with a changed title is what brings up the question.
             form->cancelButton()->click();
         },
         [&editor](Running&) {
             // The typed title is what could be lost: the case counts as destroyed when the form
             // is gone or its field says something else.
             auto* form = editor ? editor->findChild<PromptFormView*>() : nullptr;
             return !form || form->titleField()->text() != "Typed title";
         }},
        {"Discard your Playground text?",
         [said](Running& r) {
             // Text typed in the Playground is what makes the sign-out ask. The callback runs once
             // the text may be thrown away, so a set flag means that it was given up.
             r.services().playground()->controller().model().setUserMessage("Typed in the Playground");
             SignOutQuestion::askThen(r.store(), r.services().playground()->controller().model(),
                                      [said] { *said = true; });
         },
         [said](Running&) { return *said; }},
        {"Sign out and lose your unsent changes?",
         [said](Running&) { SignOutQuestion::askAboutUnsent(2, [said] { *said = true; }); },
         [said](Running&) { return *said; }},
        {"Reset local cache?",
         [](Running& r) {
             // Opens Settings, where the button is looked for by its text among the visible
             // windows.
             r.app->commands()->action(QString::fromUtf8("Preferences\u2026"))->trigger();
             QPushButton* reset = nullptr;
             ASSERT_TRUE(waitUntil([&] {
                 for (QWidget* top : QApplication::topLevelWidgets()) {
                     for (QPushButton* button : top->findChildren<QPushButton*>()) {
                         if (top->isVisible() &&
                             button->text() == QString::fromUtf8("Reset local cache\u2026"))
                             reset = button;
                     }
                 }
                 return reset != nullptr;
             }));
             // The question opens over Settings, so that window is made the active one before its
             // button is clicked.
             reset->window()->activateWindow();
             reset->click();
         },
         [](Running& r) { return r.store().prompt(r.promptId) == nullptr; }},
        {"Delete this stitch?",
         [said](Running& r) { StitchDeleteConfirmModal::present([said] { *said = true; }, r.window); },
         [said](Running&) { return *said; }},
    };
    // These count releases of the two keys as they reach the application. Without them, "nothing
    // happened" could also mean that the key had not arrived yet.
    KeyReleases returns(Qt::Key_Return);
    KeyReleases spaces(Qt::Key_Space);
    for (const QuestionCase& question : cases) {
        SCOPED_TRACE(question.name);
        *said = false;
        // The opening call has to return while its question is still on screen; a question that
        // ran its own loop until answered would hold the test here.
        question.open(running);
        QPointer<QDialog> box;
        ASSERT_TRUE(waitUntil([&] { return (box = shownQuestion(editor)) != nullptr; }));
        // The window that opened the question (Settings, just opened) may be activated once more
        // after it on a loaded server; activating the question again gives it back the focus it
        // opened with, which is what is checked.
        ASSERT_TRUE(waitUntil([&] {
            if (box && QApplication::activeWindow() != box)
                box->activateWindow();
            return box && QApplication::activeWindow() == box;
        }));

        // The question is asked in the box, not only in its window's title.
        if (const auto* message = qobject_cast<const QMessageBox*>(box.data())) {
            EXPECT_EQ(message->text(), message->windowTitle());
        }

        // A message box names the button that Escape stands for, and that is the one that keeps
        // things. The stitch dialog is not a message box, so its button is found by object name.
        QPushButton* safe = nullptr;
        if (auto* message = qobject_cast<QMessageBox*>(box.data()))
            safe = qobject_cast<QPushButton*>(message->escapeButton());
        else
            safe = box->findChild<QPushButton*>("cancel");
        ASSERT_NE(safe, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), safe) << "focus on: " << describe(QApplication::focusWidget());
        EXPECT_TRUE(drawnFocused(safe)) << "no focus mark before any key";
        if (QString(question.name) == "Move to Trash?")
            saveShot(box, "light");

        // Return presses neither button.
        int before = returns.count;
        xdotool({"key", "Return"});
        // Waits for the release and not just the press, so the key has been dealt with in full
        // before the box is looked at.
        ASSERT_TRUE(waitUntil([&] { return returns.count > before; }));
        EXPECT_TRUE(box && box->isVisible());
        EXPECT_FALSE(question.destroyed(running));

        // Space presses the focused button: the question closes and nothing is lost.
        if (box && box->isVisible()) {
            // Space acts on the focused button of the active window, so the box is made active
            // again before the key is sent.
            box->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(box));
            before = spaces.count;
            xdotool({"key", "space"});
            ASSERT_TRUE(waitUntil([&] { return spaces.count > before; }));
            // Either way of closing counts: the box may be hidden, or already deleted, in which
            // case the pointer is null.
            EXPECT_TRUE(waitUntil([&] { return !box || !box->isVisible(); }));
        }
        // Asked once more, because closing the question with Space could itself have carried out
        // the loss.
        EXPECT_FALSE(question.destroyed(running));

        // Reached with the box still open when one of the checks above has failed. Rejecting it
        // keeps the next case from finding this question instead of its own.
        if (box && box->isVisible())
            box->reject();
        ASSERT_TRUE(waitUntil([&] { return !box || !box->isVisible(); }));
        // What the case left open goes, and the prompt is live again for the next one.
        if (editor) {
            // Typing the prompt's own title back leaves no change in the form, so the window
            // closes without asking again.
            QLineEdit* title = editor->findChild<PromptFormView*>()->titleField();
            title->selectAll();
            QTest::keyClicks(title, "Weekly");
            editor->close();
            ASSERT_TRUE(waitUntil([&] { return !editor || !editor->isVisible(); }));
            editor = nullptr;
        }
        // Closes what a case opened besides the main window, for example Settings, which would
        // otherwise be searched and activated in the cases that follow.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != running.window && top->isVisible() && !qobject_cast<QMenu*>(top))
                top->close();
        }
        // One of the cases leaves the sidebar on the trash, and the others need the prompt in the
        // ordinary list.
        running.library->sidebar()->scopeRow(LibraryScope::all)->click();
        if (const auto prompt = running.store().prompt(running.promptId); prompt && prompt->isSoftDeleted()) {
            ASSERT_TRUE(running.library->controller().writes().restore(prompt));
        }
        // Gives up the text one case typed into the Playground, so that it cannot raise a question
        // later on.
        running.services().playground()->controller().model().letTypedTextGo();
    }
}

namespace {

// A click of the pointer at `at` in `widget`.
void clickAt(QWidget* widget, QPoint at) {
    // The click is made by the X server's own pointer, which knows screen positions and not
    // widgets. The widget must therefore be on screen, and whatever lies on top at that point
    // receives the click.
    const QPoint global = widget->mapToGlobal(at);
    xdotool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"});
}

// A click on the list's row of the prompt titled `title`.
void clickRow(Running& r, const QString& title) {
    QListView* list = r.library->promptList()->list();
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        if (index.data().toString() == title) {
            // The rectangle is in the coordinates of the viewport, not of the list, so the click
            // is mapped from the viewport: 40 pixels in from the left edge of the row and half way
            // down it.
            const QRect rect = list->visualRect(index);
            clickAt(list->viewport(), QPoint(rect.left() + 40, rect.center().y()));
            return;
        }
    }
    // Marks the test as failed but lets it go on, since this helper has no result its caller could
    // check.
    ADD_FAILURE() << "no row " << title.toStdString();
}

// Polls because a form can appear some time after the action that opens it. Hidden forms are
// passed over, and null comes back if none shows in time, so the caller has to check.
PromptFormView* formIn(QWidget* where) {
    PromptFormView* form = nullptr;
    waitUntil([&] {
        for (PromptFormView* each : where->findChildren<PromptFormView*>()) {
            if (each->isVisible())
                form = each;
        }
        return form != nullptr;
    });
    return form;
}

// One way of losing the keyboard while typing: how the form is opened, what takes the user away
// from it, and the text the question must then show.
struct KeptForm {
    const char* name;
    // Opens the form; the window it shows in.
    std::function<QWidget*(Running&)> open;
    // What takes the user away from the form once the title is typed.
    std::function<void(Running&, PromptFormView*)> leave;
    const char* question;
};

} // namespace

// A question about typed text answered "Keep Editing" gives the keyboard back to the field the user
// was typing in, though what set the question going (a click on another prompt in the list, the
// form's Cancel button) had taken it: Ctrl+S then saves what was typed.
TEST(DestructiveQuestions, KeepEditingGivesTheKeyboardBackToWhereTheUserTyped) {
    Running running;
    // Has to be on the service before the gallery opens, since the gallery loads its templates
    // from there.
    running.fixture.service.addTemplate({{"title", "Standup notes"}, {"prompt", "List what was done."}});
    // The order of the cases matters. A saved title is "Kept " followed by the name of its case,
    // and the second case clicks the row "Kept a new prompt from a template", which exists once
    // the first has saved.
    const QList<KeptForm> cases{
        {"a new prompt from a template",
         [](Running& r) -> QWidget* {
             r.app->commands()->action(QString::fromUtf8("New from Template\u2026"))->trigger();
             TemplateGallerySheet* gallery = nullptr;
             // EXPECT is used because this function returns a value, and GoogleTest's ASSERT
             // macros work just in functions that return nothing. The wait covers loading as well,
             // so that there is a first template to take.
             EXPECT_TRUE(waitUntil([&] {
                 gallery = qobject_cast<TemplateGallerySheet*>(
                     r.library->presentedSheet(LibrarySheet::templatesForCreate));
                 return gallery && !gallery->isLoading() && !gallery->filteredTemplates().isEmpty();
             }));
             gallery->choose(gallery->filteredTemplates().first());
             return r.window;
         },
         [](Running& r, PromptFormView*) { clickRow(r, "Weekly"); }, "Discard this new prompt?"},
        {"the edit form in the detail column",
         [](Running& r) -> QWidget* {
             // The prompt is selected first and then set to be edited. The form opens inside the
             // main window, so that is the window returned.
             r.library->controller().state().setSelectedPromptID(r.promptId);
             r.library->controller().state().setEditingPromptID(r.promptId);
             return r.window;
         },
         [](Running& r, PromptFormView*) { clickRow(r, "Kept a new prompt from a template"); },
         "Discard your changes?"},
        {"the editor's window",
         [](Running& r) -> QWidget* {
             r.services().promptEditors().editPrompt(r.promptId, r.window);
             QWidget* sheet = nullptr;
             EXPECT_TRUE(waitUntil([&] {
                 // The main window is left out because it can hold a form of its own, in the
                 // detail column, and would then be taken for the editor's window.
                 for (QWidget* top : QApplication::topLevelWidgets()) {
                     if (top != r.window && top->isVisible() && top->findChild<PromptFormView*>())
                         sheet = top;
                 }
                 return sheet != nullptr;
             }));
             return sheet;
         },
         [](Running&, PromptFormView* form) { clickAt(form->cancelButton(), form->cancelButton()->rect().center()); },
         "Discard your changes?"},
    };
    for (const KeptForm& kept : cases) {
        SCOPED_TRACE(kept.name);
        QWidget* window = kept.open(running);
        ASSERT_NE(window, nullptr);
        // Saving makes the form go away, possibly by deleting it. This pointer turns null then and
        // can still be tested at the end.
        const QPointer<PromptFormView> form = formIn(window);
        ASSERT_FALSE(form.isNull());
        const QString typed = QStringLiteral("Kept %1").arg(kept.name);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // Stands for a click into the field. A line edit selects its text when reached with Tab
        // but not here, hence the Ctrl+A before typing, which makes the new title replace the old
        // one.
        form->titleField()->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(waitUntil([&] { return form->titleField()->hasFocus(); }));
        xdotool({"key", "ctrl+a"});
        cadrel::test::typeKeys(typed);
        // The keys travel through the X server and arrive one by one, so the test waits until the
        // field holds the whole title before moving away.
        ASSERT_TRUE(waitUntil([&] { return form->titleField()->text() == typed; }));

        kept.leave(running, form);
        QMessageBox* box = cadrel::test::shownDiscardQuestion();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), kept.question);
        // The box deletes itself after it is answered, and the wait below is for that. From then
        // on neither the box nor its button may be touched.
        QPointer<QMessageBox> guard = box;
        QAbstractButton* keep = box->escapeButton();
        // The pointer needs the box to be on screen; a click sent earlier would land on the window
        // behind it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        clickAt(keep, keep->rect().center());
        ASSERT_TRUE(waitUntil([&] { return guard.isNull(); }));

        // Keep Editing must leave the same form in place, not a fresh one with the old title.
        ASSERT_FALSE(form.isNull());
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == form->titleField(); }))
            << "focus on: " << describe(QApplication::focusWidget());
        EXPECT_EQ(form->titleField()->text(), typed);
        // No click comes before this key, so it reaches the form just because the focus went back
        // to the field.
        xdotool({"key", "ctrl+s"});
        // Saved: the form gives way and the list names the prompt so.
        QAbstractItemModel* rows = running.library->promptList()->list()->model();
        // Looks in the store and not in the form, so the title counts as saved once a prompt there
        // carries it.
        const auto saved = [&] {
            for (const auto& prompt : running.store().allPrompts()) {
                if (prompt->title() == typed)
                    return true;
            }
            return false;
        };
        // Three things have to come together: the prompt is stored, the form is hidden or deleted,
        // and the list has a row with the title. The row matters to the next case too, which may
        // click it.
        EXPECT_TRUE(waitUntil([&] {
            return saved() && (!form || !form->isVisible()) &&
                   !rows->match(rows->index(0, 0), Qt::DisplayRole, typed, 1, Qt::MatchExactly).isEmpty();
        })) << "not saved";
    }
}

// Switched to dark in Settings > Appearance, the first question, sheet and menu shown after are dark
// from their first frame, not only from the next showing.
TEST(DestructiveQuestions, WhatOpensFirstAfterALiveSwitchToDarkIsDark) {
    Running running;
    running.app->commands()->action(QString::fromUtf8("Preferences\u2026"))->trigger();
    QPushButton* dark = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (QPushButton* button : top->findChildren<QPushButton*>()) {
                if (top->isVisible() && button->text() == "Dark")
                    dark = button;
            }
        }
        return dark != nullptr;
    }));
    // Kept before the click so that Settings can be closed afterwards. What is opened next then
    // comes up without Settings in the way.
    QWidget* settings = dark->window();
    dark->click();
    ASSERT_EQ(running.services().appSettings()->appearanceMode(), AppearanceMode::dark);
    settings->close();

    // Looks at one pixel, half way across and 3 pixels down: in a picture 400 wide that is (200,
    // 3). Lightness runs from 0 to 255, and below 100 counts as dark. There is no second try, so a
    // window that turns dark later fails.
    const auto isDark = [](QWidget* shown) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(shown));
        const QImage first = shown->grab().toImage();
        const QColor corner = first.pixelColor(first.width() / 2, 3);
        EXPECT_LT(corner.lightness(), 100) << corner.name().toStdString();
    };
    {
        SCOPED_TRACE("Move to Trash?");
        running.pressMoveToTrash();
        QPointer<QDialog> box;
        ASSERT_TRUE(waitUntil([&] { return (box = shownQuestion()) != nullptr; }));
        isDark(box);
        // Another window may take the activation back after the box has opened, so the box is
        // activated again until it holds it. The focus check below depends on that.
        ASSERT_TRUE(waitUntil([&] {
            if (box && QApplication::activeWindow() != box)
                box->activateWindow();
            return box && QApplication::activeWindow() == box;
        }));
        auto* safe = qobject_cast<QPushButton*>(qobject_cast<QMessageBox*>(box.data())->escapeButton());
        ASSERT_NE(safe, nullptr);
        EXPECT_TRUE(drawnFocused(safe)) << "no focus mark before any key";
        saveShot(box, "dark");
        // Answers no, so the prompt is still there when its menu is opened further down.
        box->reject();
    }
    {
        SCOPED_TRACE("Keyboard Shortcuts");
        running.app->commands()->action("Keyboard Shortcuts")->trigger();
        QWidget* sheet = nullptr;
        // The sheet is not there at once after the command, so it is polled for until the library
        // reports it as shown.
        ASSERT_TRUE(waitUntil([&] {
            return (sheet = running.library->presentedSheet(LibrarySheet::shortcutsHelp)) != nullptr;
        }));
        isDark(sheet);
        sheet->close();
    }
    {
        SCOPED_TRACE("the list's menu");
        std::unique_ptr<QMenu> menu(running.library->promptList()->contextMenuFor(running.promptId, nullptr));
        ASSERT_TRUE(menu);
        // popup() returns at once, whereas exec() would wait for a choice and the colour would not
        // be checked until the menu had gone.
        menu->popup(running.window->geometry().center());
        isDark(menu.get());
        menu->close();
    }
}
