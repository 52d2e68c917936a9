// Selecting a prompt whose body is outside text with no break opportunity (base64, a long token):
// the detail view shows, scrolls, copies and edits it without holding the window's thread, and
// what it copies and saves is the body as it is.
#include "app/detail/BodyFindBar.h"
#include "app/detail/DetailHeader.h"
#include "app/detail/DetailTagsSection.h"
#include "app/detail/PromptBodyTextView.h"
#include "app/detail/PromptDetailView.h"
#include "app/detail/PromptTextPanel.h"
#include "tests/detail/DetailFixture.h"
#include "tests/support/LongTextProbe.h"
#include "tests/support/WaitUntil.h"
#include "theme/ElidedLabel.h"
#include "theme/LongLineBreaks.h"
#include "theme/LongTextEdit.h"
#include "theme/PlainToolTip.h"
#include "theme/SystemColors.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>

#include <functional>

namespace cadrel::test {
namespace {

class DetailLongTextTest : public DetailFixture {
protected:
    // Shows the prompt and waits until its body is in the view.
    theme::LongTextEdit* showBody(qint64 id, const QString& body) {
        show(id);
        theme::LongTextEdit* edit = view->textPanel()->body()->editor();
        EXPECT_TRUE(QTest::qWaitFor([&] { return edit->text() == body; }, 30000));
        return edit;
    }
    // 1,200 lines, each with a variable, " needle" ending every hundredth: shown, Find open on it.
    std::pair<theme::LongTextEdit*, app::BodyFindBar*> showManyLinesAndFindNeedle(qint64* id, QString* body) {
        for (int line = 1; line <= 1200; ++line)
            *body +=
                QStringLiteral("Line %1 for {{name}}%2\n").arg(line).arg(line % 100 == 0 ? " needle" : "");
        *id = fake.addPrompt(account.userId, {{"title", "Many lines"}, {"prompt", *body}});
        QCoro::waitFor(sync->pullDeltas());
        theme::LongTextEdit* edit = showBody(*id, *body);
        return {edit, find("needle")};
    }
    // Types `needle` into the body's find bar.
    app::BodyFindBar* find(const QString& needle) {
        app::PromptBodyTextView* body = view->textPanel()->body();
        body->openFindBar();
        body->findBar()->field()->setText(needle);
        return body->findBar();
    }
    // The selected text, as the text has it, and where it starts there.
    static std::pair<QString, int> selected(theme::LongTextEdit* edit) {
        const QTextCursor cursor = edit->textCursor();
        return {edit->text(cursor.selectionStart(), cursor.selectionEnd()),
                edit->textPosition(cursor.selectionStart())};
    }
};

TEST_F(DetailLongTextTest, AMegabyteBodyWithNoBlankIsShownScrolledCopiedAndEditedAsItIs) {
    const QString blob = unbrokenText(1024 * 1024);
    const qint64 id = fake.addPrompt(account.userId, {{"title", "Blob"}, {"prompt", blob}});
    QCoro::waitFor(sync->pullDeltas());
    ASSERT_TRUE(store->prompt(id));

    // Selecting the prompt: the view is made, shown and painted with the loop turning, all within
    // the bound (the whole line laid out at once took minutes).
    const QDeadlineTimer deadline(30000);
    show(id);
    theme::LongTextEdit* body = view->textPanel()->body()->editor();
    PaintProbe* probe = PaintProbe::of(body);
    ASSERT_TRUE(probe->settles([&] { body->viewport()->update(); }, int(deadline.remainingTime()),
                               [&] { return body->text() == blob; }));
    EXPECT_EQ(view->textPanel()->body()->text(), blob);

    ASSERT_TRUE(
        probe->settles([&] { body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum()); }));
    body->selectAll();
    body->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), blob);

    view->beginInlineBodyEdit();
    theme::LongTextEdit* editor = view->textPanel()->inlineEditor();
    PaintProbe* editing = PaintProbe::of(editor);
    ASSERT_TRUE(editing->settles([&] {
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, "END");
    }));
    view->commitInlineBody();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(store->prompt(id)->promptText(), blob + "END");
    EXPECT_EQ(service(id).value("prompt").toString(), blob + "END");
}

