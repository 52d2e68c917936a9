#include "theme/LongTextEdit.h"
#include "theme/LongLineBreaks.h"

#include "tests/support/LongTextProbe.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

using cadrel::test::PaintProbe;
using cadrel::test::unbrokenText;
using cadrel::theme::LongLineBreaks;
using cadrel::theme::LongTextEdit;

namespace {

// The text back from the cut pieces: what a view shows, piece by piece.
QStringList piecesOf(const QString& text, const QList<qsizetype>& cuts) {
    QStringList pieces;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        pieces.append(text.mid(from, cut - from));
        from = cut;
    }
    pieces.append(text.mid(from));
    return pieces;
}

} // namespace

TEST(LongLineBreaks, CutsOnlyLongLinesAtBlanksOrWhereNothingSplitsACharacter) {
    // Short lines, however many, are left alone.
    EXPECT_TRUE(LongLineBreaks::cuts(QString(8, u'a') + u'\n' + QString(8, u'b'), 8).isEmpty());
    // An unbroken run is cut at the limit; each line on its own.
    EXPECT_EQ(LongLineBreaks::cuts(QString(20, u'a'), 8), (QList<qsizetype>{8, 16}));
    EXPECT_EQ(LongLineBreaks::cuts(QString(4, u'a') + u'\n' + QString(10, u'b'), 8), (QList<qsizetype>{13}));
    // Words stay whole: the cut goes after the last blank or hyphen of the piece's second half.
    EXPECT_EQ(piecesOf("abcde fghij klm", LongLineBreaks::cuts(u"abcde fghij klm", 8)),
              (QStringList{"abcde ", "fghij ", "klm"}));
    EXPECT_EQ(piecesOf("abcdef-ghijk", LongLineBreaks::cuts(u"abcdef-ghijk", 8)),
              (QStringList{"abcdef-", "ghijk"}));
    // A blank early in the piece would leave it short: the run is cut at the limit.
    EXPECT_EQ(LongLineBreaks::cuts(u"a bcdefghijklmnop", 8), (QList<qsizetype>{8, 16}));
    // No surrogate pair split, no combining mark or joined emoji moved to the next piece.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    EXPECT_EQ(LongLineBreaks::cuts(QString(7, u'a') + emoji + "aaaa", 8), (QList<qsizetype>{7}));
    EXPECT_EQ(LongLineBreaks::cuts(QString(8, u'a') + QChar(0x0301) + "aaaa", 8), (QList<qsizetype>{7}));
    EXPECT_EQ(LongLineBreaks::cuts(QString(7, u'a') + QChar(0x200D) + "aaaa", 8), (QList<qsizetype>{6}));
}

// A megabyte with no break opportunity is shown, scrolled to its end and typed into with the window
// staying live; the text read back, copied and pasted is the text given, to the character.
TEST(LongTextEdit, AMegabyteWithNoBlankIsShownScrolledTypedAndCopiedAsItIs) {
    const QString original = unbrokenText(1024 * 1024);
    LongTextEdit edit;
    edit.resize(800, 600);
    edit.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    PaintProbe* probe = PaintProbe::of(&edit);
    ASSERT_TRUE(probe->settles([&] {
        edit.setText(original);
        edit.show();
    }));
    EXPECT_EQ(edit.text(), original);
    EXPECT_GT(edit.document()->blockCount(), 100); // pieces laid out one by one

    ASSERT_TRUE(
        probe->settles([&] { edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum()); }));
    ASSERT_TRUE(probe->settles([&] {
        edit.moveCursor(QTextCursor::End);
        QTest::keyClicks(&edit, "xyz");
    }));
    QString expected = original + "xyz";
    EXPECT_EQ(edit.text(), expected);

    // Typing into the middle: one piece laid out again, not the line.
    ASSERT_TRUE(probe->settles([&] {
        edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum() / 2);
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(edit.documentPosition(500000));
        edit.setTextCursor(cursor);
        QTest::keyClicks(&edit, "MID");
    }));
    expected.insert(500000, "MID");
    EXPECT_EQ(edit.text(), expected);

    edit.selectAll();
    edit.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);

    // What is pasted back in is cut again, and reads back the same.
    edit.clear();
    ASSERT_TRUE(probe->settles([&] { edit.paste(); }));
    EXPECT_EQ(edit.text(), expected);
    EXPECT_GT(edit.document()->blockCount(), 100);
}

