/*
 * Drives the stitch list pane, the detail pane and the prompt picker as live widgets against a
 * scripted fake service, and checks what they show, what they send and what ends up in the model.
 * Both panes are built over one model, so a choice made in a list row or straight on the model
 * appears in the detail pane. A typical test seeds stitches in the fake, calls showPanes(),
 * selects one, waits for its detail and then acts through that view. Delays, refusals and wrong
 * answers are queued on the fake just before the action meant to meet them, so earlier loads have
 * to be waited out first. Requests finish asynchronously, so results are awaited with a time
 * limit.
 */
#include "StitchesFixture.h"

#include "app/stitches/ChainRow.h"
#include "app/stitches/StitchChainSection.h"
#include "app/stitches/StitchDetail.h"
#include "app/stitches/StitchListRow.h"
#include "app/stitches/StitchPromptPicker.h"
#include "app/stitches/StitchTexts.h"
#include "app/stitches/StitchVariablesCard.h"
#include "app/stitches/StitchesDetailPane.h"
#include "app/stitches/StitchesListPane.h"
#include "core/store/CachedPrompt.h"
#include "tests/support/LongTextProbe.h"
#include "tests/support/QtPrinters.h"
#include "tests/theme/Contrast.h"
#include "theme/SystemColors.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>

#include <chrono>

using namespace std::chrono_literals;

namespace cadrel::test {
namespace {

// Owns the two panes through raw pointers that stay null until showPanes() runs; the picker tests
// never call it and build their picker on the stack instead.
class StitchesViewsTest : public StitchesFixture {
protected:
    // The panes were built on the fixture's services and model, so they go before the base class
    // tears down. Deleting a null pointer does nothing, which covers tests that made no panes and
    // the one that deletes the detail itself.
    void TearDown() override {
        delete list;
        delete detail;
        StitchesFixture::TearDown();
    }
    // Showing the list starts its first load, so whatever that load should find or meet (seeded
    // stitches, a queued delay) must be set up before this call. Call it once per test: a second
    // call would overwrite the pointers and leak the first pair.
    void showPanes() {
        list = new app::StitchesListPane(services(), *model);
        detail = new app::StitchesDetailPane(services(), *model);
        list->show();
        detail->resize(800, 700);
        detail->show();
    }
    // Returns true at once when no list load is running, and false when the time limit passes. It
    // does not fail the test itself, so callers wrap it in ASSERT_TRUE.
    bool waitList() {
        return QTest::qWaitFor([&] { return !model->isLoadingList(); }, kStitchWaitMs);
    }
    // Waits until the pane shows the stitch with this id and the list has finished loading too, so
    // request counts taken afterwards start from rest. It uses EXPECT because ASSERT cannot be
    // used in a function that returns a value; after a timeout the result may be null, which is
    // why callers assert on it.
    app::StitchDetail* waitDetail(qint64 id) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // The pointer test comes first: the pane has no detail view until a stitch is
                // loaded, and && then stops before stitch() is called on null.
                return detail->detail() && detail->detail()->stitch().id == id && !model->isLoadingList();
            },
            kStitchWaitMs));
        return detail->detail();
    }
    app::StitchesListPane* list = nullptr;
    app::StitchesDetailPane* detail = nullptr;
};

TEST_F(StitchesViewsTest, ListStatesLoadingEmptyErrorAndRows) {
    // The delay holds the first load open long enough for the "loading" state to be seen right
    // after the panes are shown.
    fake.delayNext(1, 300ms);
    showPanes();
    EXPECT_EQ(list->contentState(), "loading");
    EXPECT_EQ(detail->state(), "placeholder");
    ASSERT_TRUE(waitList());
    EXPECT_EQ(list->contentState(), "empty");

    fake.failNext(1, 500, R"({"error":"Service down"})");
    // Hiding and showing the list again makes it load anew, and this load meets the queued 500.
    list->hide();
    list->show();
    ASSERT_TRUE(waitList());
    EXPECT_EQ(list->contentState(), "error");
    // A QLabel left on its default format guesses whether a string is rich text, so text that
    // comes from the service is pinned to plain text. The stitch title with <b> in it checks the
    // same for rows: the tags must show as typed.
    EXPECT_EQ(list->errorLabel()->textFormat(), Qt::PlainText);

    fake.addStitch(account.userId, "<b>Weekly</b>", {intro, body});
    list->hide();
    list->show();
    ASSERT_TRUE(waitList());
    EXPECT_EQ(list->contentState(), "rows");
    ASSERT_EQ(list->rows().size(), 1);
    app::StitchListRow* row = list->rows().first();
    EXPECT_EQ(row->titleLabel()->text(), "<b>Weekly</b>");
    EXPECT_EQ(row->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(row->summaryLabel()->text(), "2 prompts");
    // A reload with rows keeps them (no indicator).
    fake.delayNext(1, 300ms);
    list->hide();
    list->show();
    EXPECT_EQ(list->contentState(), "rows");
    ASSERT_TRUE(waitList());
}

// With rows in the list, a stitch that could not be loaded says why where it would be, and Retry
// loads it; nothing is left spinning, whether another stitch was shown before or none was.
TEST_F(StitchesViewsTest, AStitchThatCouldNotBeLoadedSaysWhyWhereItWouldBe) {
    const qint64 first = fake.addStitch(account.userId, "First", {intro});
    const qint64 second = fake.addStitch(account.userId, "Second", {body});
    showPanes();
    ASSERT_TRUE(waitList());
    ASSERT_EQ(list->rows().size(), 2);
    // Finds the row by id on each use instead of keeping a pointer, since a reload may replace the
    // rows. The cast on the last line gives both returns the same type, which a lambda without a
    // declared return type needs.
    const auto rowOf = [&](qint64 id) {
        for (app::StitchListRow* row : list->rows())
            if (row->stitchId() == id)
                return row;
        return static_cast<app::StitchListRow*>(nullptr);
    };
    // The two passes start from different states: the first with no stitch shown, the second with
    // the first stitch already on screen from the pass before.
    for (const qint64 id : {first, second}) {
        SCOPED_TRACE(id);
        // Exactly one failure is queued, so the click's request is refused and the request made by
        // Retry goes through.
        fake.failNext(1, 503, R"({"error":"The service is busy. Try again in a moment."})");
        QTest::mouseClick(rowOf(id), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return detail->state() == "failed"; }, kStitchWaitMs));
        EXPECT_TRUE(detail->failureLabel()->isVisible());
        EXPECT_EQ(detail->failureLabel()->text(), "The service is busy. Try again in a moment.");
        EXPECT_EQ(detail->failureLabel()->textFormat(), Qt::PlainText);
        QPushButton* retry = nullptr;
        // Picks the button by its text and its visibility, so a Retry button that exists but is
        // hidden does not count.
        for (QPushButton* button : detail->findChildren<QPushButton*>())
            if (button->text() == "Retry" && button->isVisible())
                retry = button;
        ASSERT_NE(retry, nullptr);
        retry->click();
        EXPECT_EQ(waitDetail(id)->stitch().id, id);
        EXPECT_EQ(detail->state(), "detail");
    }
}

