// The keys the detail view answers: Ctrl+Return, Escape, Ctrl+E, Ctrl+F and the tab arrows, next
// to window shortcuts bound to the same keys (as the application's menu binds Ctrl+Return).
#include "app/detail/BodyFindBar.h"
#include "app/detail/DetailActionBar.h"
#include "app/detail/DetailHeader.h"
#include "app/detail/DetailTagsSection.h"
#include "app/detail/PromptBodyTextView.h"
#include "app/detail/PromptTextPanel.h"
#include "tests/detail/DetailFixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadrel::test {
namespace {

// Sends simulated keys to a prompt detail view inside a window whose own actions are bound to
// Ctrl+Return and Escape, and checks which of the two answered. Counters raised by callbacks
// record what reached the window (menuCopies, escapes) and what the view asked for (edits); the
// store, clipboard and widgets show what the view did itself. A test first moves the focus, since
// the answer depends on the focused widget and on whether an editor is open. After a commit it
// waits for idleHere before it reads the store.
class DetailKeysTest : public DetailFixture {
protected:
    // The base fixture comes first because the view is built from its services() and from the
    // alpha prompt in its store.
    void SetUp() override {
        DetailFixture::SetUp();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        auto* detail = new app::PromptDetailView(
            services(), store->prompt(alpha), [this] { ++edits; }, window.get());
        // A plain pointer: the view is a child of window and is deleted with it, as are both
        // actions.
        detailView = detail;
        layout->addWidget(detail);
        // The window's own bindings of the same keys.
        menuCopy = new QAction(window.get());
        menuCopy->setShortcut(QKeySequence("Ctrl+Return"));
        window->addAction(menuCopy);
        QObject::connect(menuCopy, &QAction::triggered, [this] { ++menuCopies; });
        windowEscape = new QAction(window.get());
        windowEscape->setShortcut(QKeySequence(Qt::Key_Escape));
        window->addAction(windowEscape);
        QObject::connect(windowEscape, &QAction::triggered, [this] { ++escapes; });
        window->resize(900, 800);
        window->show();
        window->activateWindow();
        // Focus and window shortcuts both depend on the window being active, so keys sent earlier
        // could miss either binding. A failure here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The view was built on the fixture's services, so the window that holds it goes before the
    // fixture takes them down.
    void TearDown() override {
        window.reset();
        DetailFixture::TearDown();
    }
    // The wait lets the focus really arrive before a key is sent. A failed ASSERT leaves this
    // helper alone: the failure is recorded, but the calling test runs on.
    void focus(QWidget* widget) {
        widget->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == widget; }, 2000));
    }
    // Both parts are needed: the view can have finished its own work while the sync is still
    // sending the change.
    bool idleHere() { return detailView->runningWork() == 0 && !sync->isDraining(); }

    std::unique_ptr<QWidget> window;
    app::PromptDetailView* detailView = nullptr;
    QAction* menuCopy = nullptr;
    QAction* windowEscape = nullptr;
    int menuCopies = 0;
    int escapes = 0;
    int edits = 0;
};

