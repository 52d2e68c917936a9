// Return in the fields of the application's sheets, pressed on a real X server as a user does:
// each field does what it says with it and no sheet is cancelled, so nothing typed is lost.
#include "app/common/PromptEditorOpener.h"
#include "app/editor/PromptFormModel.h"
#include "app/editor/PromptFormView.h"
#include "app/library-model/LibrarySheet.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryWindowController.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootServices.h"
#include "app/sidebar/CollectionSheetMode.h"
#include "app/sidebar/SidebarView.h"
#include "app/stitches/StitchPromptPicker.h"
#include "core/store/LibraryStore.h"
#include "tests/shell/RunningLibrary.h"
#include "tests/support/KeyReleases.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/Xdotool.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace cadrel::app;
using cadrel::test::KeyReleases;
using cadrel::test::typeKeys;
using cadrel::test::waitUntil;
using cadrel::test::xdotool;

namespace {

// Returns the first visible dialog, so it relies on one sheet being up at a time; the test waits
// for each sheet to be deleted before it opens another.
QDialog* shownSheet() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The fields a user can type into, in the sheet's order.
QList<QLineEdit*> typingFields(QDialog* sheet) {
    QList<QLineEdit*> fields;
    // The test picks fields by index from a newly opened sheet each time, so the order has to be
    // the same at every opening.
    for (QLineEdit* field : sheet->findChildren<QLineEdit*>()) {
        if (field->isVisible() && field->isEnabled() && !field->isReadOnly() &&
            field->echoMode() == QLineEdit::Normal)
            fields << field;
    }
    return fields;
}

using Running = cadrel::test::RunningLibrary;

enum class Outcome {
    keepsText,  // the sheet stays open and the field keeps what was typed
    commitsTag, // the typed tag joins the prompt's tags; the sheet stays open
    savesTitle, // the edit is saved with the typed title; then the sheet closes
};

struct SheetCase {
    const char* name;
    // Called once for each field and once more for the Escape pass, so it has to work repeatedly
    // on the same running library.
    std::function<void(Running&)> open;
    // What Return does in this field; keepsText unless the field says otherwise.
    std::function<Outcome(QDialog*, QLineEdit*)> outcome = [](QDialog*, QLineEdit*) {
        return Outcome::keepsText;
    };
};

// Only for sheets that contain a PromptFormView, as the form is used without a null check. The
// title field gives savesTitle when an existing prompt is edited and keepsText in a new one.
Outcome editorField(QDialog* sheet, QLineEdit* field, bool editing) {
    auto* form = sheet->findChild<PromptFormView*>();
    if (field == form->tagField())
        return Outcome::commitsTag;
    if (field == form->titleField() && editing)
        return Outcome::savesTitle;
    return Outcome::keepsText;
}

} // namespace

TEST(ReturnInSheets, ReturnInAFieldDoesWhatTheFieldSaysAndNeverCancelsTheSheet) {
    // One library serves all the cases, so a title saved by "Edit Prompt" is still there for the
    // sheets after it.
    Running running;
    const QList<SheetCase> cases{
        {"New Prompt", [](Running& r) { r.services().promptEditors().newPrompt(r.window); },
         [](QDialog* sheet, QLineEdit* field) { return editorField(sheet, field, false); }},
        {"Edit Prompt", [](Running& r) { r.services().promptEditors().editPrompt(r.promptId, r.window); },
         [](QDialog* sheet, QLineEdit* field) { return editorField(sheet, field, true); }},
        {"New Collection",
         [](Running& r) { r.library->sidebar()->presentSheet(CollectionSheetMode::create(std::nullopt)); }},
        {"Create with AI",
         [](Running& r) { r.library->controller().state().setShowing(LibrarySheet::createWithAI, true); }},
        {"Templates",
         [](Running& r) { r.library->controller().state().setShowing(LibrarySheet::templates, true); }},
        {"Add prompts to chain",
         [](Running& r) {
             StitchPromptPicker::present(
                 r.services().libraryIndex(), {}, "Add prompts to chain", [](int) { return QString("Add"); },
                 [](const QList<qint64>&) {}, r.window);
         }},
    };
    KeyReleases releases(Qt::Key_Return);
    for (const SheetCase& sheetCase : cases) {
        SCOPED_TRACE(sheetCase.name);
        // A fresh sheet for each field, as each Return may end it.
        for (int index = 0;; ++index) {
            // A sheet with two fields is opened three times: index 0 and 1 press Return in a
            // field, and index 2 finds no field left and closes the sheet with Escape.
            sheetCase.open(running);
            // Becomes null when the dialog is deleted, which the waits below use to tell that it
            // is gone.
            QPointer<QDialog> sheet;
            ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheet()) != nullptr; }));
            const QList<QLineEdit*> fields = typingFields(sheet);
            if (index == 0) {
                // Without this, a sheet whose fields were not found would go straight to Escape
                // and pass untested.
                ASSERT_FALSE(fields.isEmpty());
            }
            if (index >= fields.size()) {
                // Escape closes the sheet alone; it deletes itself, and only then opens again.
                sheet->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
                xdotool({"key", "Escape"});
                ASSERT_TRUE(waitUntil([&] { return !sheet; }));
                EXPECT_TRUE(running.window->isVisible());
                break;
            }
            QLineEdit* field = fields.at(index);
            SCOPED_TRACE((field->objectName() + " \"" + field->placeholderText() + "\"").toStdString());
            // Asked before Return is pressed, while the sheet and its field are certain to exist.
            const Outcome outcome = sheetCase.outcome(sheet, field);
            sheet->activateWindow();
            // xdotool's keys go to whatever holds the focus on the X server, so the sheet has to
            // be active, and the field focused, before anything is typed.
            ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
            field->setFocus();
            // Puts the cursor at the end with nothing selected, so the typed letters extend an
            // existing title instead of replacing it.
            field->end(false);
            ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
            typeKeys("typed");
            ASSERT_TRUE(waitUntil([&] { return field->text().endsWith("typed"); }));
            // Copied now because saving the title can delete the field together with its sheet.
            const QString typed = field->text();
            const int before = releases.count;
            xdotool({"key", "Return"});
            // The key travels through the X server and the event loop. Its release follows its
            // press, so once the release is counted the press has been delivered, and the checks
            // that the sheet is still open do not run too early.
            ASSERT_TRUE(waitUntil([&] { return releases.count > before; }));

            switch (outcome) {
            case Outcome::keepsText:
                ASSERT_TRUE(sheet && sheet->isVisible());
                EXPECT_EQ(field->text(), typed);
                break;
            case Outcome::commitsTag: {
                ASSERT_TRUE(sheet && sheet->isVisible());
                const PromptFormModel& model = sheet->findChild<PromptFormView*>()->model();
                // Looks for a whole tag equal to "typed", not for a tag that contains it.
                EXPECT_TRUE(model.tags.contains("typed")) << model.tags.join(',').toStdString();
                break;
            }
            case Outcome::savesTitle:
                // The save may finish after the key is released, so the store is asked for the
                // prompt again at each poll until the title matches.
                ASSERT_TRUE(waitUntil([&] {
                    return running.services().libraryStore()->prompt(running.promptId)->title() == typed;
                }));
                ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
                break;
            }
            // Return leaves the sheet open for keepsText and commitsTag, so it is closed here.
            if (sheet && sheet->isVisible())
                sheet->reject();
            // Deletion can come later than closing; going on before it would let the next pass
            // start with the old sheet still around.
            ASSERT_TRUE(waitUntil([&] { return !sheet; }));
        }
    }
}