TEST_F(StitchesViewsTest, PickerFiltersInMemoryTogglesInOrderAndHidesArchived) {
    // The picker reads the index, not the store, so the archived flag has to be saved and the
    // index refreshed before the picker is built.
    auto archived = store->prompt(outro);
    archived->setArchived(true);
    store->save();
    index->refresh();
    QList<qint64> confirmed;
    // The list {body} names the prompts already in the chain; the callback records the ids handed
    // over on confirm.
    app::StitchPromptPicker picker(*index, {body}, "New stitch", &app::StitchTexts::createStitchLabel,
                                   [&](const QList<qint64>& ids) { confirmed = ids; });
    EXPECT_EQ(picker.visibleIds().size(), 2); // archived Outro left out
    EXPECT_FALSE(picker.confirmButton()->isEnabled());
    EXPECT_EQ(picker.confirmButton()->text(), "Create stitch");
    // The blanks around the query and its capitals must not matter: "  EMAIL " still finds the
    // prompt tagged in lower case.
    picker.setQuery("  EMAIL ");
    EXPECT_EQ(picker.visibleIds(), QList<qint64>{intro}); // by tag
    // A comma does not make a list of alternatives: "email" alone finds intro, yet "email, sales"
    // finds nothing.
    picker.setQuery("email, sales");
    EXPECT_TRUE(picker.visibleIds().isEmpty());
    EXPECT_EQ(picker.emptyMessage(), "No prompts match that search.");
    // A query of blanks counts as no query, so both unarchived prompts come back.
    picker.setQuery("   ");
    EXPECT_EQ(picker.visibleIds().size(), 2);
    // Toggling a prompt that is already in the chain picks nothing. Intro therefore gets number 1
    // although it was toggled second, body keeps its check mark, and the button counts 1, not 2.
    picker.toggle(body); // already in the chain
    picker.toggle(intro);
    EXPECT_EQ(picker.badgeText(intro), "1");
    EXPECT_EQ(picker.badgeText(body), "\u2713");
    EXPECT_EQ(picker.confirmButton()->text(), "Create stitch (1)");
    picker.confirm();
    EXPECT_EQ(confirmed, QList<qint64>{intro});
}

// A double press (or a click and Ctrl+Return) on "Create stitch" creates one stitch.
TEST_F(StitchesViewsTest, PickerConfirmsOnceFromADoublePress) {
    int confirmations = 0;
    app::StitchPromptPicker picker(*index, {}, "New stitch", &app::StitchTexts::createStitchLabel,
                                   [&](const QList<qint64>&) { ++confirmations; });
    picker.show();
    picker.toggle(intro);
    // The three confirmations follow each other with no event processing in between, so the picker
    // has to refuse the repeats from the moment the first one runs; a guard set by a later event
    // would come too late.
    picker.confirmButton()->click();
    picker.confirmButton()->click();
    picker.confirm();
    EXPECT_EQ(confirmations, 1);
}

