// Every way the library window makes a prompt ends with the new prompt selected in the list and
// shown in the detail column, whatever the search typed in the list's field was hiding.
#include "app/ai/CreateWithAISheet.h"
#include "app/detail/PromptDetailView.h"
#include "app/editor/PromptFormModel.h"
#include "app/editor/PromptFormView.h"
#include "app/library-model/LibrarySheet.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library-tools/TemplateGallerySheet.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/PromptListModel.h"
#include "app/library/PromptListView.h"
#include "app/shell/AppCommands.h"
#include "app/sidebar/SidebarRow.h"
#include "app/sidebar/SidebarView.h"
#include "tests/shell/RunningLibrary.h"
#include "tests/support/DiscardQuestion.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace cadrel::app;
using cadrel::test::RunningLibrary;
using cadrel::test::shownDiscardQuestion;
using cadrel::test::waitUntil;

namespace {

// The prompt form shown in a window of its own (the editor's sheet), if any.
PromptFormView* formInASheet(const QWidget* besides) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != besides && top->isVisible()) {
            if (auto* form = top->findChild<PromptFormView*>())
                return form;
        }
    }
    return nullptr;
}

template <class Sheet> Sheet* presented(RunningLibrary& r, LibrarySheet which) {
    Sheet* sheet = nullptr;
    EXPECT_TRUE(waitUntil(
        [&] { return (sheet = qobject_cast<Sheet*>(r.library->presentedSheet(which))) != nullptr; }));
    return sheet;
}

struct CreationPath {
    const char* name;
    std::function<void()> create;
    QString title;
};

} // namespace

TEST(NewPromptInView, EveryWayToMakeAPromptShowsItSelectedWhateverTheSearch) {
    RunningLibrary r;
    r.fixture.service.addTemplate({{"title", "Standup notes"}, {"prompt", "List what was done."}});
    const auto trigger = [&r](const QString& title) { r.app->commands()->action(title)->trigger(); };
    const QList<CreationPath> paths{
        {"New Prompt",
         [&] {
             trigger("New Prompt");
             PromptFormView* form = nullptr;
             ASSERT_TRUE(waitUntil([&] {
                 return (form = qobject_cast<PromptFormView*>(r.library->detailWidget())) != nullptr;
             }));
             QTest::keyClicks(form->titleField(), "Made in the column");
             form->bodyEditor()->setPlainText("Column text");
             ASSERT_TRUE(waitUntil([&] { return form->saveButton()->isEnabled(); }));
             form->saveButton()->click();
         },
         "Made in the column"},
        {"a template",
         [&] {
             trigger(QString::fromUtf8("New from Template\u2026"));
             auto* gallery = presented<TemplateGallerySheet>(r, LibrarySheet::templatesForCreate);
             ASSERT_NE(gallery, nullptr);
             ASSERT_TRUE(
                 waitUntil([&] { return !gallery->isLoading() && !gallery->filteredTemplates().isEmpty(); }));
             gallery->choose(gallery->filteredTemplates().first());
             PromptFormView* form = nullptr;
             ASSERT_TRUE(waitUntil([&] {
                 return (form = qobject_cast<PromptFormView*>(r.library->detailWidget())) != nullptr;
             }));
             EXPECT_EQ(formInASheet(r.window), nullptr);
             ASSERT_TRUE(waitUntil([&] { return form->saveButton()->isEnabled(); }));
             form->saveButton()->click();
         },
         "Standup notes"},
        {"Create with AI",
         [&] {
             trigger(QString::fromUtf8("New from AI\u2026"));
             auto* sheet = presented<CreateWithAISheet>(r, LibrarySheet::createWithAI);
             ASSERT_NE(sheet, nullptr);
             sheet->goalField()->setPlainText("Summarise meeting notes");
             sheet->generate();
         },
         "Summarise meeting notes"},
    };

    QLineEdit* search = r.library->promptList()->searchField();
    PromptListModel* rows = r.library->promptList()->model();
    for (const CreationPath& path : paths) {
        SCOPED_TRACE(path.name);
        r.window->activateWindow();
        search->clear();
        QTest::keyClicks(search, "Weekly");
        ASSERT_TRUE(waitUntil([&] { return rows->rowCount() == 1; }));

        path.create();
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_TRUE(waitUntil([&] {
            const auto selected = r.library->controller().state().selectedPromptID();
            const auto prompt = selected ? r.store().prompt(*selected) : nullptr;
            return prompt && prompt->title() == path.title;
        }));
        const qint64 made = *r.library->controller().state().selectedPromptID();
        // The search gave way: the field is empty and the list shows and selects the new prompt.
        EXPECT_TRUE(waitUntil([&] { return search->text().isEmpty(); })) << search->text().toStdString();
        const int row = rows->rowOf(made);
        ASSERT_GE(row, 0);
        QListView* list = r.library->promptList()->list();
        EXPECT_TRUE(list->selectionModel()->isRowSelected(row));
        EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(rows->index(row))));
        // The detail column shows it, not "Select a prompt".
        EXPECT_TRUE(waitUntil([&] {
            auto* detail = qobject_cast<PromptDetailView*>(r.library->detailWidget());
            return detail && detail->prompt() && detail->prompt()->id() == made;
        }));
    }
}