// The soft breaks are no characters: the keys act on the text on either side of them as if they
// were not there, and Return makes a real line break.
TEST(LongTextEdit, KeysActOnTheTextAcrossASoftBreak) {
    const QString original = QString(LongLineBreaks::kLongestPiece, u'a') + QString(10, u'b');
    LongTextEdit edit;
    edit.setText(original);
    ASSERT_EQ(edit.document()->blockCount(), 2);
    const int pieceEnd = int(LongLineBreaks::kLongestPiece);
    const auto caretAt = [&](int documentPosition) {
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(documentPosition);
        edit.setTextCursor(cursor);
    };

    // Backspace at the start of the second piece deletes the last 'a'.
    caretAt(pieceEnd + 1);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QString(pieceEnd - 1, u'a') + QString(10, u'b'));
    edit.undo();
    EXPECT_EQ(edit.text(), original);

    // Delete at the end of the first piece deletes the first 'b'.
    caretAt(pieceEnd);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), QString(pieceEnd, u'a') + QString(9, u'b'));
    edit.undo();

    // One arrow step crosses one character, the soft break on its way included.
    caretAt(pieceEnd - 1);
    QTest::keyClick(&edit, Qt::Key_Right);
    QTest::keyClick(&edit, Qt::Key_Right);
    EXPECT_EQ(edit.textPosition(edit.textCursor().position()), pieceEnd + 1);
    QTest::keyClick(&edit, Qt::Key_Left);
    QTest::keyClick(&edit, Qt::Key_Left);
    EXPECT_EQ(edit.textPosition(edit.textCursor().position()), pieceEnd - 1);
    QTest::keyClick(&edit, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&edit, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(edit.textCursor().selectedText(), "a" + QString(QChar::ParagraphSeparator) + "b");
    edit.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ab");

    // Return at the start of the second piece (and Shift+Return) is a line break of the text.
    caretAt(pieceEnd + 1);
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(edit.text(), QString(pieceEnd, u'a') + "\n\n" + QString(10, u'b'));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), original);

    // A real line break deleted joins its lines and nothing else: a soft break before them stays.
    edit.setText(QString(pieceEnd, u'a') + QString(10, u'b') + "\nc");
    caretAt(edit.document()->lastBlock().position());
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QString(pieceEnd, u'a') + QString(10, u'b') + "c");
    // Nor does a line break typed into an emptied piece become soft.
    edit.setText(original);
    caretAt(pieceEnd + 1);
    QTest::keyClick(&edit, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClicks(&edit, "c");
    EXPECT_EQ(edit.text(), QString(pieceEnd, u'a') + "\nc");

    // Streamed text is cut as it comes; a short text has no soft break at all.
    LongTextEdit stream;
    for (int i = 0; i < 100; ++i)
        stream.appendText(QString(100, QChar(u'a' + i % 26)));
    EXPECT_GT(stream.document()->blockCount(), 4);
    QString streamed;
    for (int i = 0; i < 100; ++i)
        streamed += QString(100, QChar(u'a' + i % 26));
    EXPECT_EQ(stream.text(), streamed);
    stream.setText("one\ntwo");
    EXPECT_EQ(stream.document()->blockCount(), 2);
    EXPECT_EQ(stream.text(), "one\ntwo");
}

// Text from a file with Windows line ends, a remote desktop or another system comes in with the
// line breaks Qt's own plain text box gives it, whichever way it comes and however long its lines.
TEST(LongTextEdit, ACarriageReturnLineFeedIsOneLineBreakHoweverTheTextComesIn) {
    const QString longLine(3000, u'x');
    const QString cases[] = {
        "alpha\r\nbeta\r\ngamma",
        "\r\nline two\r\nline three\r\n",
        "one\r\ntwo\r\n" + longLine,
        "a\r\n\r\nb" + longLine + "\r\n" + longLine + "\rc",
        "lone\rreturn\r",
        QString("para") + QChar::ParagraphSeparator + "graph",
    };
    for (const QString& given : cases) {
        SCOPED_TRACE(given.left(40).toStdString());
        QApplication::clipboard()->setText(given);
        QPlainTextEdit reference;
        reference.paste();
        const QString expected = reference.toPlainText();
        ASSERT_FALSE(expected.contains(u'\r'));

        LongTextEdit pasted;
        pasted.setPlainText("[]");
        pasted.moveCursor(QTextCursor::NextCharacter);
        pasted.paste();
        EXPECT_EQ(pasted.text(), "[" + expected + "]");

        LongTextEdit opened;
        opened.setText(given);
        EXPECT_EQ(opened.text(), expected);

        // A stream may part the CR from its LF.
        LongTextEdit streamed;
        qsizetype from = 0;
        for (qsizetype at = 0; at < given.size(); ++at) {
            if (given[at] == u'\r') {
                streamed.appendText(given.mid(from, at + 1 - from));
                from = at + 1;
            }
        }
        streamed.appendText(given.mid(from));
        EXPECT_EQ(streamed.text(), expected);
    }
}