TEST_F(StitchesViewsTest, DetailFillsSharedVariablesCopiesTheChainAndReportsIt) {
    const qint64 id = fake.addStitch(account.userId, "Launch", {intro, body, outro});
    showPanes();
    ASSERT_TRUE(waitList());
    // Calls the row's selected() directly, so no mouse event is involved in this test.
    list->rows().first()->selected();
    app::StitchDetail* view = waitDetail(id);
    ASSERT_TRUE(view);
    app::StitchVariablesCard* card = view->variablesCard();
    ASSERT_TRUE(card);
    // A variable used by several members is listed once: audience occurs in both intro and body
    // but has one entry here.
    EXPECT_EQ(card->names(), (QStringList{"audience", "tone/formal/casual", "topic"}));
    // The name carries its choices after slashes. For "tone/formal/casual" the caption shows just
    // the part before the first slash, in capitals, and the other two parts become the two chips.
    EXPECT_EQ(card->caption("tone/formal/casual")->text(), "TONE");
    EXPECT_EQ(card->field("audience")->placeholderText(), "audience\u2026");
    const QList<QPushButton*> chips = card->chips("tone/formal/casual");
    ASSERT_EQ(chips.size(), 2);
    // chips[1] is "casual". Clicking a chip writes its text into the variable's field, so chip and
    // typed values go the same way into the previews.
    chips[1]->click();
    EXPECT_EQ(card->field("tone/formal/casual")->text(), "casual");
    EXPECT_EQ(chips[1]->objectName(), "chipSelected");
    QTest::keyClicks(card->field("audience"), "founders");
    // Audience and tone now have values and topic has none, hence 2 of 3.
    EXPECT_EQ(card->filledLabel()->text(), "2/3 filled");
    EXPECT_EQ(view->chainSection()->rows().first()->previewText(), "Write for founders in a casual tone.");
    // Forgets the requests made while loading, so the counts below cover the copies alone.
    fake.clearRequests();
    view->copyStitchedChain();
    // Members are joined by one blank line, and a variable without a value stays in the text as
    // {{topic}} instead of vanishing.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Write for founders in a casual tone.\n\nExplain {{topic}} to founders.\n\nSign off.");
    EXPECT_EQ(view->copyButton()->text().contains("Copied"), true);
    // The clipboard is filled at once, while the report to the service goes out on its own; hence
    // the wait here and none above.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("POST", stitchPath(id) + "/copy").size() == 1; },
                                kStitchWaitMs));
    // Member copy: the second member alone, reported as a copy of that prompt.
    view->copyPrompt(1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Explain {{topic}} to founders.");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return received("POST", "/api/prompts/" + QByteArray::number(body) + "/copy").size() == 1; },
        kStitchWaitMs));
    EXPECT_EQ(view->chainSection()->rows()[1]->copyButton()->text(), "\u2713");
}

TEST_F(StitchesViewsTest, ChainEditsRenameAndDeleteFromTheDetail) {
    const qint64 id = fake.addStitch(account.userId, "Launch", {intro, body});
    showPanes();
    ASSERT_TRUE(waitList());
    // Selects through the model, without going through a list row; the detail pane follows the
    // model either way.
    model->select(id, *api);
    app::StitchDetail* view = waitDetail(id);
    ASSERT_TRUE(view);
    // This value is set only to see whether it outlives the chain edit below, which would lose it
    // if the view were rebuilt.
    view->setValue("audience", "kept");
    // From here on listLoads() counts from zero. Each accepted change reloads the list once, so
    // the count goes 1 after adding, 2 after moving, 3 after removing, 4 after renaming and 5
    // after deleting.
    fake.clearRequests();

    // Intro is already in the chain and must not be added twice, so two ids passed in give three
    // members, not four. The request carries the whole new chain in order, not just the added
    // prompt.
    view->addPrompts({outro, intro});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->stitch().prompts.size() == 3 && listLoads() == 1; },
                                kStitchWaitMs));
    EXPECT_EQ(
        received("PUT", stitchPath(id) + "/prompts").first().json().toObject().value("promptIds").toArray(),
        (QJsonArray{intro, body, outro}));
    EXPECT_EQ(detail->detail(), view); // same stitch: same view, values kept
    EXPECT_EQ(view->values().value("audience"), "kept");

    // Moves the member at position 0 to position 1: intro, body, outro becomes body, intro, outro.
    view->move(0, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->stitch().prompts.first().id == body && listLoads() == 2; },
                                kStitchWaitMs));
    // The argument is a position, not a prompt id. Position 2 is outro, so body and intro remain.
    view->remove(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->stitch().prompts.size() == 2 && listLoads() == 3; },
                                kStitchWaitMs));

    // A title of blanks ends the editing without a save; the list load count of 4 further down
    // would be off if it had been sent.
    view->startTitleEdit();
    view->titleField()->setText("   ");
    view->commitTitle();
    EXPECT_FALSE(view->isEditingTitle());
    view->startTitleEdit();
    // The blanks at both ends are dropped before sending, so the service gets "Launch v2".
    view->titleField()->setText("  Launch v2 ");
    view->commitTitle();
    // The saving state must be set as soon as commitTitle() returns; otherwise the wait on the
    // next line could pass before the request had even finished.
    EXPECT_TRUE(view->isSavingTitle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isSavingTitle(); }, kStitchWaitMs));
    EXPECT_EQ(received("PUT", stitchPath(id)).last().json().toObject(),
              (QJsonObject{{"title", "Launch v2"}}));
    EXPECT_EQ(view->titleButton()->text(), "Launch v2");
    EXPECT_TRUE(view->savedBadge()->isVisible());
    EXPECT_EQ(listLoads(), 4);

    view->deleteStitch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->state() == "placeholder"; }, kStitchWaitMs));
    EXPECT_EQ(received("DELETE", stitchPath(id)).size(), 1);
    EXPECT_EQ(listLoads(), 5);
}

