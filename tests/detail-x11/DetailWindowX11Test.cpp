// The prompt detail view through the real library window on a real X server: select a prompt,
// read it, rename it in place, copy it (the X clipboard holds the body), favourite, pin and
// archive it, and open it in a window of its own with Alt-click.
#include "app/common/AppWindows.h"
#include "app/common/LibraryIndex.h"
#include "app/detail/DetailActionBar.h"
#include "app/detail/DetailHeader.h"
#include "app/detail/PromptBodyTextView.h"
#include "app/detail/PromptDetailWindow.h"
#include "app/detail/PromptTextPanel.h"
#include "app/library/LibraryServices.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryViewRegistry.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/PromptListView.h"
#include "app/library/SyncLibraryBackend.h"
#include "app/shell/WindowCoordinator.h"
#include "core/api/AuthService.h"
#include "tests/detail/DetailFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

namespace cadrel::test {
namespace {

// Puts a real library window on top of the base fixture's store, sync and fake service, and wires
// the parts the application would register itself: the detail view factory and the action that
// opens prompt windows. Tests act on the widgets, then poll the service, the store or the other
// view, because changes arrive through the event loop.
class DetailWindowX11Test : public DetailFixture {
protected:
    void SetUp() override {
        // The tests depend on xclip and xdotool, which talk to the X server, so another Qt
        // platform plugin could not satisfy them.
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        // Runs before the rest because the objects below are built from the base's api, store and
        // sync.
        DetailFixture::SetUp();
        auth = std::make_unique<core::AuthService>(api.get());
        windows = std::make_unique<app::WindowCoordinator>();
        // Stands in for the application's window opener. A request with another identifier, or
        // without a prompt id, opens nothing.
        windows->setOpenWindowAction([this](const QString& identifier, std::optional<qint64> value) {
            if (identifier != app::AppWindows::promptDetailWindowId || !value)
                return;
            auto* window = new app::PromptDetailWindow(services(), *value);
            // The window has no parent, so the fixture must delete it. It is recorded in opened
            // before it is shown, and TearDown works from that list.
            opened.append(window);
            window->show();
        });
        index = std::make_unique<app::LibraryIndex>(store.get());
        backend = std::make_unique<app::SyncLibraryBackend>(*sync, *auth);
        // What the composition root registers: the detail view in the library's detail column.
        views.setDetail(
            app::LibraryViewRegistry::DetailMode::view,
            [this](const app::LibraryViewRegistry::DetailRequest& request, QWidget* parent) -> QWidget* {
                // The click handler may run long after this factory call, so it keeps a guarded
                // pointer to the window and its own copy of the prompt instead of the request.
                // Once the window is gone, the handler does nothing.
                QPointer<app::LibraryWindowController> window = &request.window;
                auto* view = new app::PromptDetailView(services(), request.prompt, {}, parent);
                view->setOpenInNewWindow([window, prompt = request.prompt] {
                    if (window)
                        window->openInNewWindow(prompt);
                });
                return view;
            });
        // The fixture keeps ownership of everything named here; the split view has to be destroyed
        // before these objects are.
        const app::LibraryServices library{.store = *store,
                                           .index = *index,
                                           .sync = *sync,
                                           .writes = *writes,
                                           .copier = *copier,
                                           .backend = *backend,
                                           .settings = *settings,
                                           .views = views,
                                           .auth = auth.get(),
                                           .windows = windows.get()};
        split = std::make_unique<app::LibrarySplitView>(library);
        split->resize(1240, 760);
        split->show();
        split->activateWindow();
        // Keyboard focus needs an active window, and the rename test waits for the title field to
        // have it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(split.get()));
        // The base fixture's two prompts must be listed before a test looks up rows by title.
        // Later row counts build on this: one after archiving, four after adding two.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list()->model()->rowCount() == 2; }, kDetailWaitMs));
    }
    void TearDown() override {
        // Lets running sync work end before its objects are destroyed. A timeout is recorded as a
        // failure, but the cleanup below still runs.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !sync->isDraining() && !sync->isPulling(); }, kDetailWaitMs));
        // A window that has already been destroyed leaves a null pointer here, and deleting null
        // does nothing.
        for (const QPointer<app::PromptDetailWindow>& window : opened)
            delete window.data();
        // Users go before what they use: the split view before the backend and index, and the
        // backend before the auth service it was built with. The base fixture's objects go last.
        split.reset();
        backend.reset();
        index.reset();
        auth.reset();
        DetailFixture::TearDown();
    }

