// A prompt in Recently Deleted is read, copied, kept or thrown away for good, never changed where it
// is: the service takes no change of a prompt in its trash. Every place that offers an action on the
// selected prompt (the list's menu, the bulk bar, the detail view, the menu bar) offers only those,
// and a change that reaches the prompt anyway (a key, a double-click) is refused in words.
#include "app/common/FocusedValues.h"
#include "app/detail/PromptDetailView.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/BulkActionBar.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/PromptListView.h"
#include "app/shell/AppCommands.h"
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
#include <QGraphicsOpacityEffect>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

namespace cadrel::test {
namespace {

using Content = app::RootViewModel::Content;

const QString refusedChange =
    QStringLiteral("\u201CBinned\u201D is in Recently Deleted. Restore it first to change it.");

class TrashedPromptActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_binned =
            f.service.addPrompt(f.userId, QJsonObject{{"title", "Binned"}, {"prompt", "Old {{name}} body"}});
        f.service.addPrompt(f.userId, QJsonObject{{"title", "Kept"}, {"prompt", "Live body"}});
        services = f.makeServices();
        f.signIn(*services);
        view = std::make_unique<app::RootView>(services.get(), &focused);
        view->resize(1024, 700);
        view->show();
        ASSERT_TRUE(waitUntil([&] { return view->model()->content() == Content::library; }));
        library = qobject_cast<app::LibrarySplitView*>(view->content());
        ASSERT_NE(library, nullptr);
        ASSERT_TRUE(waitUntil([&] { return list()->model()->rowCount() == 2; }));
        focused.setKeyWindow(view->window());

        // The user moves it to the trash, then opens Recently Deleted and picks it.
        ASSERT_TRUE(controller().writes().moveToTrash(store().prompt(m_binned)));
        ASSERT_TRUE(waitUntil([&] { return servicePrompt().value("deletedAt").isString(); }));
        library->sidebar()->scopeRow(app::LibraryScope::trash)->click();
        ASSERT_TRUE(waitUntil([&] { return list()->model()->rowCount() == 1; }));
        const QRect rect = list()->visualRect(list()->model()->index(0, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(rect.left() + 40, rect.center().y()));
        ASSERT_TRUE(waitUntil([&] { return detail() != nullptr; }));
        m_opsBefore = store().allWriteOps().size();
    }

    QListView* list() const { return library->promptList()->list(); }
    app::LibraryWindowController& controller() const { return library->controller(); }
    app::LibraryWindowState& state() const { return controller().state(); }
    core::LibraryStore& store() const { return *controller().store(); }
    app::PromptDetailView* detail() const {
        return qobject_cast<app::PromptDetailView*>(library->detailWidget());
    }

    QJsonObject servicePrompt() const { return f.service.prompt(f.userId, m_binned).value_or(QJsonObject()); }

    QLabel* detailError() const { return detail()->findChild<QLabel*>(QStringLiteral("detailError")); }

    // Nothing of the trashed prompt changed here or on the service, and nothing was queued.
    void expectUnchanged() {
        const core::CachedPromptPtr p = store().prompt(m_binned);
        ASSERT_TRUE(p);
        EXPECT_TRUE(p->isSoftDeleted());
        EXPECT_FALSE(p->favorite());
        EXPECT_FALSE(p->pinned());
        EXPECT_FALSE(p->archived());
        EXPECT_EQ(p->title(), QStringLiteral("Binned"));
        EXPECT_EQ(store().allWriteOps().size(), m_opsBefore);
        const QJsonObject service = servicePrompt();
        EXPECT_FALSE(service.value("favorite").toBool());
        EXPECT_FALSE(service.value("pinned").toBool());
        EXPECT_EQ(service.value("title").toString(), QStringLiteral("Binned"));
    }

    ShellFixture f;
    std::unique_ptr<app::RootServices> services;
    app::FocusedValues focused{false};
    std::unique_ptr<app::RootView> view;
    app::LibrarySplitView* library = nullptr;
    qint64 m_binned = 0;
    qsizetype m_opsBefore = 0;
};

QStringList texts(const QMenu& menu) {
    QStringList out;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator())
            out << action->iconText(); // as shown: "&" would make a mnemonic
    }
    return out;
}