// A row previews its member's first line as written: code keeps its indent on screen, and a line of
// blanks shows as blanks, not as "(empty)" nor as nothing.
TEST_F(StitchesViewsTest, ChainRowsPreviewTheFirstLineVerbatim) {
    struct Case {
        QString promptText;
        QString shown;
    };
    // The preview stops at the first line break and trims nothing: "  \nnext" shows two blanks,
    // and a leading tab stays a tab.
    const QList<Case> cases{
        {"    return x;\n}", "    return x;"},
        {"  \nnext", "  "},
        {"\tindented by a tab", "\tindented by a tab"},
    };
    QList<qint64> members;
    for (const Case& c : cases)
        members << fake.addPrompt(account.userId, {{"title", "Member"}, {"prompt", c.promptText}});
    const qint64 id = fake.addStitch(account.userId, "Verbatim", members);
    showPanes();
    ASSERT_TRUE(waitList());
    model->select(id, *api);
    app::StitchDetail* view = waitDetail(id);
    ASSERT_TRUE(view);
    // Lets pending layout and paint events run, so sizes and pixels are final before they are
    // measured.
    QApplication::processEvents();
    const QList<app::ChainRow*> rows = view->chainSection()->rows();
    ASSERT_EQ(rows.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].promptText.toStdString());
        EXPECT_EQ(rows[i]->previewLabel()->text(), cases[i].shown);
    }
    // What the screen shows: the indented line's first letter stands an indent's width in.
    QLabel* indented = rows[0]->previewLabel();
    const QImage image = indented->grab().toImage();
    // The top right pixel is taken as the background colour, since the text starts at the left and
    // does not reach that corner.
    const QRgb background = image.pixel(image.width() - 1, 0);
    // The image width stands for "nothing found yet". Columns are scanned from the left; the break
    // leaves just the inner loop, and the outer loop stops because firstInk has changed.
    int firstInk = image.width();
    for (int x = 0; x < image.width() && firstInk == image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != background) {
                firstInk = x;
                break;
            }
    // Had the indent been dropped, the first letter would start near the left edge. One pixel of
    // slack allows for rounding in the font's measurements.
    EXPECT_GE(firstInk, indented->fontMetrics().horizontalAdvance("    ") - 1);
}

// A title longer than its column ends in "…" with the whole of it in the tooltip, in the detail and in
// the list; the detail's controls stay in its column, which no title widens.
TEST_F(StitchesViewsTest, ALongTitleFitsItsColumnAndKeepsTheControlsInView) {
    const QString title = "Review then test the whole pipeline RENAMED";
    const qint64 id = fake.addStitch(account.userId, title, {intro});
    showPanes();
    // The columns the library gives the list and the detail in a 1024 x 700 window.
    list->resize(240, 700);
    detail->resize(440, 700);
    ASSERT_TRUE(waitList());
    model->select(id, *api);
    app::StitchDetail* view = waitDetail(id);
    ASSERT_TRUE(view);
    const int titleWidth = view->titleButton()->fontMetrics().horizontalAdvance(title);
    // The title is narrower than its own text once the layout has settled, which shows that it was
    // shortened and not given its full width.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->titleButton()->width() < titleWidth; }, kStitchWaitMs))
        << view->titleButton()->width() << " px for a title of " << titleWidth;
    QApplication::processEvents();

    // Qt will not make a window smaller than its layout's minimum, so a title that forced its full
    // width would push the pane past 440. The minimum and the resulting width are both checked.
    EXPECT_LE(detail->minimumSizeHint().width(), 440);
    EXPECT_EQ(detail->width(), 440);
    EXPECT_LE(view->width(), detail->width());
    // Maps the control's rectangle into the pane's coordinates and asks for all of it to lie
    // inside, so a button cut off at the edge fails.
    const auto inView = [&](const QWidget* control) {
        const QRect shown(control->mapTo(detail, QPoint(0, 0)), control->size());
        return detail->rect().contains(shown);
    };
    EXPECT_TRUE(inView(view->actionsButton()));
    for (const app::ChainRow* row : view->chainSection()->rows())
        for (const QPushButton* button : row->findChildren<QPushButton*>())
            EXPECT_TRUE(inView(button)) << button->toolTip().toStdString();
    // Looks for the title inside the tooltip instead of comparing the two, so the tooltip may hold
    // other words as well.
    EXPECT_TRUE(view->titleButton()->toolTip().contains(title))
        << view->titleButton()->toolTip().toStdString();

    ASSERT_EQ(list->rows().size(), 1);
    QLabel* rowTitle = list->rows().first()->titleLabel();
    EXPECT_LT(rowTitle->width(), rowTitle->fontMetrics().horizontalAdvance(title));
    EXPECT_TRUE(rowTitle->toolTip().contains(title)) << rowTitle->toolTip().toStdString();
}

