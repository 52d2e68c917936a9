// The library window's sync footer never reads "Synced" over a save that did not reach the
// service, and its "Sync error" says why when the user points at it.
#include "app/common/FocusedValues.h"
#include "app/editor/PromptFormModel.h"
#include "app/editor/PromptFormView.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/PromptListModel.h"
#include "app/library/PromptListView.h"
#include "app/shell/RootView.h"
#include "core/api/AuthService.h"
#include "core/store/LibraryStore.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/WaitUntil.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace cadrel::test {
namespace {

using namespace std::chrono_literals;
using Content = app::RootViewModel::Content;

class LibrarySyncFooterTest : public ::testing::Test {
protected:
    void SetUp() override {
        first = f.service.addPrompt(f.userId, QJsonObject{{"title", "First"}, {"prompt", "Alpha body"}});
        services = f.makeServices();
        f.signIn(*services);
        services->auth()->setRecheckBackoff(100ms, 400ms);
        view = std::make_unique<app::RootView>(services.get(), &focused);
        view->resize(1024, 700);
        view->show();
        ASSERT_TRUE(waitUntil([&] { return view->model()->content() == Content::library; }));
        library = qobject_cast<app::LibrarySplitView*>(view->content());
        ASSERT_NE(library, nullptr);
        ASSERT_TRUE(
            waitUntil([&] { return list()->model()->rowCount() == 1 && !services->sync()->isPulling(); }));
        focused.setKeyWindow(view->window());
    }

    app::PromptListView* list() const { return library->promptList(); }
    QString footer() const { return list()->syncStatus()->text(); }

    // New Prompt from the library window, a title and a body typed, Save pressed.
    app::PromptFormView* saveNewPrompt(const QString& title) {
        focused.libraryWindowActions()->newPrompt();
        EXPECT_TRUE(waitUntil([&] { return qobject_cast<app::PromptFormView*>(library->detailWidget()); }));
        auto* form = qobject_cast<app::PromptFormView*>(library->detailWidget());
        if (!form)
            return nullptr;
        form->titleField()->setFocus();
        QTest::keyClicks(form->titleField(), title);
        form->bodyEditor()->setFocus();
        QTest::keyClicks(form->bodyEditor(), QStringLiteral("Write about {{topic}}"));
        form->saveButton()->click();
        return form;
    }

    ShellFixture f;
    std::unique_ptr<app::RootServices> services;
    app::FocusedValues focused{false};
    std::unique_ptr<app::RootView> view;
    app::LibrarySplitView* library = nullptr;
    qint64 first = 0;
};

bool onService(const FakeService& service, qint64 userId, const QString& title) {
    for (const QJsonValue& prompt : service.prompts(userId)) {
        if (prompt.toObject().value("title").toString() == title)
            return true;
    }
    return false;
}

// The form says the save failed; the footer says the service is out of reach, and reads "Synced"
// again only once the service answers, when the same Save goes through.
TEST_F(LibrarySyncFooterTest, ANewPromptThatCannotReachTheServiceIsNeverShownAsSynced) {
    ASSERT_EQ(footer(), "Synced");
    f.service.stop();
    QPointer<app::PromptFormView> form = saveNewPrompt(QStringLiteral("Written offline"));
    ASSERT_FALSE(form.isNull());
    const auto said = [&] {
        for (const QLabel* label : form->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text().contains("Can't reach"))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(waitUntil(said));
    EXPECT_TRUE(waitUntil([&] { return footer() != "Synced"; })) << footer().toStdString();
    EXPECT_EQ(footer().toStdString(), "Offline");
    EXPECT_TRUE(list()->syncStatus()->toolTip().contains("can't be reached"))
        << list()->syncStatus()->toolTip().toStdString();
    EXPECT_FALSE(onService(f.service, f.userId, "Written offline"));

    f.service.restart();
    ASSERT_TRUE(waitUntil([&] { return footer() == "Synced"; }, 20000)) << footer().toStdString();
    form->saveButton()->click();
    EXPECT_TRUE(waitUntil([&] { return onService(f.service, f.userId, "Written offline"); }));
}

// A change the service refuses leaves "Sync error" in the footer, and pointing at it gives the
// service's reason and what was refused, not the same two words again.
TEST_F(LibrarySyncFooterTest, ASyncErrorsHelpSaysWhatTheServiceRefusedAndWhy) {
    f.service.failNext(1, 422, R"({"error":"Title is too long"})");
    std::unique_ptr<QMenu> menu(list()->contextMenuFor(first, nullptr));
    ASSERT_TRUE(menu);
    bool pinned = false;
    for (QAction* action : menu->actions()) {
        if (action->text() == "Pin") {
            action->trigger();
            pinned = true;
        }
    }
    ASSERT_TRUE(pinned);
    ASSERT_TRUE(waitUntil([&] { return footer() == "Sync error"; })) << footer().toStdString();
    const QString help = list()->syncStatus()->toolTip();
    EXPECT_NE(help.toStdString(), "Sync error");
    EXPECT_TRUE(help.contains("The service refused a change to \u201cFirst\u201d")) << help.toStdString();
    EXPECT_TRUE(help.contains("Title is too long")) << help.toStdString();
}

} // namespace
} // namespace cadrel::test