    QListView* list() { return split->promptList()->findChild<QListView*>(); }
    // The point is in viewport coordinates, so callers click on the list's viewport or map from
    // it. An unknown title records a failure without ending the test and gives a null point.
    QPoint rowCenter(const QString& title) {
        for (int row = 0; row < list()->model()->rowCount(); ++row) {
            const QModelIndex index = list()->model()->index(row, 0);
            if (index.data().toString() == title)
                return list()->visualRect(index).center();
        }
        ADD_FAILURE() << "no row " << title.toStdString();
        return {};
    }
    // Null while the detail column holds no widget or one of another type, so waits test it before
    // using it. Call it afresh after a selection, since the column's widget may have been
    // replaced.
    app::PromptDetailView* detail() { return qobject_cast<app::PromptDetailView*>(split->detailWidget()); }
    // Chooses a More menu entry the way a user does: open the menu, click the entry.
    void chooseInMoreMenu(const QString& name) {
        app::DetailActionBar* bar = detail()->actionBar();
        QAction* action = bar->menuAction(name);
        // Set before the click because an open menu can run its own event loop and keep mouseClick
        // from returning. The timer fires inside that loop and picks the entry, which closes the
        // menu.
        QTimer::singleShot(300, [action] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        });
        QTest::mouseClick(bar->moreButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 3000));
    }
    QString xClipboard() {
        // Reading through a separate process shows that the X selection itself is served to other
        // clients, which asking QClipboard in this process would not.
        QProcess xclip;
        xclip.start("xclip", {"-o", "-selection", "clipboard"});
        // This process owns the clipboard: it answers xclip only while its event loop runs.
        if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 5000))
            return "<xclip timed out>";
        // If xclip cannot start, its state is NotRunning at once and the result is an empty
        // string, which does not match the expected body.
        return QString::fromUtf8(xclip.readAllStandardOutput());
    }

    std::unique_ptr<core::AuthService> auth;
    std::unique_ptr<app::WindowCoordinator> windows;
    std::unique_ptr<app::LibraryIndex> index;
    std::unique_ptr<app::SyncLibraryBackend> backend;
    app::LibraryViewRegistry views;
    std::unique_ptr<app::LibrarySplitView> split;
    // Holds the prompt windows in the order they were opened; the guarded pointers turn null if a
    // window is destroyed earlier.
    QList<QPointer<app::PromptDetailWindow>> opened;
};

