/*
 * Checks the small stitch widgets one by one: the separator and delete dialogs, the list and chain
 * rows, and the captions of the variables card. Most tests build the widget directly with plain
 * data and call its methods or send it events, with no service behind it; the dialogs report
 * through a callback whose calls are recorded. The last test uses the fixture instead, because it
 * closes a pane while its list request is still running.
 */
#include "StitchesFixture.h"

#include "app/stitches/ChainRow.h"
#include "app/stitches/StitchDeleteConfirmModal.h"
#include "app/stitches/StitchListRow.h"
#include "app/stitches/StitchSeparatorModal.h"
#include "app/stitches/StitchVariablesCard.h"
#include "app/stitches/StitchesListPane.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

using namespace std::chrono_literals;

namespace cadrel::test {
namespace {

// Three dialogs append to one list, so the final comparison covers them all: the first adds two
// line breaks, the second one line break, and the cancelled third must add nothing.
TEST(StitchDialogs, SeparatorSaveHandsOverTheChoiceEvenUnchangedCancelHandsNothing) {
    QStringList submitted;
    {
        app::StitchSeparatorModal modal("\n\n", [&](const QString& s) { submitted.append(s); });
        EXPECT_EQ(modal.choice().mode(), "blank");
        EXPECT_TRUE(modal.editor()->toPlainText().isEmpty());
        modal.save();
    }
    {
        app::StitchSeparatorModal modal("\n\n", [&](const QString& s) { submitted.append(s); });
        modal.editor()->setPlainText(" ~ \n");
        EXPECT_EQ(modal.choice().mode(), "custom");
        // Picking a preset changes what is saved but leaves the typed text in the editor, so the
        // user can go back to it.
        modal.rowButton("newline")->click();
        EXPECT_EQ(modal.choice().mode(), "newline");
        EXPECT_EQ(modal.editor()->toPlainText(), " ~ \n");
        modal.save();
    }
    {
        app::StitchSeparatorModal modal("", [&](const QString& s) { submitted.append(s); });
        modal.reject();
    }
    EXPECT_EQ(submitted, (QStringList{"\n\n", "\n"}));
}

// A custom separator is kept as typed: no-break spaces, line separators, tabs and joiners.
TEST(StitchDialogs, ACustomSeparatorIsSavedAsTyped) {
    // QTextDocument's toPlainText turns no-break spaces into ordinary spaces and line separators
    // into line breaks, so a dialog that read its editor that way would fail here.
    const QString typed = QStringLiteral("\u00a0\u2014\u00a0\u2028\t\U0001F469\u200D\U0001F4BB \n");
    QStringList submitted;
    app::StitchSeparatorModal modal("\n\n", [&](const QString& s) { submitted.append(s); });
    modal.editor()->insertPlainText(typed);
    EXPECT_EQ(modal.choice().mode(), "custom");
    modal.save();
    EXPECT_EQ(submitted, QStringList{typed});
}

TEST(StitchDialogs, DeleteConfirmRunsItsActionOnceCancelNever) {
    int runs = 0;
    {
        app::StitchDeleteConfirmModal modal([&] { ++runs; });
        modal.confirm();
        // A second confirm on the same dialog, as from a double click, must not run the action
        // again.
        modal.confirm();
    }
    {
        app::StitchDeleteConfirmModal modal([&] { ++runs; });
        modal.reject();
    }
    EXPECT_EQ(runs, 1);
}

TEST(StitchDialogs, RowShowsDeleteOnlyWhileHoveredAndDataAsPlainText) {
    core::StitchSummary summary;
    summary.id = 3;
    summary.title = "<i>x</i>";
    summary.promptCount = 1;
    app::StitchListRow row(summary, false);
    // A child counts as visible only when its parents are shown, so without this the button would
    // stay invisible even when hovered.
    row.show();
    EXPECT_FALSE(row.deleteButton()->isVisible());
    // The enter and leave events are sent by hand, so the result does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.deleteButton()->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.deleteButton()->isVisible());
    EXPECT_EQ(row.titleLabel()->textFormat(), Qt::PlainText);

    core::StitchPromptPreview member;
    member.title = "<b>Bold</b>";
    // With both flags set the row can move neither up nor down, as in a chain of one.
    app::ChainRow chainRow(0, member, true, true, "<u>u</u>");
    EXPECT_EQ(chainRow.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(chainRow.previewLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(chainRow.previewLabel()->text(), "<u>u</u>");
    EXPECT_FALSE(chainRow.moveUpButton()->isEnabled());
    EXPECT_FALSE(chainRow.moveDownButton()->isEnabled());
    app::ChainRow emptyRow(1, core::StitchPromptPreview{}, false, true, "");
    EXPECT_EQ(emptyRow.titleLabel()->text(), "Untitled");
    EXPECT_EQ(emptyRow.previewLabel()->text(), "(empty)");
    EXPECT_TRUE(emptyRow.previewLabel()->font().italic());

    // A long preview shows its first two lines, the second cut with an ellipsis.
    QString words;
    for (int i = 1; i <= 80; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    // The column owns the long row through its parent, so the row is a raw pointer and is never
    // deleted here. The stretch takes the spare height, which keeps the row from being taller than
    // it asks for.
    QWidget column;
    auto* columnLayout = new QVBoxLayout(&column);
    auto* longRowPtr = new app::ChainRow(2, member, false, false, words.trimmed(), &column);
    app::ChainRow& longRow = *longRowPtr;
    columnLayout->addWidget(longRowPtr);
    columnLayout->addStretch(1);
    column.resize(420, 300);
    column.show();
    // The preview is cut to the width the row really has, so the layout must run before the text
    // is read.
    QApplication::processEvents();
    const QStringList lines = longRow.previewLabel()->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.first().startsWith("word1 word2"));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("\u2026")));
    EXPECT_FALSE(longRow.previewLabel()->text().contains("word80"));
    EXPECT_LE(longRow.previewLabel()->sizeHint().height(),
              2 * QFontMetrics(longRow.previewLabel()->font()).lineSpacing() + 2);
    // The row makes room for both lines, also where it gets only its minimum (a scroll area).
    EXPECT_GE(longRow.minimumSizeHint().height(), 18 + longRow.previewLabel()->sizeHint().height());
    EXPECT_GE(longRow.previewLabel()->height(), longRow.previewLabel()->sizeHint().height());

    // The caption is upper-cased as a whole, markup included: "<i>who" becomes "<I>WHO" and is
    // shown literally.
    app::StitchVariablesCard card({"<i>who"}, {});
    EXPECT_EQ(card.caption("<i>who")->textFormat(), Qt::PlainText);
    EXPECT_EQ(card.caption("<i>who")->text(), "<I>WHO");
}

class StitchListLifetimeTest : public StitchesFixture {};

// The list load outlives a column that goes away: it finishes in the model and records no error.
TEST_F(StitchListLifetimeTest, AColumnClosedDuringItsListLoadLeavesNoError) {
    fake.addStitch(account.userId, "A", {intro});
    fake.delayNext(1, 300ms);
    auto* pane = new app::StitchesListPane(services(), *model);
    pane->show();
    // Makes sure the load is under way before the pane is deleted; otherwise the test would pass
    // without covering the case.
    ASSERT_TRUE(model->isLoadingList());
    delete pane;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isLoadingList(); }, kStitchWaitMs));
    EXPECT_FALSE(model->error());
    EXPECT_EQ(model->stitches().size(), 1);
}

} // namespace
} // namespace cadrel::test