// A member's long title and a long variable name end in "…" (the tooltip has them whole) instead of
// widening the detail past its column, where the chain's buttons would go out of view.
TEST_F(StitchesViewsTest, ALongVariableNameOrMemberTitleKeepsTheChainsButtonsInView) {
    // 45 characters three times over make a name of 135 characters with no blank, so word wrapping
    // cannot make it fit. The member title is long too, but made of short words.
    const QString name = QStringLiteral("averyveryverylongvariablenamewithoutanyspaces").repeated(3);
    const QString memberTitle =
        QStringLiteral("Quarterly report ") + QStringLiteral("lorem ipsum ").repeated(12);
    const qint64 member =
        fake.addPrompt(account.userId, {{"title", memberTitle}, {"prompt", "Say {{" + name + "}}."}});
    const qint64 id = fake.addStitch(account.userId, "Wide", {member, intro});
    showPanes();
    list->resize(240, 700);
    detail->resize(440, 700);
    ASSERT_TRUE(waitList());
    model->select(id, *api);
    app::StitchDetail* view = waitDetail(id);
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->variablesCard());
    QApplication::processEvents();

    EXPECT_EQ(detail->width(), 440);
    EXPECT_LE(view->width(), detail->width());
    const auto inView = [&](const QWidget* control) {
        const QRect shown(control->mapTo(detail, QPoint(0, 0)), control->size());
        return detail->rect().contains(shown);
    };
    const QList<app::ChainRow*> rows = view->chainSection()->rows();
    ASSERT_EQ(rows.size(), 2);
    for (const app::ChainRow* row : rows)
        for (const QPushButton* button : row->findChildren<QPushButton*>())
            EXPECT_TRUE(inView(button)) << button->toolTip().toStdString();

    QLabel* caption = view->variablesCard()->caption(name);
    ASSERT_TRUE(caption);
    EXPECT_TRUE(inView(caption));
    // A label narrower than its own minimum would be clipped by the layout; one that shortens its
    // text asks for little room and gets it.
    EXPECT_GE(caption->width(), caption->minimumSizeHint().width()) << "the name is cut off, not shortened";
    // The caption shows the name in capitals, so its tooltip is compared in capitals too.
    EXPECT_TRUE(caption->toolTip().contains(name.toUpper()));
    QLabel* title = nullptr;
    // The label is found by its full text, so text() has to keep the whole title even while the
    // screen shows a shortened one.
    for (QLabel* label : rows.first()->findChildren<QLabel*>())
        if (label->text() == memberTitle)
            title = label;
    ASSERT_TRUE(title);
    EXPECT_GE(title->width(), title->minimumSizeHint().width()) << "the title is cut off, not shortened";
    EXPECT_TRUE(title->toolTip().contains(QStringLiteral("Quarterly report")))
        << title->toolTip().toStdString();
}

// Renaming, the field takes the room the title had: a title shown whole stays whole to its start.
TEST_F(StitchesViewsTest, TheRenameFieldTakesTheTitlesRoom) {
    const QString title = "Quarterly planning notes for the launch review";
    const qint64 id = fake.addStitch(account.userId, title, {intro});
    showPanes();
    detail->resize(760, 700);
    ASSERT_TRUE(waitList());
    model->select(id, *api);
    app::StitchDetail* view = waitDetail(id);
    ASSERT_TRUE(view);
    QApplication::processEvents();
    const int titleWidth = view->titleButton()->fontMetrics().horizontalAdvance(title);
    // The comparison below means something only if the title fits before renaming, so the test
    // stops here when 760 pixels are not enough for the font in use.
    ASSERT_GE(view->titleButton()->width(), titleWidth) << "the title shows whole before renaming";
    view->startTitleEdit();
    QLineEdit* field = view->titleField();
    // Measures the room left for text inside the frame and margins, with more than 4 pixels to
    // spare. With less, a line edit whose cursor is at the end scrolls and hides the start of the
    // title. The result is kept so that a failure can print both widths.
    const bool roomy = QTest::qWaitFor(
        [&] {
            return field->isVisible() && field->contentsRect().width() - field->textMargins().left() -
                                                 field->textMargins().right() >
                                             field->fontMetrics().horizontalAdvance(field->text()) + 4;
        },
        kStitchWaitMs);
    EXPECT_TRUE(roomy) << field->width() << " px for "
                       << field->fontMetrics().horizontalAdvance(field->text());
    EXPECT_GE(field->width(), view->titleButton()->sizeHint().width());
}

TEST_F(StitchesViewsTest, EscapeEndsTitleEditingAndAnEmptyChainCannotBeCopied) {
    const qint64 id = fake.addStitch(account.userId, "", {});
    showPanes();
    model->select(id, *api);
    app::StitchDetail* view = waitDetail(id);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->titleButton()->text(), "Untitled stitch");
    EXPECT_EQ(view->statsLabel()->text(), "0 prompts");
    EXPECT_FALSE(view->variablesCard());
    EXPECT_FALSE(view->copyButton()->isEnabled());
    // A known clipboard text, so that any write by the copy below would show.
    QGuiApplication::clipboard()->setText("before");
    fake.clearRequests();
    // Called directly, past the disabled button, so the method itself has to refuse an empty
    // chain.
    view->copyStitchedChain();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

    view->startTitleEdit();
    view->titleField()->setText("Typed");
    QTest::keyClick(view->titleField(), Qt::Key_Escape);
    EXPECT_FALSE(view->isEditingTitle());
    // Opening the field again starts from the stored title, which is empty: neither the dropped
    // "Typed" nor the "Untitled stitch" shown in the header may turn up in it.
    view->startTitleEdit();
    EXPECT_EQ(view->titleField()->text(), "");
    // The absence of a request cannot be waited for, so this gives a stray one a little time to
    // arrive before the check.
    QTest::qWait(50);
    EXPECT_TRUE(fake.requests().isEmpty());
}