// Find searches the body as stored: a match the display cuts in two is found, counted and selected
// like any other.
TEST_F(DetailLongTextTest, FindFindsAndCountsWhatALongLineIsCutAt) {
    const QString blob = unbrokenText(1024 * 1024);
    const QList<qsizetype> cuts = theme::LongLineBreaks::cuts(blob);
    ASSERT_GT(cuts.size(), 101);
    const qint64 id = fake.addPrompt(account.userId, {{"title", "Blob"}, {"prompt", blob}});
    QCoro::waitFor(sync->pullDeltas());
    theme::LongTextEdit* body = showBody(id, blob);

    for (const qsizetype at : {cuts[0] - 8, cuts[100] - 3}) {
        const QString needle = blob.mid(at, 16);
        ASSERT_EQ(blob.count(needle), 1);
        app::BodyFindBar* bar = find(needle.toLower());
        EXPECT_EQ(bar->matchCount(), 1);
        EXPECT_EQ(bar->status(), "1 of 1");
        EXPECT_EQ(selected(body), std::make_pair(needle, int(at)));
    }
}

TEST_F(DetailLongTextTest, FindCountsEveryOccurrenceInLongParagraphs) {
    // Paragraphs of 6,000 characters of words, a phrase among them every few words: the display
    // cuts each paragraph at blanks, some of them inside the phrase.
    const QString phrase = QStringLiteral("quiet harbour");
    const QStringList words = {"lorem", "ipsum", "dolor", "sit", "amet", "tempor", "magna", "aliqua"};
    QRandomGenerator random(62);
    QString prose;
    int occurrences = 0;
    while (prose.size() < 1024 * 1024) {
        QString paragraph;
        while (paragraph.size() < 6000) {
            if (random.bounded(5) == 0) {
                paragraph += phrase + u' ';
                ++occurrences;
            } else {
                paragraph += words[random.bounded(int(words.size()))] + u' ';
            }
        }
        prose += paragraph + u'\n';
    }
    QList<qsizetype> spanning; // where a phrase the display cuts in two starts
    for (const qsizetype cut : theme::LongLineBreaks::cuts(prose)) {
        if (prose.mid(cut - 6, 6) == "quiet ")
            spanning.append(cut - 6);
    }
    ASSERT_GT(spanning.size(), 10);
    const qint64 id = fake.addPrompt(account.userId, {{"title", "Prose"}, {"prompt", prose}});
    QCoro::waitFor(sync->pullDeltas());
    theme::LongTextEdit* body = showBody(id, prose);

    app::BodyFindBar* bar = find("Quiet Harbour");
    EXPECT_EQ(bar->matchCount(), occurrences);
    EXPECT_EQ(bar->status(), QStringLiteral("1 of %1").arg(occurrences));
    // From just before a phrase the display cuts, the next match is that phrase, numbered as it
    // stands in the text; the one before it is the previous occurrence.
    for (const qsizetype at : {spanning.first(), spanning[spanning.size() / 2], spanning.last()}) {
        QTextCursor caret = body->textCursor();
        caret.setPosition(body->documentPosition(int(at - 1)));
        body->setTextCursor(caret);
        bar->findNext();
        EXPECT_EQ(selected(body), std::make_pair(phrase, int(at)));
        const qsizetype number = prose.left(at).count(phrase) + 1;
        EXPECT_EQ(bar->status(), QStringLiteral("%1 of %2").arg(number).arg(occurrences));
        bar->findNext(true);
        EXPECT_EQ(bar->status(), QStringLiteral("%1 of %2").arg(number - 1).arg(occurrences));
    }
}

// The find bar's place among the matches ("3 of 12") stays while the view scrolls through a long
// body and marks its variables as they come into sight; a new text from the service finds the
// matches again and counts one as "1 match".
TEST_F(DetailLongTextTest, FindKeepsItsPlaceWhileTheViewScrollsAndCountsOneMatch) {
    qint64 id = 0;
    QString body;
    const auto [edit, bar] = showManyLinesAndFindNeedle(&id, &body);
    EXPECT_EQ(bar->status(), "1 of 12");
    bar->findNext();
    bar->findNext();
    EXPECT_EQ(bar->status(), "3 of 12");
    PaintProbe* probe = PaintProbe::of(edit);
    for (const double at : {0.5, 1.0, 0.0}) {
        ASSERT_TRUE(probe->settles(
            [&] { edit->verticalScrollBar()->setValue(int(edit->verticalScrollBar()->maximum() * at)); }));
        EXPECT_EQ(bar->status(), "3 of 12") << "scrolled to " << at;
    }

    const QString changed = QString(body).replace(" needle", "").replace("Line 7 for", "Line 7 needle for");
    fake.updatePrompt(account.userId, id, {{"prompt", changed}});
    QCoro::waitFor(sync->pullDeltas());
    ASSERT_TRUE(waitUntil([&] { return edit->text() == changed; }));
    EXPECT_EQ(bar->matchCount(), 1);
    EXPECT_EQ(bar->status(), "1 match");
}

