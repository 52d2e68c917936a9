// The suggestions panel and its error banner as widgets, offscreen: which sections show, the
// request count's plural, the two actions, the copied flag and plain-text rendering.
#include "app/ai/SuggestImprovementsPanel.h"
#include "app/ai/SuggestImprovementsErrorBanner.h"
#include "app/ai/SuggestionSections.h"
#include "app/outputs/AutoHeightTextView.h"
#include "tests/support/WaitUntil.h"
#include "theme/ColorMath.h"
#include "theme/LongTextEdit.h"
#include "theme/SystemColors.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace cadrel::test {
namespace {

using app::SuggestImprovementsPanel;
using core::SuggestImprovementsResult;

// Builds SuggestImprovementsPanel widgets from hand-made results and inspects the children they
// create, with no service involved. A test usually fills a result with answer(), shows it with
// shown(), and finds sections by object name, so a section that was left out is a null lookup.
// From there the tests click buttons, watch the panel's signals, or copy and compare the
// clipboard. The clipboard is shared by the whole application, so several tests first plant a
// marker text in it. The last test covers the error banner, which stands apart from the panel.
std::unique_ptr<SuggestImprovementsPanel> shown(const SuggestImprovementsResult& result, bool cached = false,
                                                const QString& original = "Summarise the text") {
    auto panel = std::make_unique<SuggestImprovementsPanel>(result, cached, original);
    panel->resize(520, panel->sizeHint().height());
    panel->show();
    return panel;
}

// An argument left as {} leaves its field unset, which is different from passing an empty list or
// string. The remaining count and the cached flag are not covered here; tests that need them set
// them on the result directly.
SuggestImprovementsResult answer(std::optional<QStringList> issues,
                                 std::optional<QStringList> suggestions = {},
                                 std::optional<QString> improved = {}, std::optional<bool> noChanges = {}) {
    SuggestImprovementsResult result;
    result.issues = std::move(issues);
    result.suggestions = std::move(suggestions);
    result.improved = std::move(improved);
    result.noChangesNeeded = noChanges;
    return result;
}

// Searches children at any depth and gives null when no widget has that name, which is how the
// tests tell that a section was not built.
QWidget* part(const SuggestImprovementsPanel& panel, const char* name) {
    return panel.findChild<QWidget*>(QString::fromLatin1(name));
}

// Collects every label below the parent. Item rows are text views and not labels, so a section's
// list holds its heading without its items.
QStringList labelTexts(const QWidget* parent) {
    QStringList texts;
    for (const QLabel* label : parent->findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

// Reads each row through its own text() so that the result can be compared with the item as the
// service sent it.
QStringList rowTexts(const QWidget* parent) {
    QStringList texts;
    for (const app::AutoHeightTextView* row : parent->findChildren<app::AutoHeightTextView*>("itemText"))
        texts.append(row->text());
    return texts;
}

TEST(SuggestImprovementsPanel, SectionsShowOnlyWhenTheirConditionHolds) {
    // An unset list, an empty list and an empty rewrite each leave their section out, but a
    // rewrite of three spaces counts as one. The identical badge compares the rewrite with the
    // original after trimming both ends: "\n\nSame text\n" matches "Same text", while "same text"
    // and "Same  text" do not, as letter case and inner spaces count.
    const struct {
        const char* name;
        SuggestImprovementsResult result;
        QString original;
        bool noChanges, issues, suggestions, improved, identical;
    } cases[] = {
        {"nothing", {}, "x", false, false, false, false, false},
        {"empty lists, empty text", answer(QStringList(), QStringList(), QString(), false), "", false, false,
         false, false, false},
        {"issues only", answer(QStringList{"a"}), "x", false, true, false, false, false},
        {"no changes with everything", answer(QStringList{"a"}, QStringList{"b"}, QString("Better"), true),
         "x", true, true, true, true, false},
        {"spaces count as a rewrite", answer({}, {}, QString("   ")), "", false, false, false, true, true},
        {"spaces against whitespace", answer({}, {}, QString("   ")), " \n\t", false, false, false, true,
         true},
        {"blank lines at the ends", answer({}, {}, QString("\n\nSame text\n")), "Same text", false, false,
         false, true, true},
        {"letter case differs", answer({}, {}, QString("same text")), "Same text", false, false, false, true,
         false},
        {"inner space differs", answer({}, {}, QString("Same  text")), "Same text", false, false, false, true,
         false},
    };
    for (const auto& c : cases) {
        const auto panel = shown(c.result, false, c.original);
        EXPECT_EQ(part(*panel, "noChangesCallout") != nullptr, c.noChanges) << c.name;
        EXPECT_EQ(part(*panel, "issuesSection") != nullptr, c.issues) << c.name;
        EXPECT_EQ(part(*panel, "suggestionsSection") != nullptr, c.suggestions) << c.name;
        EXPECT_EQ(part(*panel, "improvedSection") != nullptr, c.improved) << c.name;
        EXPECT_EQ(part(*panel, "identicalBadge") != nullptr, c.identical) << c.name;
        // The copy button belongs to the improved section, so its accessor is null whenever that
        // section is absent.
        EXPECT_EQ(panel->copyButton() != nullptr, c.improved) << c.name;
    }
}

TEST(SuggestImprovementsPanel, AnEmptyAnswerLeavesOnlyTheBodysPadding) {
    const auto panel = shown({});
    // With no section to hold, the body asks for its margins alone. A stray spacer or an empty
    // placeholder would raise this above 32.
    EXPECT_EQ(part(*panel, "suggestionsBody")->sizeHint().height(), 32);
    EXPECT_TRUE(panel->closeButton()->isVisible());
}

TEST(SuggestImprovementsPanel, SectionsComeInOrderAndRowsGoByPosition) {
    const auto panel =
        shown(answer(QStringList{"Vague", "Vague"}, QStringList{"Name the reader"}, QString("Better"), true));
    // y() is measured from a widget's parent, so comparing these values means something only while
    // the four sections share one parent.
    const int callout = part(*panel, "noChangesCallout")->y();
    const int issues = part(*panel, "issuesSection")->y();
    const int suggestions = part(*panel, "suggestionsSection")->y();
    const int improved = part(*panel, "improvedSection")->y();
    EXPECT_LT(callout, issues);
    EXPECT_LT(issues, suggestions);
    EXPECT_LT(suggestions, improved);
    EXPECT_EQ(labelTexts(part(*panel, "issuesSection")), QStringList{"ISSUES FOUND"});
    // Two equal issues must both appear; rows are not merged by their text.
    EXPECT_EQ(rowTexts(part(*panel, "issuesSection")), (QStringList{"Vague", "Vague"}));
    EXPECT_EQ(labelTexts(part(*panel, "suggestionsSection")), QStringList{"SUGGESTIONS"});
    EXPECT_EQ(rowTexts(part(*panel, "suggestionsSection")), QStringList{"Name the reader"});
}

TEST(SuggestImprovementsPanel, RemainingCountSaysRequestOnlyForOne) {
    // Only exactly 1 takes the singular. Zero and negative counts are printed as they come with
    // the plural, and an unset count gives no label at all.
    const struct {
        std::optional<qint64> remaining;
        const char* text;
    } cases[] = {{0, "(0 requests left this hour)"},
                 {1, "(1 request left this hour)"},
                 {2, "(2 requests left this hour)"},
                 {-1, "(-1 requests left this hour)"},
                 {std::nullopt, nullptr}};
    for (const auto& c : cases) {
        SuggestImprovementsResult result;
        result.remaining = c.remaining;
        const auto panel = shown(result);
        const QLabel* count = panel->findChild<QLabel*>("remainingCount");
        if (!c.text) {
            EXPECT_FALSE(count);
            continue;
        }
        ASSERT_TRUE(count) << c.text;
        EXPECT_EQ(count->text(), c.text);
    }
}

TEST(SuggestImprovementsPanel, CachedBadgeFollowsTheInputNotTheRecord) {
    // The badge follows the constructor's argument even when the result's own cached field says
    // the opposite. Each panel here is a temporary that dies with its statement, so the label
    // found may be tested for null but not kept.
    SuggestImprovementsResult result;
    result.cached = true;
    EXPECT_FALSE(shown(result, false)->findChild<QLabel*>("cachedBadge"));
    result.cached = false;
    EXPECT_TRUE(shown(result, true)->findChild<QLabel*>("cachedBadge"));
}

TEST(SuggestImprovementsPanel, ApplyHandsOverTheTextUntrimmedAndCloseOnlyAsks) {
    const auto panel = shown(answer({}, {}, QString("  Better prompt\n")));
    QSignalSpy applied(panel.get(), &SuggestImprovementsPanel::applyRequested);
    QSignalSpy dismissed(panel.get(), &SuggestImprovementsPanel::dismissRequested);
    QTest::mouseClick(panel->applyButton(), Qt::LeftButton);
    ASSERT_EQ(applied.size(), 1);
    // The signal carries the leading spaces and the newline. Trimming is for the identical
    // comparison alone and must not leak into the text applied.
    EXPECT_EQ(applied.at(0).at(0).toString(), "  Better prompt\n");
    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    EXPECT_EQ(dismissed.size(), 1);
    EXPECT_TRUE(panel->isVisible()) << "the embedding view removes the panel";
    // Closing must not apply the rewrite a second time.
    EXPECT_EQ(applied.size(), 1);
}

TEST(SuggestImprovementsPanel, ServiceTextsAreNeverMarkup) {
    const auto panel =
        shown(answer(QStringList{"<b>bold</b>"}, QStringList{"<img src=x>"}, QString("<i>it</i> &amp;")));
    // Labels are checked by their format, while the rows and the rewrite box are checked by
    // content. If the box took the rewrite as markup, the tags would vanish and &amp; would read
    // back as a bare ampersand.
    for (const QLabel* label : panel->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    EXPECT_EQ(rowTexts(panel.get()), (QStringList{"<b>bold</b>", "<img src=x>"}));
    EXPECT_EQ(panel->improvedText()->toPlainText(), "<i>it</i> &amp;");
}

// A rewrite or an issue that is one unbroken run: the panel opens with the rewrite's box at its
// greatest height, scrolls to its end and copies the rewrite as it came; the issue wraps.
TEST(SuggestImprovementsPanel, AnUnbrokenRewriteShowsScrollsAndCopiesAsItCame) {
    QString token;
    // Builds 1,048,576 letters with no space or punctuation where a line could break. Each step
    // moves seven letters on, giving a, h, o, v, c, and every 26 letters the pattern shifts by
    // one, so the second block starts at b.
    for (int i = 0; token.size() < (1 << 20); ++i)
        token += QChar(u'a' + (i * 7 + i / 26) % 26);
    const auto panel = shown(answer(QStringList{token}, QStringList(), token));
    theme::LongTextEdit* box = panel->improvedText();
    EXPECT_EQ(box->text(), token);
    EXPECT_LT(panel->minimumSizeHint().width(), 600) << "the issue wraps";
    // The box grows with its text only up to 220 pixels and scrolls beyond that.
    EXPECT_EQ(box->height(), 220);
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    // Grabbing the viewport forces the end of the text to be laid out and painted, not just
    // scrolled to.
    box->viewport()->grab();
    box->selectAll();
    box->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), token);
    EXPECT_EQ(rowTexts(panel.get()), QStringList{token});
}

// An issue or a suggestion row is selectable: what the keyboard, the context menu's Copy or a
// mouse selection (the X11 selection) hands over is the text as it came, never a character added
// so that an unbroken run wraps, and the row never widens the panel.
TEST(SuggestImprovementsPanel, RowsCopyTheirTextAsItCame) {
    QString run;
    for (int i = 0; run.size() < 3000; ++i)
        run += QChar(u'A' + i % 26);
    // This item carries a zero-width space of its own. A copy that stripped every such character
    // to undo added break points would lose it and fail here.
    const QString zeroWidth = QStringLiteral("a\u200Bb") + run.left(100);
    // Covers a run far wider than the panel, ordinary words followed by a long run, and text that
    // already holds an invisible character.
    for (const QString& item : {run, QString("Name the reader " + run.left(70)), zeroWidth}) {
        const auto panel = shown(answer(QStringList{item}, QStringList{item}));
        EXPECT_LT(panel->minimumSizeHint().width(), 600);
        const QList<QWidget*> rows = panel->findChildren<QWidget*>("itemText");
        // The same item is passed as an issue and as a suggestion, so both kinds of row go through
        // the checks.
        ASSERT_EQ(rows.size(), 2);
        for (QWidget* row : rows) {
            auto* view = qobject_cast<QTextEdit*>(row);
            ASSERT_TRUE(view);
            // Resets the clipboard for each row; otherwise a copy that did nothing would pass on
            // the text left by the row before.
            QApplication::clipboard()->setText("before");
            row->setFocus();
            QTest::keyClick(view->viewport(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(view->viewport(), Qt::Key_C, Qt::ControlModifier);
            EXPECT_EQ(QApplication::clipboard()->text(), item);
            // Selecting part of it: the piece from the fifth character on.
            QTextCursor cursor = view->textCursor();
            // Position 4 lies after the fourth character, so the selection must match item.mid(4).
            // In the zero-width item the first four are a, the invisible space, b and A, and the
            // copy starts at B.
            cursor.setPosition(4);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            view->setTextCursor(cursor);
            view->copy();
            EXPECT_EQ(QApplication::clipboard()->text(), item.mid(4));
        }
    }
}

TEST(SuggestImprovementsPanel, LongRewriteScrollsInsideABoxOf220) {
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines.append(QStringLiteral("Line %1 of the rewritten prompt").arg(i));
    // Sixty lines overflow the box, so the scroll bar must have a range. The single line below
    // stays under 100, which shows that 220 is a limit and not a fixed height.
    const auto tall = shown(answer({}, {}, lines.join('\n')));
    EXPECT_EQ(tall->improvedText()->height(), 220);
    EXPECT_GT(tall->improvedText()->verticalScrollBar()->maximum(), 0);
    const auto short_ = shown(answer({}, {}, QString("One line")));
    EXPECT_LT(short_->improvedText()->height(), 100);
}

TEST(SuggestImprovementsPanel, CopyWritesPlainTextAndShowsCopiedForTwoSeconds) {
    const auto panel = shown(answer({}, {}, QString("<b>Better</b>\n")));
    QApplication::clipboard()->setText("before");
    QTest::mouseClick(panel->copyButton(), Qt::LeftButton);
    // The tags and the final newline are copied as literal characters.
    EXPECT_EQ(QApplication::clipboard()->text(), "<b>Better</b>\n");
    // The flag is set within the click itself, before any event loop runs. The ten seconds below
    // are only an upper limit for the reset; its exact length is not measured.
    EXPECT_TRUE(panel->copied());
    EXPECT_EQ(panel->copyButton()->text(), "Copied!");
    ASSERT_TRUE(waitUntil([&] { return !panel->copied(); }, 10000));
    EXPECT_EQ(panel->copyButton()->text(), "Copy improved prompt");
}

// The reset of a panel that is gone must not touch it: the earlier panel's reset is due first.
TEST(SuggestImprovementsPanel, CopyResetOutlivingThePanelLeavesItAlone) {
    auto gone = shown(answer({}, {}, QString("First")));
    gone->copyImproved();
    gone.reset();
    const auto panel = shown(answer({}, {}, QString("Second")));
    panel->copyImproved();
    // This wait turns the event loop and so gives both resets the chance to run. One still tied to
    // the destroyed panel would fire before the second panel's flag clears.
    ASSERT_TRUE(waitUntil([&] { return !panel->copied(); }, 10000));
    EXPECT_EQ(QApplication::clipboard()->text(), "Second");
}

TEST(SuggestImprovementsPanel, TextColoursFollowAnAppearanceSwitch) {
    QWidget window;
    window.setPalette(theme::SystemColors::lightPalette());
    // The window owns the panel, and as its parent it also passes palette changes down to it.
    auto* panel = new SuggestImprovementsPanel(answer(QStringList{"Vague"}), false, "x", &window);
    window.show();
    const auto* item = panel->findChild<app::AutoHeightTextView*>("itemText");
    ASSERT_TRUE(item);
    ASSERT_EQ(item->text(), "Vague");
    // Formats the label colour with the same CSS helper, so it can be looked for inside a row's
    // style sheet.
    const auto primaryOf = [](const QPalette& palette) {
        return theme::ColorMath::css(theme::SystemColors::label(palette));
    };
    EXPECT_TRUE(item->styleSheet().contains(primaryOf(theme::SystemColors::lightPalette())));
    // A colour written into a style sheet does not follow the palette by itself, so the panel has
    // to rewrite it on the change. No events are processed before the check, so this must happen
    // during the call.
    window.setPalette(theme::SystemColors::darkPalette());
    EXPECT_TRUE(item->styleSheet().contains(primaryOf(theme::SystemColors::darkPalette())))
        << item->styleSheet().toStdString();
}

TEST(SuggestImprovementsErrorBanner, ShowsTheMessageAsPlainText) {
    app::SuggestImprovementsErrorBanner banner("<b>Slow</b> down");
    banner.show();
    EXPECT_EQ(banner.messageLabel()->textFormat(), Qt::PlainText);
    // The tags stay in the message as ordinary characters, and setMessage() replaces the text in
    // the same label.
    EXPECT_EQ(banner.message(), "<b>Slow</b> down");
    banner.setMessage("Request failed");
    EXPECT_EQ(banner.messageLabel()->text(), "Request failed");
}

} // namespace
} // namespace cadrel::test
