// The prompt editor in the running application under a real X server: Ctrl+N opens the new prompt
// form, typed keys fill it, Ctrl+S creates the prompt on the service and the list shows it.
#include "app/common/PromptEditorOpener.h"
#include "app/editor/PromptFormModel.h"
#include "app/editor/PromptFormView.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/PromptListModel.h"
#include "app/library/PromptListView.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootServices.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/Xdotool.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace cadrel::app;
using cadrel::test::ShellFixture;
using cadrel::test::typeKeys;
using cadrel::test::waitUntil;
using cadrel::test::xdotool;

namespace {

// Returns the first descendant of type T that is visible, or null. Hidden ones are passed over, so
// a null result also serves as the sign that a form has closed.
template <typename T> T* visibleChild(QWidget* root) {
    for (T* child : root->findChildren<T*>()) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

// Reads the titles from the model rather than the screen, so rows scrolled out of view count as
// well.
QStringList listTitles(LibrarySplitView* library) {
    QStringList titles;
    QAbstractItemModel* model = library->promptList()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        titles << model->index(row, 0).data().toString();
    return titles;
}

} // namespace

TEST(EditorX11, CtrlNTypeAndSaveCreatesThePrompt) {
    // Declared before the app, so it is destroyed after the app that was built from its options.
    ShellFixture fixture;
    CadrelMacApp app(fixture.options());
    fixture.signIn(*app.services());
    MainWindow* window = app.openMainWindow();
    // xdotool sends keys to whatever window has the X focus, so the window must be active before
    // the first shortcut.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    LibrarySplitView* library = nullptr;
    // The condition assigns library on each poll, so the pointer is set once the wait succeeds.
    // The waits for the form below work the same way.
    ASSERT_TRUE(waitUntil([&] { return (library = visibleChild<LibrarySplitView>(window)) != nullptr; }));

    xdotool({"key", "ctrl+n"});
    PromptFormView* form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = visibleChild<PromptFormView>(window)) != nullptr; }));
    EXPECT_EQ(form->heading()->text(), "New Prompt");
    // Typing before the field has focus would send the first letters elsewhere.
    ASSERT_TRUE(waitUntil([&] { return form->titleField()->hasFocus(); }));

    typeKeys("Weekly summary");
    xdotool({"key", "Tab"});
    ASSERT_TRUE(waitUntil([&] { return form->bodyEditor()->hasFocus(); }));
    typeKeys("Summarise {{topic}} for {{audience}}");
    // The status follows the typed text: topic and audience make two variables.
    ASSERT_TRUE(waitUntil([&] { return form->bodyStatus()->text() == "2 variables"; }));
    form->tagField()->setFocus();
    typeKeys("Work,#Notes");
    // After Return the typed text stands as two tags, split at the comma, in lower case and
    // without the "#".
    xdotool({"key", "Return"});
    // (The tag field got the focus before these keys were sent.)
    ASSERT_TRUE(waitUntil([&] { return form->model().tags == QStringList({"work", "notes"}); }));
    EXPECT_EQ(form->titleField()->text(), "Weekly summary");

    xdotool({"key", "ctrl+s"});
    // Saving reaches the service asynchronously, so the test polls until exactly one prompt is
    // there.
    ASSERT_TRUE(waitUntil([&] { return fixture.service.prompts(fixture.userId).size() == 1; }));
    const QJsonObject created = fixture.service.prompts(fixture.userId).at(0).toObject();
    EXPECT_EQ(created.value("title").toString(), "Weekly summary");
    // The service's record holds the body under "prompt".
    EXPECT_EQ(created.value("prompt").toString(), "Summarise {{topic}} for {{audience}}");
    EXPECT_EQ(created.value("tags").toArray(), (QJsonArray{"work", "notes"}));
    ASSERT_TRUE(waitUntil([&] { return listTitles(library).contains("Weekly summary"); }));
    // The form closed: the detail column shows the new prompt.
    ASSERT_TRUE(waitUntil([&] { return visibleChild<PromptFormView>(window) == nullptr; }));

    // Editing it in the detail column: saved locally at once, then sent with its version note.
    const qint64 id = created.value("id").toInteger();
    // Starts the edit through the window state, not through a click or key. The form is then
    // looked up again, because the one used for creating has gone.
    library->controller().state().setEditingPromptID(id);
    ASSERT_TRUE(waitUntil([&] { return (form = visibleChild<PromptFormView>(window)) != nullptr; }));
    EXPECT_EQ(form->heading()->text(), "Edit Prompt");
    EXPECT_TRUE(form->versionSection()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return form->titleField()->hasFocus(); }));
    // Selects the whole old title, so the typed one replaces it instead of being added to it.
    xdotool({"key", "ctrl+a"});
    typeKeys("Weekly digest");
    // The keys are queued in the X server: wait until they have arrived before moving the focus.
    ASSERT_TRUE(waitUntil([&] { return form->model().title == "Weekly digest"; }));
    form->versionNoteField()->setFocus();
    typeKeys("Shorter title");
    ASSERT_TRUE(waitUntil([&] { return form->model().versionNote == "Shorter title"; }))
        << form->model().title.toStdString() << "|" << form->model().versionNote.toStdString() << "|"
        << form->versionNoteField()->text().toStdString() << "|" << form->versionNoteField()->hasFocus()
        << "|"
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    // Checks that none of the note's keys landed in the title after the focus moved.
    EXPECT_EQ(form->model().title, "Weekly digest");
    xdotool({"key", "ctrl+s"});
    const bool listed = waitUntil([&] { return listTitles(library).contains("Weekly digest"); });
    ASSERT_TRUE(listed) << listTitles(library).join("|").toStdString();
    ASSERT_TRUE(waitUntil([&] {
        // A missing prompt becomes an empty object with an empty title, so the poll just goes on.
        return fixture.service.prompt(fixture.userId, id).value_or(QJsonObject()).value("title").toString() ==
               "Weekly digest";
    }));
    // Saving also ends the editing state that was set by hand above.
    EXPECT_FALSE(library->controller().state().editingPromptID().has_value());

    // The sheet other features open: Escape closes it and changes nothing.
    app.services()->promptEditors().editPrompt(id, window);
    PromptFormView* sheetForm = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The sheet is a top-level window of its own. The main window is skipped, so a form in its
        // detail column cannot be taken for the sheet, and sheetForm is assigned inside the
        // condition.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != window && top->isVisible() && (sheetForm = top->findChild<PromptFormView*>()))
                return true;
        }
        return false;
    }));
    EXPECT_EQ(sheetForm->window()->size(), QSize(720, 640));
    // Closing may delete the sheet. QPointer turns null then, where a plain pointer would dangle,
    // so the last wait can accept a deleted sheet as well as a hidden one.
    QPointer<QWidget> sheet = sheetForm->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    // Escape is sent only once the sheet's own field has focus, so that the key goes to the sheet
    // and not to the main window.
    ASSERT_TRUE(waitUntil([&] { return sheetForm->titleField()->hasFocus(); }));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull() || !sheet->isVisible(); }));
}