// A change of formatting alone is no change of the text: the find bar keeps its place through the
// view's marking as it scrolls, a change of every character's format and a switch to dark. A new
// text of the very same length is a change: its matches are found and counted again.
TEST_F(DetailLongTextTest, FindTellsAChangeOfFormatFromAChangeOfText) {
    qint64 id = 0;
    QString body;
    const auto [edit, bar] = showManyLinesAndFindNeedle(&id, &body);
    bar->findNext();
    ASSERT_EQ(bar->status(), "2 of 12");

    const QList<std::pair<const char*, std::function<void()>>> formats{
        {"scrolled to the end",
         [&] { edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum()); }},
        {"every character underlined",
         [&] {
             QTextCursor all(edit->document());
             all.select(QTextCursor::Document);
             QTextCharFormat underlined;
             underlined.setFontUnderline(true);
             all.mergeCharFormat(underlined);
         }},
        {"dark", [&] { view->textPanel()->body()->setPalette(theme::SystemColors::darkPalette()); }},
    };
    PaintProbe* probe = PaintProbe::of(edit);
    for (const auto& [change, apply] : formats) {
        ASSERT_TRUE(probe->settles(apply)) << change;
        EXPECT_EQ(bar->status(), "2 of 12") << change;
    }

    // Every needle becomes a noodle, and the seventh line's start a needle: the same length.
    QString changed = QString(body).replace("needle", "noodle").replace("Line 7 for", "needle for");
    ASSERT_EQ(changed.size(), body.size());
    fake.updatePrompt(account.userId, id, {{"prompt", changed}});
    QCoro::waitFor(sync->pullDeltas());
    ASSERT_TRUE(waitUntil([&] { return edit->text() == changed; }));
    EXPECT_EQ(bar->matchCount(), 1);
    EXPECT_EQ(bar->status(), "1 match");
}

// Pasted into the detail's inline edit, a text with Windows line ends is stored and sent with one
// line break for each.
TEST_F(DetailLongTextTest, InlineEditStoresAndSendsOneBreakPerPastedLineEnd) {
    show(beta);
    view->beginInlineBodyEdit();
    theme::LongTextEdit* editor = view->textPanel()->inlineEditor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QGuiApplication::clipboard()->setText("\r\nline two\r\nline three");
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    view->commitInlineBody();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(store->prompt(beta)->promptText(), "Write an email\nline two\nline three");
    EXPECT_EQ(service(beta).value("prompt").toString(), "Write an email\nline two\nline three");
}

// The description's editor holds each line end of the stored text (CR LF from a file or another
// system, a lone CR, a paragraph separator) as one line break. Opened and saved with nothing typed,
// the description is left as it is stored: nothing is written or sent.
TEST_F(DetailLongTextTest, DescriptionSavedUntouchedKeepsItsStoredLineEnds) {
    for (const QString& description : {QString("First line\r\nsecond line\r\n\r\nthird"),
                                       QString("Ends with a CR\r"), QString::fromUtf8("One\u2029Two")}) {
        SCOPED_TRACE(description.toStdString());
        const qint64 id = fake.addPrompt(
            account.userId, {{"title", "Lines"}, {"description", description}, {"prompt", "Body"}});
        QCoro::waitFor(sync->pullDeltas());
        ASSERT_TRUE(store->prompt(id));
        fake.clearRequests();
        show(id);
        view->beginDescriptionEdit();
        view->commitDescription();
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(store->prompt(id)->promptDescription(), description);
        EXPECT_TRUE(received("PUT", promptPath(id)).isEmpty());
        EXPECT_EQ(service(id).value("description").toString(), description);
    }
}