TEST_F(DetailWindowX11Test, SelectReadRenameCopyFlagAndOpenInItsOwnWindow) {
    // Select and read.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCenter("Alpha notes"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail() && detail()->isVisible(); }, kDetailWaitMs));
    EXPECT_EQ(detail()->header()->titleLabel()->text(), "Alpha notes");
    EXPECT_EQ(detail()->textPanel()->body()->text(), "Summarise {{topic}} for {{reader}}");
    // The body has two placeholders, {{topic}} and {{reader}}, hence 2 vars.
    EXPECT_EQ(detail()->textPanel()->variablesChip()->text(), QString::fromUtf8("\u2B26 2 vars"));

    // Rename in place: double-click, type, Return.
    QLabel* title = detail()->header()->titleLabel();
    QTest::mouseDClick(title, Qt::LeftButton, {}, title->rect().center());
    QLineEdit* field = detail()->header()->titleField();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 3000));
    // Without this the typed text could be added to the old title instead of replacing it.
    field->selectAll();
    QTest::keyClicks(field, "Alpha, renamed");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service(alpha).value("title").toString() == "Alpha, renamed"; },
                                kDetailWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detail()->header()->isEditingTitle(); }, kDetailWaitMs));
    // The label fetched before the rename is read again, so the header must keep the same label
    // through the edit and the refresh.
    EXPECT_EQ(title->text(), "Alpha, renamed");

    // Copy: the X clipboard holds the body, and the service counts one copy.
    QTest::mouseClick(detail()->actionBar()->copyButton(), Qt::LeftButton);
    // Checked without waiting: the button has to change during the click itself, not when the
    // service answers.
    EXPECT_EQ(detail()->actionBar()->copyButton()->text(), "Copied");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return xClipboard() == "Summarise {{topic}} for {{reader}}"; }, kDetailWaitMs))
        << xClipboard().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("POST", promptPath(alpha) + "/copy").size() == 1; },
                                kDetailWaitMs));

    // Favourite from the bar, pin and archive from the More menu.
    QTest::mouseClick(detail()->actionBar()->favoriteButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service(alpha).value("favorite").toBool(); }, kDetailWaitMs));
    // Each flag change has to be finished and sent before the next begins, so the menu is opened
    // on a settled prompt.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return detail()->runningWork() == 0 && !sync->isDraining(); }, kDetailWaitMs));
    chooseInMoreMenu("pin");
    ASSERT_TRUE(QTest::qWaitFor([&] { return service(alpha).value("pinned").toBool(); }, kDetailWaitMs));
    // Entries are found by a fixed name, so "pin" still finds the entry after its text has
    // changed.
    EXPECT_EQ(detail()->actionBar()->menuAction("pin")->text(), "Unpin");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return detail()->runningWork() == 0 && !sync->isDraining(); }, kDetailWaitMs));
    chooseInMoreMenu("archive");
    ASSERT_TRUE(QTest::qWaitFor([&] { return service(alpha).value("archived").toBool(); }, kDetailWaitMs));

    // Alt-click opens the prompt in its own window; both views follow the same cached prompt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list()->model()->rowCount() == 1; }, kDetailWaitMs));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::AltModifier, rowCenter("Beta email"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return opened.size() == 1 && opened[0]->detailView(); }, kDetailWaitMs));
    app::PromptDetailWindow* window = opened[0];
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->windowTitle(), "Beta email");
    EXPECT_EQ(window->detailView()->textPanel()->body()->text(), "Write an email");
    // The Alt-click also selects the row, so the library's detail column moves to the same prompt.
    // The rename below relies on both views showing it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail() && detail()->prompt()->id() == beta; }, kDetailWaitMs));
    // Edits through the view's own methods, so this part does not depend on which window has the
    // keyboard focus.
    window->detailView()->beginTitleEdit();
    window->detailView()->header()->setTitleDraft("Beta, from its window");
    window->detailView()->commitTitle();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return detail()->header()->titleLabel()->text() == "Beta, from its window"; }, kDetailWaitMs));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->windowTitle() == "Beta, from its window"; }, kDetailWaitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return service(beta).value("title").toString() == "Beta, from its window"; }, kDetailWaitMs));
}

TEST_F(DetailWindowX11Test, WindowWaitsForAPromptThatIsNotCachedYet) {
    // Added to the service after SetUp has filled the list, so the local store does not have it
    // when the window opens.
    const qint64 later = fake.addPrompt(account.userId, {{"title", "Arrives later"}, {"prompt", "Body"}});
    windows->openPromptDetail(later);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0]->windowTitle(), QString::fromUtf8("Loading prompt\u2026"));
    EXPECT_FALSE(opened[0]->detailView());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sync->isPulling(); }, kDetailWaitMs)); // the window's own pull
    QCoro::waitFor(sync->pullDeltas());
    // Confirms that the pull stored the prompt, so a failure in the next wait points at the window
    // and not at the sync.
    ASSERT_TRUE(store->prompt(later));
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened[0]->detailView() != nullptr; }, kDetailWaitMs));
    EXPECT_EQ(opened[0]->windowTitle(), "Arrives later");
}

