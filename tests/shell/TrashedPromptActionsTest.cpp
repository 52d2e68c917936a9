// A prompt in Recently Deleted, picked there in the main window, and what the user can do to it:
// what applies (its flags, a copy, a duplicate) works as for any prompt and reaches the service;
// what cannot apply (moving it to the trash again, running it in the Playground, which loads live
// prompts only) says why in words and changes nothing, instead of doing nothing or opening an
// empty Playground.
#include "app/common/FocusedValues.h"
#include "app/detail/PromptDetailView.h"
#include "app/library-model/LibrarySection.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/BulkActionBar.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/PromptListView.h"
#include "app/shell/AppCommands.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "app/shell/UpdateController.h"
#include "app/shell/WindowCoordinator.h"
#include "app/sidebar/SidebarRow.h"
#include "app/sidebar/SidebarView.h"
#include "core/store/LibraryStore.h"
#include "core/sync/LocalWrites.h"
#include "tests/shell/ShellFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

namespace cadrel::test {
namespace {

using Content = app::RootViewModel::Content;

class TrashedPromptActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_binned =
            f.service.addPrompt(f.userId, QJsonObject{{"title", "Binned"}, {"prompt", "Old {{name}} body"}});
        f.service.addPrompt(f.userId, QJsonObject{{"title", "Kept"}, {"prompt", "Live body"}});
        services = f.makeServices();
        f.signIn(*services);
        window = std::make_unique<app::MainWindow>(services.get(), &focused, &commands);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(1024, 700);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        focused.setKeyWindow(window.get());
        app::RootView* root = window->rootView();
        ASSERT_TRUE(waitUntil([&] { return root->model()->content() == Content::library; }));
        library = qobject_cast<app::LibrarySplitView*>(root->content());
        ASSERT_NE(library, nullptr);
        ASSERT_TRUE(waitUntil([&] { return list()->model()->rowCount() == 2; }));

        // Moved to the trash earlier; the user opens Recently Deleted and picks it there.
        ASSERT_TRUE(controller().writes().moveToTrash(store().prompt(m_binned)));
        ASSERT_TRUE(waitUntil([&] { return servicePrompt().value("deletedAt").isString(); }));
        library->sidebar()->scopeRow(app::LibraryScope::trash)->click();
        ASSERT_TRUE(waitUntil([&] { return list()->model()->rowCount() == 1; }));
        const QRect rect = list()->visualRect(list()->model()->index(0, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(rect.left() + 40, rect.center().y()));
        ASSERT_TRUE(waitUntil([&] { return detail() != nullptr && focused.promptActions().has_value(); }));
        ASSERT_TRUE(waitUntil([&] { return store().allWriteOps().isEmpty(); }));
        // The service's trash time, once the library holds it too.
        m_trashedAt = servicePrompt().value("deletedAt").toString();
        ASSERT_TRUE(waitUntil([&] { return store().prompt(m_binned)->deletedAt() == m_trashedAt; }));
    }

    QListView* list() const { return library->promptList()->list(); }
    app::LibraryWindowController& controller() const { return library->controller(); }
    app::LibraryWindowState& state() const { return controller().state(); }
    core::LibraryStore& store() const { return *controller().store(); }
    app::PromptDetailView* detail() const {
        return qobject_cast<app::PromptDetailView*>(library->detailWidget());
    }
    QJsonObject servicePrompt() const { return f.service.prompt(f.userId, m_binned).value_or(QJsonObject()); }

    void triggerMenuEntry(const QString& text) {
        std::unique_ptr<QMenu> menu(library->promptList()->contextMenuFor(m_binned, nullptr));
        ASSERT_TRUE(menu);
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                return;
            }
        }
        FAIL() << "no entry " << text.toStdString();
    }

    ShellFixture f;
    std::unique_ptr<app::RootServices> services;
    app::FocusedValues focused{false};
    app::UpdateController updates;
    app::WindowCoordinator windows;
    app::AppCommands commands{{focused, updates, windows, {}, {}, {}, {}, {}}};
    std::unique_ptr<app::MainWindow> window;
    app::LibrarySplitView* library = nullptr;
    qint64 m_binned = 0;
    QString m_trashedAt;
};