// A long description with no blank, at 256 KB and at a megabyte: selecting the prompt shows the
// whole description in the header, scrolled to its end and copied as it is, without the window's
// thread going long without turning its event loop (a label laid the megabyte out whole for
// seconds, and cut to its first 2,048 characters showed only those).
TEST_F(DetailLongTextTest, ALongDescriptionWithNoBlankIsShownWholeInTheHeader) {
    for (const qsizetype size : {qsizetype(256 * 1024), qsizetype(1024 * 1024)}) {
        SCOPED_TRACE(size);
        const QString blob = unbrokenText(size, 62);
        const qint64 id =
            fake.addPrompt(account.userId, {{"title", "Blob"}, {"description", blob}, {"prompt", "Body"}});
        QCoro::waitFor(sync->pullDeltas());
        ASSERT_TRUE(store->prompt(id));

        const QDeadlineTimer deadline(30000);
        QWidget beside;
        auto* turns = new PaintProbe(&beside);
        turns->takeLongestGap();
        show(id);
        auto* shown = view->header()->findChild<theme::LongTextEdit*>("detailDescriptionText");
        ASSERT_NE(shown, nullptr) << "the header shows the description whole";
        PaintProbe* probe = PaintProbe::of(shown);
        ASSERT_TRUE(probe->settles([&] { shown->viewport()->update(); }, int(deadline.remainingTime()),
                                   [&] { return shown->isVisible() && shown->text() == blob; }));
        ASSERT_TRUE(probe->settles(
            [&] { shown->verticalScrollBar()->setValue(shown->verticalScrollBar()->maximum()); },
            int(deadline.remainingTime())));
        EXPECT_LT(turns->takeLongestGap(), kGenerousGapMs);
        EXPECT_TRUE(view->header()->descriptionLabel()->isHidden());
        EXPECT_LE(shown->height(), 200) << "a few lines that scroll, not a header as tall as the text";
        shown->selectAll();
        shown->copy();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), blob);
    }
}

// A title of hundreds of thousands of characters with no blank widens neither the column nor the
// window, and is shown without holding the window's thread.
TEST_F(DetailLongTextTest, AHugeTitleWithNoBlankStaysInTheWindow) {
    const QString blob = unbrokenText(300 * 1000, 71);
    const qint64 shortOne = fake.addPrompt(account.userId, {{"title", "Short"}, {"prompt", "Body"}});
    const qint64 id = fake.addPrompt(account.userId, {{"title", blob}, {"prompt", "Body"}});
    QCoro::waitFor(sync->pullDeltas());
    ASSERT_TRUE(store->prompt(id));

    show(shortOne);
    const int narrowest = view->minimumSizeHint().width();
    QWidget beside;
    auto* turns = new PaintProbe(&beside);
    turns->takeLongestGap();
    show(id);
    QLabel* title = view->header()->titleLabel();
    ASSERT_TRUE(waitUntil([&] { return title->isVisible(); }));
    EXPECT_EQ(view->minimumSizeHint().width(), narrowest) << "the title widens nothing";
    EXPECT_EQ(view->width(), 900);
    EXPECT_LE(title->geometry().right(), view->header()->width());
    EXPECT_LT(turns->takeLongestGap(), kGenerousGapMs);
}

// A description with no blank, short enough for the label (a long link), widens neither the column
// nor the window.
TEST_F(DetailLongTextTest, ADescriptionWithNoBlankWidensNothing) {
    const qint64 shortOne = fake.addPrompt(account.userId, {{"title", "Short"}, {"prompt", "Body"}});
    const qint64 id = fake.addPrompt(
        account.userId,
        {{"title", "Link"}, {"description", QStringLiteral("W").repeated(600)}, {"prompt", "Body"}});
    QCoro::waitFor(sync->pullDeltas());
    ASSERT_TRUE(store->prompt(id));
    show(shortOne);
    const int narrowest = view->minimumSizeHint().width();
    show(id);
    QLabel* description = view->header()->descriptionLabel();
    ASSERT_TRUE(waitUntil([&] { return description->isVisible(); }));
    EXPECT_EQ(view->minimumSizeHint().width(), narrowest) << "the description widens nothing";
    EXPECT_LE(description->geometry().right(), view->header()->width());
}

