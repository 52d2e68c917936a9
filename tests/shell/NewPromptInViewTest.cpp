// Every way the library window makes a prompt ends with the new prompt selected in the list and
// shown in the detail column, whatever the search typed in the list's field was hiding.
#include "app/ai/CreateWithAISheet.h"
#include "app/detail/PromptDetailView.h"
#include "app/editor/PromptFormView.h"
#include "app/library-model/LibrarySheet.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library-tools/TemplateGallerySheet.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/PromptListModel.h"
#include "app/library/PromptListView.h"
#include "app/shell/AppCommands.h"
#include "tests/shell/RunningLibrary.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace cadrel::app;
using cadrel::test::RunningLibrary;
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
             ASSERT_TRUE(waitUntil([&] { return (form = formInASheet(r.window)) != nullptr; }));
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