// A title of 100,000 characters pasted over a stitch's title: Escape leaves it unsent; pasted again,
// Return saves it, and the service is sent every character.
TEST_F(StitchesViewsTest, APastedHundredThousandCharacterTitleIsSavedWhole) {
    const qint64 id = fake.addStitch(account.userId, "Launch", {intro});
    showPanes();
    // The keys below go to whichever widget has the focus, and Qt reports no focus widget unless
    // one of the application's windows is active.
    detail->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(detail));
    model->select(id, *api);
    app::StitchDetail* view = waitDetail(id);
    ASSERT_TRUE(view);
    QString pasted;
    // The phrase has 30 characters, so the loop stops at 50,010; with the 50,000 letters added
    // after it the title has 100,010. One half has blanks and the other is a single unbroken run.
    // It ends in a letter, so trimming on save changes nothing.
    while (pasted.size() < 50000)
        pasted += QStringLiteral("launch checklist for the team ");
    pasted += QString(50000, u'L');
    QGuiApplication::clipboard()->setText(pasted);
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    };
    fake.clearRequests();

    view->startTitleEdit();
    // The focus may arrive after startTitleEdit() returns; a paste sent earlier would go to
    // another widget.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->titleField()->hasFocus(); }, kStitchWaitMs));
    press(Qt::Key_V, Qt::ControlModifier);
    // The field holds the pasted text alone, so opening it must leave the old title selected for
    // the paste to replace.
    EXPECT_EQ(view->titleField()->text(), pasted);
    press(Qt::Key_Escape);
    EXPECT_FALSE(view->isEditingTitle());

    view->startTitleEdit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->titleField()->hasFocus(); }, kStitchWaitMs));
    EXPECT_EQ(view->titleField()->text(), "Launch");
    press(Qt::Key_V, Qt::ControlModifier);
    press(Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !view->isSavingTitle() && !view->isEditingTitle(); }, kStitchWaitMs));
    // Requests were cleared before the first edit, so a single PUT proves that the edit ended by
    // Escape sent nothing.
    const QList<FakeRequest> puts = received("PUT", stitchPath(id));
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts.first().json().toObject(), (QJsonObject{{"title", pasted}}));
    EXPECT_EQ(view->stitch().title, pasted);
}

TEST_F(StitchesViewsTest, PickerOverAnEmptyLibrarySaysSo) {
    // Removes the three prompts the fixture provides, then saves and refreshes so that the index
    // is empty as well.
    for (qint64 id : {intro, body, outro})
        store->remove(store->prompt(id));
    store->save();
    index->refresh();
    // The confirm callback is left empty because this test never confirms.
    app::StitchPromptPicker picker(*index, {}, "New stitch", &app::StitchTexts::createStitchLabel, {});
    EXPECT_EQ(picker.emptyMessage(), "Create at least one prompt before stitching.");
}

// A title of three megabytes with no blank (pasted data, a base64 blob): a search typed as soon as
// the picker opens finds it, and its row paints without holding the window's thread.
TEST_F(StitchesViewsTest, PickerStaysResponsiveOverATitleOfMegabytes) {
    const QString longTitle = unbrokenText(3 * 1024 * 1024, 7);
    const qint64 blob = fake.addPrompt(account.userId, {{"title", longTitle}, {"prompt", "Data."}});
    // The long prompt exists just on the service at this point. It has to be synced down and the
    // index refreshed before the picker can list it.
    QCoro::waitFor(sync->pullDeltas());
    index->refresh();
    QWidget beside;
    // This probe is read once, at the end, so its longest gap covers opening, searching and
    // clearing together.
    auto* turns = new PaintProbe(&beside);
    app::StitchPromptPicker picker(*index, {}, "New stitch", &app::StitchTexts::createStitchLabel, {});
    picker.resize(520, 480);
    PaintProbe* rows = PaintProbe::of(picker.listView());
    // Each settles() call gets an action, a limit and the condition to reach: first that the long
    // title is listed, then that a search finds it alone, then that clearing the search brings
    // back all four prompts.
    ASSERT_TRUE(
        rows->settles([&] { picker.show(); }, 30000, [&] { return picker.visibleIds().contains(blob); }));
    // The 16 characters come from about a third of the way into the title, so a search that looked
    // at its beginning alone would miss them.
    const QString inTitle = longTitle.mid(1024 * 1024, 16);
    ASSERT_TRUE(rows->settles([&] { QTest::keyClicks(picker.searchField(), inTitle); }, 30000,
                              [&] { return picker.visibleIds() == QList<qint64>{blob}; }));
    ASSERT_TRUE(rows->settles([&] { picker.searchField()->clear(); }, 30000,
                              [&] { return picker.visibleIds().size() == 4; }));
    EXPECT_LT(turns->takeLongestGap(), kGenerousGapMs);
}

// The detail may go away while its rename runs: the answer still lands in the model.
TEST_F(StitchesViewsTest, AViewClosedDuringARenameIsNotTouched) {
    const qint64 id = fake.addStitch(account.userId, "Launch", {intro});
    showPanes();
    model->select(id, *api);
    app::StitchDetail* view = waitDetail(id);
    ASSERT_TRUE(view);
    // Keeps the rename unanswered while the pane is deleted below.
    fake.delayNext(1, 300ms);
    view->startTitleEdit();
    view->titleField()->setText("Renamed");
    view->commitTitle();
    delete detail;
    // Cleared so that TearDown() does not delete the pane a second time. The view pointer must not
    // be used from here on either, so the result is read from the model.
    detail = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model->loadedStitch() && model->loadedStitch()->title == "Renamed" &&
                   !model->isLoadingList();
        },
        kStitchWaitMs));
}