TEST_F(TrashedPromptActionsTest, WhatCannotApplySaysWhyAndChangesNothing) {
    const QString notInPlayground = QString::fromUtf8(
        "\u201CBinned\u201D is in Recently Deleted. Restore it to run it in the Playground.");
    const QString alreadyTrashed =
        QString::fromUtf8("\u201CBinned\u201D is already in Recently Deleted: "
                          "right-click it to restore it or delete it permanently.");
    const auto menuItem = [this](const char* title) {
        return [this, title] {
            QAction* item = commands.action(QString::fromUtf8(title));
            ASSERT_NE(item, nullptr) << title;
            ASSERT_TRUE(item->isEnabled()) << title;
            item->trigger();
        };
    };
    // Where the reason is said: the detail view's own line, or the window's toast.
    const struct {
        const char* name;
        std::function<void()> act;
        bool inDetail;
        QString said;
    } cases[] = {
        {"the detail's Test in Playground button",
         [this] {
             app::PromptDetailView* view = detail();
             ASSERT_NE(view, nullptr);
             view->findChild<QAbstractButton*>(QStringLiteral("playground"))->click();
         },
         true, notInPlayground},
        {"Ctrl+Backspace", [this] { QTest::keySequence(window.get(), QKeySequence("Ctrl+Backspace")); },
         false, alreadyTrashed},
        {"Prompt > Move to Trash", menuItem("Move to Trash"), false, alreadyTrashed},
        {"Prompt > Run in Playground", menuItem("Run in Playground\u2026"), false, notInPlayground},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the trashed prompt shown in Recently Deleted.
        state().setSection(app::LibrarySection::prompts);
        ASSERT_TRUE(waitUntil([&] { return detail() != nullptr && focused.promptActions().has_value(); }));
        auto* error = detail()->findChild<QLabel*>(QStringLiteral("detailError"));
        ASSERT_NE(error, nullptr);
        state().setImportToast(std::nullopt);
        error->hide();
        c.act();
        if (c.inDetail) {
            EXPECT_TRUE(error->isVisible());
            EXPECT_EQ(error->text(), c.said);
        } else {
            EXPECT_EQ(state().importToast().value_or(QString()), c.said);
        }
        // Still the trashed prompt in Recently Deleted, as it was, with nothing queued: no second
        // trash time, no empty Playground and no question about a move that cannot happen.
        EXPECT_EQ(state().section(), app::LibrarySection::prompts);
        EXPECT_EQ(state().selectedScope(), app::LibraryScope::trash);
        EXPECT_EQ(store().prompt(m_binned)->deletedAt(), m_trashedAt);
        EXPECT_EQ(servicePrompt().value("deletedAt").toString(), m_trashedAt);
        EXPECT_TRUE(store().allWriteOps().isEmpty());
        EXPECT_EQ(library->findChild<QWidget*>(QStringLiteral("deleteConfirmation")), nullptr);
    }
}

TEST_F(TrashedPromptActionsTest, TheBulkBarGreysMoveToTrashWithTheReason) {
    state().toggleBulkMode();
    state().setBulkSelection({m_binned});
    app::BulkActionBar* bar = library->promptList()->bulkBar();
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
    EXPECT_FALSE(bar->trashButton()->isEnabled());
    EXPECT_EQ(bar->trashButton()->toolTip(), QStringLiteral("This prompt is already in Recently Deleted."));
    // Archiving and tagging are edits, which a trashed prompt takes.
    for (QPushButton* button : bar->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Archive") || button->text() == QStringLiteral("Add Tag")) {
            EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
        }
    }
}

TEST_F(TrashedPromptActionsTest, WhatAppliesWorksAndReachesTheService) {
    const struct {
        const char* name;
        std::function<void()> act;
        std::function<bool()> done;
    } cases[] = {
        {"the detail's favourite button",
         [this] { detail()->findChild<QAbstractButton*>(QStringLiteral("favorite"))->click(); },
         [this] { return servicePrompt().value("favorite").toBool(); }},
        {"Pin in the list's menu", [this] { triggerMenuEntry(QStringLiteral("Pin")); },
         [this] { return servicePrompt().value("pinned").toBool(); }},
        {"Ctrl+Return copies the body",
         [this] { QTest::keySequence(window.get(), QKeySequence("Ctrl+Return")); },
         [] { return QGuiApplication::clipboard()->text() == QStringLiteral("Old {{name}} body"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_TRUE(waitUntil(c.done));
        // The detail's save ends after the service has it: nothing is left waiting when the window goes.
        EXPECT_TRUE(waitUntil([&] { return !detail() || detail()->runningWork() == 0; }));
        EXPECT_FALSE(state().importToast().has_value()) << state().importToast()->toStdString();
    }
    EXPECT_TRUE(store().prompt(m_binned)->isSoftDeleted());
    EXPECT_TRUE(servicePrompt().value("deletedAt").isString());
}

// The copy is a live prompt: as every new prompt, it is shown selected where it is, in All Prompts.
TEST_F(TrashedPromptActionsTest, ADuplicateIsShownWhereTheCopyIs) {
    triggerMenuEntry(QStringLiteral("Duplicate"));
    ASSERT_TRUE(
        waitUntil([&] { return state().selectedPromptID() && *state().selectedPromptID() != m_binned; }));
    const qint64 copy = *state().selectedPromptID();
    EXPECT_EQ(state().selectedScope(), app::LibraryScope::all);
    ASSERT_TRUE(state().selectedVisiblePrompt());
    EXPECT_EQ(state().selectedVisiblePrompt()->id(), copy);
    EXPECT_EQ(state().selectedVisiblePrompt()->title(), QStringLiteral("Binned (copy)"));
    EXPECT_FALSE(state().importToast().has_value());
    EXPECT_FALSE(store().prompt(copy)->isSoftDeleted());
    EXPECT_TRUE(store().prompt(m_binned)->isSoftDeleted());
}

} // namespace
} // namespace cadrel::test