TEST_F(DetailKeysTest, CtrlReturnCopiesOrCommitsTheOpenEditorNeverBoth) {
    // Emptied first, so that the text expected below can have come from this key press alone.
    QApplication::clipboard()->clear();
    QWidget* tab = detailView->tabButton(app::DetailTab::prompt);
    focus(tab);
    QTest::keyClick(tab, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Summarise {{topic}} for {{reader}}");
    EXPECT_EQ(detailView->actionBar()->copyButton()->text(), "Copied");
    EXPECT_EQ(menuCopies, 0);

    detailView->beginTitleEdit();
    QLineEdit* field = detailView->header()->titleField();
    focus(field);
    field->setText("Typed title");
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idleHere(); }, kDetailWaitMs));
    EXPECT_EQ(store->prompt(alpha)->title(), "Typed title");
    EXPECT_FALSE(detailView->header()->isEditingTitle());
    EXPECT_EQ(menuCopies, 0);

    // The tags editor and the body editor answer it too.
    detailView->beginTagsEdit();
    focus(detailView->tagsSection()->input());
    // The text is still in the input, not yet a tag, when Ctrl+Return arrives: the commit has to
    // take it in as well, after the existing "work".
    detailView->tagsSection()->input()->setText("fresh");
    QTest::keyClick(detailView->tagsSection()->input(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idleHere() && !detailView->tagsSection()->isEditing(); },
                                kDetailWaitMs));
    EXPECT_EQ(store->prompt(alpha)->tags(), QStringList({"work", "fresh"}));

    detailView->beginInlineBodyEdit();
    QPlainTextEdit* body = detailView->textPanel()->inlineEditor();
    focus(body);
    body->setPlainText("Body by keys");
    QTest::keyClick(body, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idleHere() && !detailView->textPanel()->isEditingInline(); },
                                kDetailWaitMs));
    EXPECT_EQ(store->prompt(alpha)->promptText(), "Body by keys");
    EXPECT_EQ(menuCopies, 0);

    // Outside the detail view the window's binding still works.
    auto* elsewhere = new QLineEdit(window.get());
    window->layout()->addWidget(elsewhere);
    focus(elsewhere);
    QTest::keyClick(elsewhere, Qt::Key_Return, Qt::ControlModifier);
    // Going from 0 to 1 also proves that the menu's binding was live all along, which gives the
    // zeros above their meaning.
    EXPECT_EQ(menuCopies, 1);
}

TEST_F(DetailKeysTest, EscapeCancelsTheOpenEditorAndOtherwiseReachesTheWindow) {
    detailView->beginTitleEdit();
    QLineEdit* field = detailView->header()->titleField();
    focus(field);
    field->setText("Thrown away");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(detailView->header()->isEditingTitle());
    EXPECT_EQ(store->prompt(alpha)->title(), "Alpha notes");
    EXPECT_EQ(escapes, 0);

    detailView->beginDescriptionEdit();
    focus(detailView->header()->descriptionField());
    QTest::keyClick(detailView->header()->descriptionField(), Qt::Key_Escape);
    EXPECT_FALSE(detailView->header()->isEditingDescription());

    detailView->beginTagsEdit();
    focus(detailView->tagsSection()->input());
    QTest::keyClick(detailView->tagsSection()->input(), Qt::Key_Escape);
    EXPECT_FALSE(detailView->tagsSection()->isEditing());
    // Still zero after three cancelled editors: title, description and tags each used up their own
    // Escape.
    EXPECT_EQ(escapes, 0);

    QWidget* tab = detailView->tabButton(app::DetailTab::prompt);
    focus(tab);
    QTest::keyClick(tab, Qt::Key_Escape);
    EXPECT_EQ(escapes, 1) << "no editor open: Escape is the window's";
}