// A title longer than the header's two lines ends the second in "…" and is named whole in the
// tooltip, as typed (markup is text); one of megabytes is shown the same way, its tooltip its
// start. A title that fits shows whole, with the editing hint as its tooltip.
TEST_F(DetailWindowX11Test, ATitleBeyondTwoLinesEndsInAnEllipsisAndIsNamedWholeInItsTooltip) {
    const QString markup = QStringLiteral("<b>Quarterly</b> planning & notes ").repeated(12).trimmed();
    // 400,000 times five characters plus three makes 2,000,003 characters.
    const QString huge = QStringLiteral("word ").repeated(400 * 1000) + QStringLiteral("end");
    fake.addPrompt(account.userId, {{"title", markup}, {"prompt", "Body"}});
    fake.addPrompt(account.userId, {{"title", huge}, {"prompt", "Body"}});
    // The window's own pull may still be going, begun before these prompts were there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sync->isPulling(); }, kDetailWaitMs));
    QCoro::waitFor(sync->pullDeltas());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list()->model()->rowCount() == 4; }, kDetailWaitMs));

    // Away from the title until no tooltip shows, then onto it, as a pointer moves.
    const auto hoverTitle = [&]() -> QString {
        QLabel* title = detail()->header()->titleLabel();
        const QPoint away = split->mapToGlobal(QPoint(split->width() - 20, split->height() - 20));
        const QPoint at = title->mapToGlobal(QPoint(20, title->height() / 2));
        // Moves the real pointer. The old tooltip must disappear first, or the second wait would
        // accept it as the new one.
        QProcess::execute("xdotool", {"mousemove", QString::number(away.x()), QString::number(away.y())});
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, kDetailWaitMs))
            return QStringLiteral("<tooltip stays>");
        QProcess::execute("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y())});
        if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, kDetailWaitMs))
            return QStringLiteral("<no tooltip>");
        // Turns the tooltip's HTML back into the text a user sees. Had the title's <b> been taken
        // as markup, the tags would be missing here and the comparison would fail. Zero-width
        // spaces are removed because the title has none.
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        return shown.toPlainText().remove(QChar(0x200B));
    };
    const auto choose = [&](const QString& title) {
        const QPoint row = list()->viewport()->mapToGlobal(rowCenter(title));
        QProcess::execute("xdotool",
                          {"mousemove", QString::number(row.x()), QString::number(row.y()), "click", "1"});
        return QTest::qWaitFor(
            [&] {
                // Compares the title as well, since the previously chosen prompt's view may still
                // be visible.
                return detail() && detail()->isVisible() && detail()->prompt()->title() == title &&
                       detail()->header()->titleLabel()->isVisible();
            },
            kDetailWaitMs);
    };

    for (const QString& title : {markup, huge}) {
        SCOPED_TRACE(title.left(40).toStdString());
        ASSERT_TRUE(choose(title));
        QLabel* label = detail()->header()->titleLabel();
        ASSERT_TRUE(QTest::qWaitFor([&] { return detail()->header()->titleLinesShown().size() == 2; },
                                    kDetailWaitMs));
        const QStringList lines = detail()->header()->titleLinesShown();
        const QFontMetrics metrics(label->font());
        // The line may end in the space at which it was broken, so it is trimmed before the
        // comparison.
        EXPECT_TRUE(title.startsWith(lines.first().trimmed())) << lines.first().toStdString();
        EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width()) << line.toStdString();
        EXPECT_LE(label->height(), 2 * metrics.lineSpacing());
        const QString tip = hoverTitle();
        if (title == markup) {
            EXPECT_TRUE(tip.startsWith(markup)) << tip.toStdString();
        } else {
            EXPECT_TRUE(tip.startsWith("word word word")) << tip.left(80).toStdString();
            // Measures the raw tooltip, markup included, and not the plain text that hoverTitle
            // returns.
            EXPECT_LT(QToolTip::text().size(), 2000) << "a tooltip of megabytes would hold the window";
        }
        EXPECT_TRUE(tip.endsWith("Double-click to edit title")) << tip.right(80).toStdString();
    }

    ASSERT_TRUE(choose("Alpha notes"));
    // No shown lines means the title was not shortened. The tooltip must then equal the hint
    // exactly, without the title in front.
    EXPECT_TRUE(detail()->header()->titleLinesShown().isEmpty());
    EXPECT_EQ(hoverTitle(), "Double-click to edit title");
}

} // namespace
} // namespace cadrel::test