// A change the service refuses is said beside what the user changed, never silently undone.
TEST_F(StitchesViewsTest, RefusedRenameKeepsTheTypedTitleUnderTheServiceMessageUntilRetryOrCancel) {
    const qint64 id = fake.addStitch(account.userId, "Launch", {intro, body});
    showPanes();
    model->select(id, *api);
    app::StitchDetail* view = waitDetail(id);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->failureLabel()->isVisible());

    fake.failNext(1, 500, R"({"error":"Stitch titles are read-only right now"})");
    view->startTitleEdit();
    view->titleField()->setText("Launch v2");
    view->commitTitle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isSavingTitle(); }, kStitchWaitMs));
    // A refused rename leaves the field open, enabled and with the typed text, so nothing has to
    // be typed again.
    EXPECT_TRUE(view->isEditingTitle());
    EXPECT_TRUE(view->titleField()->isEnabled());
    EXPECT_EQ(view->titleField()->text(), "Launch v2");
    EXPECT_TRUE(view->failureLabel()->isVisible());
    EXPECT_EQ(view->failureLabel()->text(), "Stitch titles are read-only right now");
    EXPECT_EQ(view->failureLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(list->failureLabel()->isVisible()); // said once, on the stitch

    // Return tries again; the message goes when the retry starts.
    QTest::keyClick(view->titleField(), Qt::Key_Return);
    EXPECT_FALSE(view->failureLabel()->isVisible());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !view->isSavingTitle() && !view->isEditingTitle(); }, kStitchWaitMs));
    EXPECT_EQ(view->titleButton()->text(), "Launch v2");

    // A refused chain change is said too, and Escape on a refused rename gives the title up.
    fake.failNext(1, 503, R"({"error":"Try again later"})");
    view->move(0, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->failureLabel()->isVisible(); }, kStitchWaitMs));
    EXPECT_EQ(view->failureLabel()->text(), "Try again later");
    // The refused move leaves the chain as the service has it, with intro still first.
    EXPECT_EQ(view->stitch().prompts.first().id, intro);
    fake.failNext(1, 500, R"({"error":"No"})");
    view->startTitleEdit();
    view->titleField()->setText("Other");
    view->commitTitle();
    // Waits for the new wording, not for a visible label: the refused move has already made the
    // label visible, so visibility could pass before this answer arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->failureLabel()->text() == "No"; }, kStitchWaitMs));
    QTest::keyClick(view->titleField(), Qt::Key_Escape);
    EXPECT_FALSE(view->isEditingTitle());
    // The title falls back to the last one saved, "Launch v2", not to the "Launch" the stitch
    // began with.
    EXPECT_EQ(view->titleButton()->text(), "Launch v2");
    EXPECT_FALSE(view->failureLabel()->isVisible());
}

// The service answers for this stitch with another one's record: the other stitch is never shown as

// The service's refusal under the title, small red words, reads at 4.5:1 on the stitch as painted, in
// light and dark.
TEST_F(StitchesViewsTest, RefusalUnderTheTitleReadsInBothAppearances) {
    // The palette belongs to the whole application, so it is kept here and put back at the end for
    // the tests that follow. The loop uses EXPECT, so a failing appearance does not skip that
    // step.
    const QPalette before = QApplication::palette();
    const qint64 id = fake.addStitch(account.userId, "Launch", {intro, body});
    showPanes();
    model->select(id, *api);
    app::StitchDetail* view = waitDetail(id);
    ASSERT_TRUE(view);
    fake.failNext(1, 500, R"({"error":"Stitch titles are read-only right now"})");
    view->startTitleEdit();
    view->titleField()->setText("Launch v2");
    view->commitTitle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isSavingTitle(); }, kStitchWaitMs));
    QLabel* failure = view->failureLabel();
    ASSERT_TRUE(failure->isVisible());
    for (const theme::Appearance appearance : {theme::Appearance::light, theme::Appearance::dark}) {
        QApplication::setPalette(theme::SystemColors::palette(appearance));
        // Lets the palette change reach the widgets before they are drawn into the image.
        QApplication::processEvents();
        const QImage image = detail->grab().toImage();
        // The whole pane is grabbed and the label's rectangle mapped into it, so the words are
        // measured against what is really painted behind them.
        EXPECT_GE(textContrast(image, QRect(failure->mapTo(detail, QPoint(0, 0)), failure->size())), 4.5)
            << (appearance == theme::Appearance::dark ? "dark" : "light");
    }
    QApplication::setPalette(before);
}

// this one, and the detail says what happened beside the user's change.
TEST_F(StitchesViewsTest, AnAnswerWithAnotherStitchIsSaidAndNotShown) {
    const qint64 id = fake.addStitch(account.userId, "Launch", {intro, body});
    const qint64 other = fake.addStitch(account.userId, "Other", {outro});
    // A genuine record of the other stitch, fetched beforehand. Sent back with status 200 it is
    // well formed in every way but its id, so neither the status nor the parsing can give the
    // mistake away.
    const QByteArray wrong = QJsonDocument(run(api->getStitch(other)).toJson()).toJson();
    const QString said = "The service sent back another stitch than the one asked for.";
    showPanes();
    // The list load has to be over before a wrong answer is queued, or it would take that answer
    // in place of the stitch request.
    ASSERT_TRUE(waitList());

    fake.answerNext(1, 200, wrong);
    model->select(id, *api);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isLoadingDetail(); }, kStitchWaitMs));
    EXPECT_EQ(model->error().value_or(QString()), said);
    // The other stitch's record must not be kept as the shown one, even though it arrived without
    // an error status.
    EXPECT_EQ(model->shownStitch(), nullptr);
    model->select(id, *api); // chosen again, it loads
    app::StitchDetail* view = waitDetail(id);
    ASSERT_TRUE(view);

    // For a rename, the wrong answer is treated like a refusal: the message appears and the typed
    // title stays in the field.
    fake.answerNext(1, 200, wrong);
    view->startTitleEdit();
    view->titleField()->setText("Launch v2");
    view->commitTitle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isSavingTitle(); }, kStitchWaitMs));
    EXPECT_TRUE(view->failureLabel()->isVisible());
    EXPECT_EQ(view->failureLabel()->text(), said);
    EXPECT_EQ(view->titleField()->text(), "Launch v2");
    QTest::keyClick(view->titleField(), Qt::Key_Escape);

    fake.answerNext(1, 200, wrong);
    view->move(0, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->failureLabel()->isVisible(); }, kStitchWaitMs));
    EXPECT_EQ(view->failureLabel()->text(), said);
    // After the refused move it is still the same view on the same stitch, with the chain in its
    // old order.
    EXPECT_EQ(detail->detail(), view);
    EXPECT_EQ(view->stitch().id, id);
    EXPECT_EQ(view->stitch().prompts.first().id, intro);
}

