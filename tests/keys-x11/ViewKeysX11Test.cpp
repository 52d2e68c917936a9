// A view of the library window that is not the prompts (a stitch, the Playground) and binds a key
// of its own: pressed on a real X server, the key does what the view says wherever the focus is in
// the window, never what the menus bind it to for the library's prompt that the view hides; the keys
// the view does not bind still act on that prompt.
#include "app/library-model/LibraryWindowState.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryWindowController.h"
#include "app/shell/AppCommands.h"
#include "app/sidebar/SidebarRow.h"
#include "app/sidebar/SidebarView.h"
#include "app/stitches/StitchDetail.h"
#include "app/stitches/StitchListRow.h"
#include "app/stitches/StitchesListPane.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/shell/RunningLibrary.h"
#include "tests/support/KeyReleases.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/Xdotool.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>

using namespace cadrel::app;
using cadrel::test::KeyReleases;
using cadrel::test::waitUntil;
using cadrel::test::xdotool;

namespace {

// A click of the pointer on the middle of a widget.
void click(QWidget* widget) {
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

struct Running : cadrel::test::RunningLibrary {
    int posts(const QByteArray& path) const {
        int count = 0;
        for (const auto& request : fixture.service.requests())
            count += request.method == "POST" && request.path == path ? 1 : 0;
        return count;
    }
    // The library's prompt, selected in the list before another section is shown.
    void selectLibraryPrompt() {
        library->controller().state().setSelectedPromptID(promptId);
        QAction* copy = app->commands()->action("Copy");
        ASSERT_NE(copy, nullptr);
        ASSERT_TRUE(waitUntil([&] { return copy->isEnabled(); }));
    }
    QByteArray promptCopy() const { return "/api/prompts/" + QByteArray::number(promptId) + "/copy"; }
};

} // namespace

TEST(ViewKeys, CtrlReturnInAStitchCopiesTheChainWhereverTheFocusIs) {
    Running running;
    running.window->resize(1200, 760);
    const qint64 closing = running.fixture.service.addPrompt(
        running.fixture.userId, {{"title", "Closing"}, {"prompt", "Close with thanks."}});
    const qint64 stitchId =
        running.fixture.service.addStitch(running.fixture.userId, "Weekly mail", {running.promptId, closing});
    QCoro::waitFor(running.services().sync()->pullDeltas());
    ASSERT_NO_FATAL_FAILURE(running.selectLibraryPrompt());

    click(running.library->sidebar()->stitchesRow());
    StitchesListPane* list = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        list = running.window->findChild<StitchesListPane*>();
        return list && list->isVisible() && list->rows().size() == 1;
    }));
    click(list->rows().first());
    StitchDetail* stitch = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        stitch = running.window->findChild<StitchDetail*>();
        return stitch && stitch->isVisible() && stitch->stitch().id == stitchId &&
               stitch->stitch().prompts.size() == 2;
    }));
    const QByteArray stitchCopy = "/api/stitches/" + QByteArray::number(stitchId) + "/copy";

    const QList<std::pair<const char*, QWidget*>> places{
        {"the stitch's row in the list", list->rows().first()},
        {"the stitch's header", stitch->statsLabel()},
        {"the sidebar", running.library->sidebar()->stitchesRow()},
    };
    for (const auto& [place, widget] : places) {
        SCOPED_TRACE(place);
        QApplication::clipboard()->setText("untouched");
        click(widget);
        const int stitchCopies = running.posts(stitchCopy);
        const int promptCopies = running.posts(running.promptCopy());
        xdotool({"key", "ctrl+Return"});
        EXPECT_TRUE(waitUntil([] {
            return QApplication::clipboard()->text() == "Body\n\nClose with thanks.";
        })) << QApplication::clipboard()->text().toStdString();
        EXPECT_TRUE(waitUntil([&] { return running.posts(stitchCopy) == stitchCopies + 1; }));
        EXPECT_EQ(running.posts(running.promptCopy()), promptCopies);
    }

    // A key the stitch does not bind still acts on the library's selected prompt.
    xdotool({"key", "ctrl+d"});
    EXPECT_TRUE(waitUntil([&] { return running.store().prompt(running.promptId)->favorite(); }));
}

// In the Playground, Ctrl+Return is its Run wherever the focus is in the window: with no key to run
// with it does nothing, and never copies the library's prompt behind it.
TEST(ViewKeys, CtrlReturnInThePlaygroundNeverCopiesTheHiddenPrompt) {
    Running running;
    ASSERT_NO_FATAL_FAILURE(running.selectLibraryPrompt());
    SidebarRow* playground = running.library->sidebar()->playgroundRow();
    click(playground);
    ASSERT_TRUE(waitUntil(
        [&] { return running.library->controller().state().section() == LibrarySection::playground; }));
    KeyReleases releases(Qt::Key_Return);
    click(playground); // the focus in the sidebar, outside the Playground
    QApplication::clipboard()->setText("untouched");
    const int promptCopies = running.posts(running.promptCopy());
    xdotool({"key", "ctrl+Return"});
    ASSERT_TRUE(waitUntil([&] { return releases.count > 0; }));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::clipboard()->text(), "untouched");
    EXPECT_EQ(running.posts(running.promptCopy()), promptCopies);
}