TEST_F(TrashedPromptActionsTest, EveryPlaceOffersOnlyReadingRestoringAndDeletingForGood) {
    // The list's menu: the flags are shown greyed with the reason; moving to the trash is not
    // offered.
    std::unique_ptr<QMenu> menu(library->promptList()->contextMenuFor(m_binned, nullptr));
    ASSERT_TRUE(menu);
    EXPECT_EQ(texts(*menu),
              (QStringList{"Copy", "Fill Variables & Copy\u2026", "Duplicate", "Open in New Window",
                           "Favorite", "Pin", "Archive", "Restore", "Delete Permanently"}));
    for (QAction* flag : menu->actions()) {
        if (!QStringList{"Favorite", "Pin", "Archive"}.contains(flag->text()))
            continue;
        SCOPED_TRACE(flag->text().toStdString());
        EXPECT_FALSE(flag->isEnabled());
        EXPECT_TRUE(flag->toolTip().contains(QStringLiteral("Recently Deleted")));
    }

    // The detail view: the same rule, greyed with the reason as the tooltip.
    const struct {
        const char* name;
        bool enabled;
    } buttons[] = {{"favorite", false},   {"share", false}, {"variants", false}, {"evaluate", false},
                   {"playground", false}, {"edit", false},  {"copy", true},      {"more", true}};
    for (const auto& [name, enabled] : buttons) {
        SCOPED_TRACE(name);
        auto* button = detail()->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isEnabled(), enabled);
        // The buttons draw in colours of their own: greyed, they must fade to read as greyed.
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(button->graphicsEffect());
        EXPECT_EQ(fade && fade->opacity() < 1.0, !enabled);
        if (!enabled) {
            EXPECT_TRUE(button->toolTip().contains(QStringLiteral("Recently Deleted")))
                << button->toolTip().toStdString();
        }
    }
    const struct {
        const char* name;
        bool enabled;
    } entries[] = {{"pin", false},   {"archive", false}, {"sensitive", false},
                   {"image", false}, {"template", true}, {"history", true}};
    for (const auto& [name, enabled] : entries) {
        SCOPED_TRACE(name);
        auto* entry = detail()->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->isEnabled(), enabled);
    }

    // The menu bar's Prompt menu.
    app::UpdateController updates;
    app::WindowCoordinator windows;
    app::AppCommands commands{{focused, updates, windows, {}, {}, {}, {}, {}}};
    commands.refresh();
    const struct {
        const char* title;
        bool enabled;
    } items[] = {{"Copy", true},          {"Open in New Window", true},
                 {"Show History", true},  {"Favorite", false},
                 {"Pin", false},          {"Archive", false},
                 {"Share\u2026", false},  {"Run in Playground\u2026", false},
                 {"Move to Trash", false}};
    for (const auto& [title, enabled] : items) {
        SCOPED_TRACE(title);
        QAction* item = commands.action(QString::fromUtf8(title));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->isEnabled(), enabled);
    }

    // The bulk bar in Recently Deleted: none of its three changes applies.
    state().toggleBulkMode();
    state().setBulkSelection({m_binned});
    for (const char* title : {"Archive", "Add Tag", "Move to Trash"}) {
        SCOPED_TRACE(title);
        QPushButton* button = nullptr;
        for (QPushButton* b : library->promptList()->bulkBar()->findChildren<QPushButton*>()) {
            if (b->text() == QString::fromLatin1(title))
                button = b;
        }
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_FALSE(button->toolTip().isEmpty());
    }
    expectUnchanged();
}

TEST_F(TrashedPromptActionsTest, AChangeThatReachesATrashedPromptAnywayIsRefusedInWords) {
    app::PromptDetailView* view = detail();
    const auto key = [view](Qt::Key k) {
        return [view, k] { QTest::keyClick(view, k, Qt::ControlModifier); };
    };
    const auto doubleClick = [view](const char* name) {
        return [view, name] {
            auto* target = view->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(target, nullptr) << name;
            QTest::mouseDClick(target, Qt::LeftButton);
        };
    };
    const auto published = [this](app::FocusedAction app::FocusedPromptActions::*member) {
        return [this, member] {
            const std::optional<app::FocusedPromptActions> actions = focused.promptActions();
            ASSERT_TRUE(actions);
            (*actions.*member)();
        };
    };
    // Where the refusal is said: the detail view's error line, or the window's toast.
    const struct {
        const char* name;
        std::function<void()> fire;
        bool inDetail;
        QString said;
    } cases[] = {
        {"Ctrl+D in the detail view", key(Qt::Key_D), true, refusedChange},
        {"Ctrl+P in the detail view", key(Qt::Key_P), true, refusedChange},
        {"Ctrl+E in the detail view", key(Qt::Key_E), true, refusedChange},
        {"a double-click on the title", doubleClick("detailTitle"), true, refusedChange},
        {"the menu bar's favourite key", published(&app::FocusedPromptActions::toggleFavorite), false,
         refusedChange},
        {"the menu bar's archive", published(&app::FocusedPromptActions::toggleArchive), false,
         refusedChange},
        {"the menu bar's Move to Trash key", published(&app::FocusedPromptActions::moveToTrash), false,
         QStringLiteral("\u201CBinned\u201D is already in Recently Deleted.")},
        {"the menu bar's Run in Playground", published(&app::FocusedPromptActions::runInPlayground), false,
         QStringLiteral(
             "\u201CBinned\u201D is in Recently Deleted. Restore it first to test it in the Playground.")},
        {"the bulk bar's archive",
         [this] {
             state().toggleBulkMode();
             state().setBulkSelection({m_binned});
             controller().bulkToggleArchived();
             state().toggleBulkMode();
         },
         false, refusedChange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        detailError()->hide();
        state().setImportToast(std::nullopt);
        c.fire();
        if (c.inDetail) {
            EXPECT_TRUE(waitUntil([&] { return detailError()->isVisible(); }));
            EXPECT_EQ(detailError()->text(), c.said);
        } else {
            EXPECT_EQ(state().importToast().value_or(QString()), c.said);
        }
        expectUnchanged();
    }
    EXPECT_EQ(state().section(), app::LibrarySection::prompts) << "no switch to an empty Playground";
}

TEST_F(TrashedPromptActionsTest, RestoredFromTheMenuThePromptTakesChangesAgain) {
    std::unique_ptr<QMenu> menu(library->promptList()->contextMenuFor(m_binned, nullptr));
    ASSERT_TRUE(menu);
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Restore"))
            action->trigger();
    }
    ASSERT_TRUE(waitUntil([&] { return servicePrompt().value("deletedAt").isNull(); }));
    EXPECT_FALSE(store().prompt(m_binned)->isSoftDeleted());

    controller().toggleFavorite(store().prompt(m_binned));
    EXPECT_TRUE(waitUntil([&] { return servicePrompt().value("favorite").toBool(); }));
    EXPECT_FALSE(state().importToast().has_value());
}

} // namespace
} // namespace cadrel::test