namespace {

// The gallery the way the user opens it (the File menu's item while the prompts show, the
// sidebar's "Browse Templates…" anywhere), its one template chosen.
void chooseTheTemplate(RunningLibrary& r, LibrarySheet which) {
    // A gallery chosen from before has gone.
    ASSERT_TRUE(waitUntil([&] {
        return !r.library->presentedSheet(which) && !r.library->controller().state().isShowing(which);
    }));
    if (which == LibrarySheet::templatesForCreate)
        r.app->commands()->action(QString::fromUtf8("New from Template\u2026"))->trigger();
    else
        r.library->controller().state().setShowing(LibrarySheet::templates, true);
    auto* gallery = presented<TemplateGallerySheet>(r, which);
    ASSERT_NE(gallery, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !gallery->isLoading() && gallery->filteredTemplates().size() == 1; }));
    gallery->choose(gallery->filteredTemplates().first());
}

PromptFormView* formInColumn(RunningLibrary& r) {
    PromptFormView* form = nullptr;
    waitUntil([&] {
        form = qobject_cast<PromptFormView*>(r.library->detailWidget());
        return form && form->isVisible();
    });
    return form;
}

void answer(QMessageBox* box, const QString& text) {
    QPointer<QMessageBox> guard = box;
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text)
            button->click();
    }
    EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));
}

} // namespace