// A tag with no blank, wider than the Tags section, ends in "…" within the section and names
// itself whole, as plain text, in its tooltip; a short tag beside it is shown whole at its own
// width, and a double click on the long one still opens the editor on the whole tag, whose chip
// there ends in "…" too, with its remove button within the section.
TEST_F(DetailLongTextTest, ATagWiderThanTheSectionEndsInAnEllipsisWithinIt) {
    const QString longTag = QStringLiteral("<b>") + unbrokenText(157, 37);
    const qint64 id = fake.addPrompt(
        account.userId, {{"title", "Tagged"}, {"prompt", "Body"}, {"tags", QJsonArray{"work", longTag}}});
    QCoro::waitFor(sync->pullDeltas());
    ASSERT_TRUE(store->prompt(id));
    show(id);
    auto* section = view->findChild<app::DetailTagsSection*>();
    ASSERT_NE(section, nullptr);
    QList<QLabel*> chips;
    ASSERT_TRUE(waitUntil([&] {
        chips = section->findChildren<QLabel*>(QStringLiteral("tagChip"));
        return chips.size() == 2 && chips.at(1)->isVisible() && chips.at(1)->width() > 0;
    }));
    QLabel* shortChip = chips.at(0);
    QLabel* longChip = chips.at(1);
    ASSERT_EQ(longChip->text(), QStringLiteral("#") + longTag);
    ASSERT_GT(longChip->fontMetrics().horizontalAdvance(longChip->text()), view->width())
        << "the tag is wider than the view";

    // The section stays within the view, and the chip within the section.
    EXPECT_LE(section->mapTo(view.get(), QPoint(section->width() - 1, 0)).x(), view->width() - 1);
    const QRect inSection(longChip->mapTo(section, QPoint(0, 0)), longChip->size());
    EXPECT_GE(inSection.left(), 0);
    EXPECT_LE(inSection.right(), section->width() - 1);
    EXPECT_EQ(shortChip->size(), shortChip->sizeHint());
    auto* longText = qobject_cast<theme::ElidedLabel*>(longChip);
    auto* shortText = qobject_cast<theme::ElidedLabel*>(shortChip);
    ASSERT_NE(longText, nullptr) << "the chip shortens its text";
    ASSERT_NE(shortText, nullptr);
    EXPECT_TRUE(longText->shownText().endsWith(QChar(0x2026))) << longText->shownText().toStdString();
    EXPECT_TRUE(longText->shownText().startsWith(QStringLiteral("#<b>")));
    EXPECT_EQ(longChip->toolTip(), theme::plainToolTip(QStringLiteral("#") + longTag));

    EXPECT_EQ(shortText->shownText(), QStringLiteral("#work"));

    QTest::mouseDClick(longChip, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return section->isEditing(); }));
    EXPECT_EQ(section->draft().tags(), (QStringList{"work", longTag}));

    QList<QWidget*> editable;
    ASSERT_TRUE(waitUntil([&] {
        editable = section->findChildren<QWidget*>(QStringLiteral("editableTagChip"));
        return editable.size() == 2 && editable.at(1)->isVisible() && editable.at(1)->width() > 0;
    }));
    QWidget* longEditable = editable.at(1);
    auto* editableText = longEditable->findChild<theme::ElidedLabel*>();
    ASSERT_NE(editableText, nullptr) << "the editor's chip shortens its text";
    EXPECT_EQ(editableText->text(), QStringLiteral("#") + longTag);
    EXPECT_TRUE(editableText->shownText().endsWith(QChar(0x2026))) << editableText->shownText().toStdString();
    EXPECT_TRUE(editableText->shownText().startsWith(QStringLiteral("#<b>")));
    EXPECT_EQ(editableText->toolTip(), theme::plainToolTip(QStringLiteral("#") + longTag));
    EXPECT_EQ(editable.at(0)->findChild<theme::ElidedLabel*>()->shownText(), QStringLiteral("#work"));
    QWidget* remove = longEditable->findChild<QWidget*>(QStringLiteral("removeTag"));
    ASSERT_NE(remove, nullptr);
    const QRect removeInSection(remove->mapTo(section, QPoint(0, 0)), remove->size());
    EXPECT_GE(removeInSection.left(), 0);
    EXPECT_LE(removeInSection.right(), section->width() - 1) << "the remove button stays in reach";
    EXPECT_LE(section->mapTo(view.get(), QPoint(section->width() - 1, 0)).x(), view->width() - 1);
}