TEST_F(DetailKeysTest, CtrlEEditsAndCtrlFFindsInTheBody) {
    QWidget* tab = detailView->tabButton(app::DetailTab::prompt);
    focus(tab);
    QTest::keyClick(tab, Qt::Key_E, Qt::ControlModifier);
    // Counts calls of the callback handed to the view in SetUp; the key asks for an edit through
    // it.
    EXPECT_EQ(edits, 1);

    QPlainTextEdit* body = detailView->textPanel()->body()->editor();
    focus(body);
    QTest::keyClick(body, Qt::Key_F, Qt::ControlModifier);
    app::BodyFindBar* bar = detailView->textPanel()->body()->findBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), bar->field());
    QTest::keyClicks(bar->field(), "{{");
    // The body "Summarise {{topic}} for {{reader}}" holds "{{" twice, so the bar starts at "1 of
    // 2" and Return moves it to "2 of 2".
    EXPECT_EQ(bar->matchCount(), 2);
    EXPECT_EQ(bar->status(), "1 of 2");
    QTest::keyClick(bar->field(), Qt::Key_Return);
    EXPECT_EQ(bar->status(), "2 of 2");
    QTest::keyClick(bar->field(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(escapes, 0);
    EXPECT_EQ(body->toPlainText(), "Summarise {{topic}} for {{reader}}") << "read-only";
}

// A find text pasted past what the field shows in its line (a long text is edited in a view of its
// own) is searched whole, and Escape from it still closes the find bar, not the window.
TEST_F(DetailKeysTest, EscapeClosesTheFindBarOverALongPastedFindText) {
    QPlainTextEdit* body = detailView->textPanel()->body()->editor();
    focus(body);
    QTest::keyClick(body, Qt::Key_F, Qt::ControlModifier);
    app::BodyFindBar* bar = detailView->textPanel()->body()->findBar();
    ASSERT_TRUE(bar->isVisible());
    // Far longer than the body, so it cannot match; the zero count below is the right answer for
    // the whole text.
    const QString pasted = QStringLiteral("x").repeated(40000);
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(bar->field()->text(), pasted);
    EXPECT_EQ(bar->matchCount(), 0);
    // The focused widget is asked for again because the long text may be edited in a view other
    // than the field that took the paste.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(escapes, 0);
}

TEST_F(DetailKeysTest, FavoritePinOpenWindowAndFillVariables) {
    int windowsOpened = 0;
    detailView->setOpenInNewWindow([&] { ++windowsOpened; });
    QWidget* tab = detailView->tabButton(app::DetailTab::prompt);
    focus(tab);
    QTest::keyClick(tab, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(store->prompt(alpha)->favorite());
    QTest::keyClick(tab, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(store->prompt(alpha)->pinned());
    QTest::keyClick(tab, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(windowsOpened, 1);
    QTest::keyClick(tab, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    // The key click returns after the key is handled, so reaching this line shows that the sheet
    // does not hold the caller in a loop of its own.
    auto* sheet = detailView->findChild<QDialog*>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowTitle(), "Fill Variables");
    sheet->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return idleHere(); }, kDetailWaitMs));
    // The store showed the pin as soon as the key was handled; the service learns of it through
    // the sync, hence a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service(alpha).value("pinned").toBool(); }, kDetailWaitMs));

    // In the library's column Ctrl+F finds in the body only from the body (the list has its search).
    QTest::keyClick(tab, Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(detailView->textPanel()->body()->findBar()->isVisible());
    // The same key on the same tab button now opens the find bar: the one thing changed between
    // the two presses is that the view owns its window.
    detailView->setOwnsWindow(true);
    QTest::keyClick(tab, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(detailView->textPanel()->body()->findBar()->isVisible());
}

TEST_F(DetailKeysTest, ArrowsMoveBetweenTabsWithoutWrapping) {
    QWidget* tab = detailView->tabButton(app::DetailTab::prompt);
    focus(tab);
    QTest::keyClick(tab, Qt::Key_Left);
    // The prompt tab is the first, so Left stays there instead of going round to versions, the
    // last one.
    EXPECT_EQ(detailView->currentTab(), app::DetailTab::prompt);
    // From here on keys go to whatever has the focus, since a change of tab may move it off the
    // button first focused.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(detailView->currentTab(), app::DetailTab::output);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(detailView->currentTab(), app::DetailTab::versions);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(detailView->currentTab(), app::DetailTab::versions);
    // Tried on versions, where a plain Left would move to output: staying put shows that the
    // modifier makes the difference.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(detailView->currentTab(), app::DetailTab::versions);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(detailView->currentTab(), app::DetailTab::output);

    // Not while an editor is open or a text field has the focus.
    detailView->beginTitleEdit();
    focus(detailView->header()->titleField());
    // Output has a neighbour on both sides, so an arrow wrongly taken for the tabs would show as a
    // change.
    QTest::keyClick(detailView->header()->titleField(), Qt::Key_Left);
    EXPECT_EQ(detailView->currentTab(), app::DetailTab::output);
    // Closed again, so that the open editor cannot be the reason why the next key leaves the tab
    // alone.
    detailView->cancelTitleEdit();

    // Nor for a key of another window.
    QWidget other;
    auto* otherButton = new QToolButton(&other);
    other.show();
    QTest::keyClick(otherButton, Qt::Key_Left);
    EXPECT_EQ(detailView->currentTab(), app::DetailTab::output);
}

} // namespace
} // namespace cadrel::test
