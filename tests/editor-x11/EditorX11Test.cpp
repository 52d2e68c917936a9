// The prompt editor in the running application under a real X server: Ctrl+N opens the new prompt
// form, typed keys fill it, Ctrl+S creates the prompt on the service and the list shows it.
#include "app/editor/PromptFormModel.h"
#include "app/editor/PromptFormView.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/PromptListModel.h"
#include "app/library/PromptListView.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootServices.h"
#include "tests/shell/ShellFixture.h"
#include "tests/shell/WaitUntil.h"

#include <QAbstractItemModel>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace cadrel::app;
using cadrel::test::ShellFixture;
using cadrel::test::waitUntil;

namespace {

void xdotool(const QStringList& arguments) {
    QProcess process;
    process.start("xdotool", arguments);
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0);
}

void typeKeys(const QString& text) {
    xdotool({"type", "--delay", "15", text});
}

template <typename T> T* visibleChild(QWidget* root) {
    for (T* child : root->findChildren<T*>()) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

QStringList listTitles(LibrarySplitView* library) {
    QStringList titles;
    QAbstractItemModel* model = library->promptList()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        titles << model->index(row, 0).data().toString();
    return titles;
}

} // namespace

TEST(EditorX11, CtrlNTypeAndSaveCreatesThePrompt) {
    ShellFixture fixture;
    CadrelMacApp app(fixture.options());
    fixture.signIn(*app.services());
    MainWindow* window = app.openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    LibrarySplitView* library = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (library = visibleChild<LibrarySplitView>(window)) != nullptr; }));

    xdotool({"key", "ctrl+n"});
    PromptFormView* form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = visibleChild<PromptFormView>(window)) != nullptr; }));
    EXPECT_EQ(form->heading()->text(), "New Prompt");
    ASSERT_TRUE(waitUntil([&] { return form->titleField()->hasFocus(); }));

    typeKeys("Weekly summary");
    xdotool({"key", "Tab"});
    ASSERT_TRUE(waitUntil([&] { return form->bodyEditor()->hasFocus(); }));
    typeKeys("Summarise {{topic}} for {{audience}}");
    ASSERT_TRUE(waitUntil([&] { return form->bodyStatus()->text() == "2 variables"; }));
    form->tagField()->setFocus();
    typeKeys("Work,#Notes");
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitUntil([&] { return form->model().tags == QStringList({"work", "notes"}); }));
    EXPECT_EQ(form->titleField()->text(), "Weekly summary");

    xdotool({"key", "ctrl+s"});
    ASSERT_TRUE(waitUntil([&] { return fixture.service.prompts(fixture.userId).size() == 1; }));
    const QJsonObject created = fixture.service.prompts(fixture.userId).at(0).toObject();
    EXPECT_EQ(created.value("title").toString(), "Weekly summary");
    EXPECT_EQ(created.value("prompt").toString(), "Summarise {{topic}} for {{audience}}");
    EXPECT_EQ(created.value("tags").toArray(), (QJsonArray{"work", "notes"}));
    ASSERT_TRUE(waitUntil([&] { return listTitles(library).contains("Weekly summary"); }));
    // The form closed: the detail column shows the new prompt.
    ASSERT_TRUE(waitUntil([&] { return visibleChild<PromptFormView>(window) == nullptr; }));
}