// A title that wraps onto more than two lines shows its first two whole, and no sliver of the third
// under them.
TEST_F(DetailLongTextTest, ALongTitleShowsTwoWholeLinesAndNothingOfTheThird) {
    const qint64 id = fake.addPrompt(
        account.userId,
        {{"title", QStringLiteral("Quarterly Planning Notes Draft ").repeated(12)}, {"prompt", "Body"}});
    QCoro::waitFor(sync->pullDeltas());
    ASSERT_TRUE(store->prompt(id));
    show(id);
    QLabel* title = view->header()->titleLabel();
    ASSERT_TRUE(waitUntil([&] { return title->isVisible(); }));
    const QFontMetrics metrics(title->font());
    ASSERT_GT(title->heightForWidth(title->width()), 3 * metrics.height()) << "wraps onto a third line";
    EXPECT_GE(title->height(), metrics.lineSpacing() + metrics.height()) << "two whole lines";
    EXPECT_LE(title->height(), 2 * metrics.lineSpacing()) << "the third line starts below";
}

// A description that is one megabyte with no blank: the field a double click on it opens holds
// all of it, takes keys and saves it with them, exactly.
TEST_F(DetailLongTextTest, AMegabyteDescriptionWithNoBlankIsShownAndEditedAsItIs) {
    const QString blob = unbrokenText(1024 * 1024, 62);
    const qint64 id =
        fake.addPrompt(account.userId, {{"title", "Blob"}, {"description", blob}, {"prompt", "Body"}});
    QCoro::waitFor(sync->pullDeltas());
    ASSERT_TRUE(store->prompt(id));

    const QDeadlineTimer deadline(30000);
    show(id);
    theme::LongTextEdit* shown = view->header()->descriptionText();
    auto* probe = PaintProbe::of(shown);
    ASSERT_TRUE(probe->settles([&] { shown->viewport()->update(); }, int(deadline.remainingTime())));
    EXPECT_EQ(shown->text(), blob);

    QTest::mouseDClick(shown->viewport(), Qt::LeftButton);
    auto* field = view->header()->descriptionField();
    ASSERT_TRUE(view->header()->isEditingDescription());
    EXPECT_TRUE(shown->isHidden());
    EXPECT_EQ(view->header()->descriptionDraft(), blob);
    PaintProbe* editing = PaintProbe::of(field);
    ASSERT_TRUE(editing->settles(
        [&] {
            field->setFocus();
            field->moveCursor(QTextCursor::End);
            QTest::keyClicks(field, "END");
        },
        int(deadline.remainingTime())));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(store->prompt(id)->promptDescription(), blob + "END");
    EXPECT_EQ(service(id).value("description").toString(), blob + "END");
    EXPECT_EQ(view->header()->descriptionText()->text(), blob + "END");
}

// A description of ordinary length stays in the label; an emptied long one shows the label's
// invitation again.
TEST_F(DetailLongTextTest, TheHeaderTurnsBetweenTheLabelAndTheLongDescriptionsBox) {
    const QString blob = unbrokenText(64 * 1024, 7);
    const qint64 id = fake.addPrompt(account.userId,
                                     {{"title", "Blob"}, {"description", "Short words"}, {"prompt", "Body"}});
    QCoro::waitFor(sync->pullDeltas());
    show(id);
    app::DetailHeader* header = view->header();
    EXPECT_FALSE(header->descriptionLabel()->isHidden());
    EXPECT_TRUE(header->descriptionText()->isHidden());
    EXPECT_EQ(header->descriptionLabel()->text(), "Short words");

    for (const QString& description : {blob, QString()}) {
        view->beginDescriptionEdit();
        header->setDescriptionDraft(description);
        view->commitDescription();
        ASSERT_TRUE(waitIdle());
        const bool isLong = !description.isEmpty();
        EXPECT_EQ(header->descriptionLabel()->isHidden(), isLong);
        EXPECT_EQ(header->descriptionText()->isHidden(), !isLong);
        EXPECT_EQ(header->descriptionText()->text(), isLong ? blob : QString());
    }
    EXPECT_EQ(header->descriptionLabel()->text(), QString::fromUtf8("Add a description\u2026"));
}

} // namespace
} // namespace cadrel::test