// A chosen template starts New Prompt's own form in the library window's detail column, filled
// from the template, never a window of its own. The form follows New Prompt's rules: it waits for
// the prompts to show again after the Stitches or the Playground, what was typed in it or in a
// blank form is asked about before anything replaces it, Cancel ends it (the next New Prompt starts
// blank), and its save selects the new prompt.
TEST(NewPromptInView, AChosenTemplateFillsNewPromptsFormInTheDetailColumn) {
    RunningLibrary r;
    r.fixture.service.addTemplate({{"title", "Standup notes"},
                                   {"description", "For the team"},
                                   {"prompt", "List what was done.\nAnd what comes next."},
                                   {"outputType", "json"},
                                   {"tags", QJsonArray{"team", "daily"}}});
    LibraryWindowState& state = r.library->controller().state();
    SidebarView* sidebar = r.library->sidebar();
    const auto filledFromTheTemplate = [](PromptFormView* form) {
        if (!form)
            return false;
        const PromptFormModel& m = form->model();
        return form->heading()->text() == "New Prompt" && form->titleField()->text() == "Standup notes" &&
               m.title == "Standup notes" && m.description == "For the team" &&
               m.promptBody == "List what was done.\nAnd what comes next." &&
               m.outputType == cadrel::core::OutputType::json && m.tags == QStringList{"team", "daily"} &&
               !form->holdsUnsavedChanges();
    };
    const auto noFormOfItsOwn = [&r] { EXPECT_EQ(formInASheet(r.window), nullptr); };

    chooseTheTemplate(r, LibrarySheet::templatesForCreate);
    EXPECT_TRUE(filledFromTheTemplate(formInColumn(r)));
    noFormOfItsOwn();

    // The Stitches and the Playground take the column; the prompts bring the same form back.
    for (SidebarRow* away : {sidebar->stitchesRow(), sidebar->playgroundRow()}) {
        SCOPED_TRACE(away->title().toStdString());
        away->click();
        ASSERT_TRUE(waitUntil([&] { return state.section() != LibrarySection::prompts; }));
        EXPECT_TRUE(waitUntil([&] { return !qobject_cast<PromptFormView*>(r.library->detailWidget()); }));
        sidebar->scopeRow(LibraryScope::all)->click();
        ASSERT_TRUE(waitUntil([&] { return state.section() == LibrarySection::prompts; }));
        EXPECT_TRUE(filledFromTheTemplate(formInColumn(r)));
    }

    // Cancel ends it; New Prompt then starts blank.
    formInColumn(r)->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !state.creatingNewPrompt(); }));
    r.app->commands()->action("New Prompt")->trigger();
    PromptFormView* blank = formInColumn(r);
    ASSERT_NE(blank, nullptr);
    EXPECT_TRUE(blank->titleField()->text().isEmpty());
    EXPECT_TRUE(blank->model().promptBody.isEmpty());

    // A template chosen over a blank form holding typed text asks first; "Keep Editing" keeps it.
    blank->titleField()->setFocus();
    QTest::keyClicks(blank->titleField(), "My own");
    QPointer<PromptFormView> typed = blank;
    chooseTheTemplate(r, LibrarySheet::templatesForCreate);
    QMessageBox* box = shownDiscardQuestion();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Discard this new prompt?");
    answer(box, "Keep Editing");
    ASSERT_FALSE(typed.isNull());
    EXPECT_TRUE(waitUntil([&] { return r.library->detailWidget() == typed.data(); }));
    EXPECT_EQ(typed->titleField()->text(), "My own");
    EXPECT_TRUE(state.creatingNewPrompt());
    chooseTheTemplate(r, LibrarySheet::templatesForCreate);
    box = shownDiscardQuestion();
    ASSERT_NE(box, nullptr);
    answer(box, "Discard");
    EXPECT_TRUE(filledFromTheTemplate(formInColumn(r)));

    // Chosen from the sidebar while the Playground shows: the Playground stays until the prompts
    // show again. Typed text in the template's form is asked about as in New Prompt's form.
    formInColumn(r)->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !state.creatingNewPrompt(); }));
    sidebar->playgroundRow()->click();
    ASSERT_TRUE(waitUntil([&] { return state.section() == LibrarySection::playground; }));
    chooseTheTemplate(r, LibrarySheet::templates);
    ASSERT_TRUE(waitUntil([&] { return state.creatingNewPrompt(); }));
    EXPECT_EQ(state.section(), LibrarySection::playground);
    EXPECT_EQ(qobject_cast<PromptFormView*>(r.library->detailWidget()), nullptr);
    noFormOfItsOwn();
    sidebar->scopeRow(LibraryScope::all)->click();
    PromptFormView* form = formInColumn(r);
    ASSERT_TRUE(filledFromTheTemplate(form));
    form->titleField()->setFocus();
    form->titleField()->end(false);
    QTest::keyClicks(form->titleField(), " today");
    QListView* list = r.library->promptList()->list();
    const QRect weekly = list->visualRect(
        r.library->promptList()->model()->index(r.library->promptList()->model()->rowOf(r.promptId), 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, weekly.center());
    box = shownDiscardQuestion();
    ASSERT_NE(box, nullptr);
    answer(box, "Keep Editing");
    EXPECT_TRUE(waitUntil([&] { return r.library->detailWidget() == form && state.creatingNewPrompt(); }));
    EXPECT_EQ(form->titleField()->text(), "Standup notes today");

    // Saved as New Prompt's form saves: the new prompt is selected and shown.
    ASSERT_TRUE(waitUntil([&] { return form->saveButton()->isEnabled(); }));
    form->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        const auto selected = state.selectedPromptID();
        const auto prompt = selected ? r.store().prompt(*selected) : nullptr;
        return !state.creatingNewPrompt() && prompt && prompt->title() == "Standup notes today";
    }));
    const auto made = r.store().prompt(*state.selectedPromptID());
    EXPECT_EQ(made->promptText(), "List what was done.\nAnd what comes next.");
    EXPECT_EQ(made->outputType(), cadrel::core::OutputType::json);
    EXPECT_EQ(made->tags(), (QStringList{"team", "daily"}));
    EXPECT_TRUE(waitUntil([&] {
        auto* detail = qobject_cast<PromptDetailView*>(r.library->detailWidget());
        return detail && detail->prompt() && detail->prompt()->id() == made->id();
    }));
    noFormOfItsOwn();
}