TEST_F(StitchesViewsTest, RefusedCreateIsSaidInTheListUntilDismissed) {
    // With one stitch loaded the list has rows, so the refusal must appear beside them and not
    // replace them.
    fake.addStitch(account.userId, "Launch", {intro});
    showPanes();
    ASSERT_TRUE(waitList());
    fake.failNext(1, 500, R"({"error":"Too many stitches"})");
    // The lambda is a coroutine that outlives this statement, while the lambda object does not.
    // Captures would be gone once it resumes, so what it needs is passed as parameters, which are
    // kept in the coroutine's own frame.
    model->start([](app::StitchesModel* m, core::APIClient* a, QList<qint64> ids) -> QCoro::Task<> {
        co_await m->create(*a, ids);
    }(model, api.get(), {intro, body}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->failureLabel()->isVisible(); }, kStitchWaitMs));
    EXPECT_EQ(list->failureLabel()->text(), "Too many stitches");
    EXPECT_EQ(list->contentState(), "rows");
    // The dismiss button is found as a push button under the same parent as the message.
    auto* dismiss = list->failureLabel()->parentWidget()->findChild<QPushButton*>();
    ASSERT_TRUE(dismiss);
    dismiss->click();
    EXPECT_FALSE(list->failureLabel()->isVisible());
}

TEST_F(StitchesViewsTest, ListRowsTakeTheKeyboardUpDownReturnAndDelete) {
    const qint64 first = fake.addStitch(account.userId, "First", {intro});
    const qint64 second = fake.addStitch(account.userId, "Second", {body});
    showPanes();
    ASSERT_TRUE(waitList());
    ASSERT_EQ(list->rows().size(), 2);
    // These buttons show an icon without text, so both the icon's presence and the empty text are
    // checked.
    EXPECT_FALSE(list->newButton()->icon().isNull());
    EXPECT_TRUE(list->newButton()->text().isEmpty());
    EXPECT_FALSE(list->rows().first()->deleteButton()->icon().isNull());
    EXPECT_TRUE(list->rows().first()->deleteButton()->text().isEmpty());

    const auto rowOf = [&](qint64 id) -> app::StitchListRow* {
        for (app::StitchListRow* row : list->rows())
            if (row->stitchId() == id)
                return row;
        return nullptr;
    };
    // The test does not assume which of the two stitches is listed first; it takes the top row as
    // it comes and works out the other id from it.
    app::StitchListRow* top = list->rows().first();
    const qint64 topId = top->stitchId();
    const qint64 otherId = topId == first ? second : first;
    list->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(list));
    // Rows react to keys only while they have the focus, so the window is activated first and the
    // focus then set on the row.
    top->setFocus();
    QTest::keyClick(top, Qt::Key_Return);
    EXPECT_EQ(model->selectedStitchID(), topId);
    ASSERT_TRUE(waitDetail(topId));

    // The row is looked up again by id, since loading the detail may have replaced the widgets
    // behind earlier pointers.
    QTest::keyClick(rowOf(topId), Qt::Key_Down);
    EXPECT_EQ(model->selectedStitchID(), otherId);
    ASSERT_TRUE(waitDetail(otherId));
    EXPECT_TRUE(rowOf(otherId)->isActive());
    EXPECT_FALSE(rowOf(topId)->isActive());
    EXPECT_TRUE(rowOf(otherId)->hasFocus());       // the focus survives the reloads
    // Down on the last row stays there: the selection neither wraps to the top nor is cleared.
    QTest::keyClick(rowOf(otherId), Qt::Key_Down); // already the last row
    EXPECT_EQ(model->selectedStitchID(), otherId);
    QTest::keyClick(rowOf(otherId), Qt::Key_Up);
    EXPECT_EQ(model->selectedStitchID(), topId);

    QTest::keyClick(rowOf(topId), Qt::Key_Delete);
    // Delete asks first, in a window of its own. That window is found among the visible top-level
    // widgets by its class name, namespaces included.
    QWidget* confirm = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->inherits("cadrel::app::StitchDeleteConfirmModal"))
                    confirm = w;
            return confirm != nullptr;
        },
        kStitchWaitMs));
    // Closes the question without confirming it, so it does not stay open beyond this test.
    confirm->close();
}

} // namespace
} // namespace cadrel::test
