#pragma once

#include <QList>
#include <QString>

class QMimeData;
class QTextBlock;
class QTextCharFormat;
class QTextCursor;
class QTextDocument;

namespace cadrel::theme {

// Display-only paragraph breaks in a text document (plain or rich). Qt lays out a paragraph whole,
// and a run with no break opportunity costs the square of its length; a paragraph cut where
// LongLineBreaks says costs what its pieces cost. A soft break is marked on its own character, so
// the text read back, copied, dragged or searched is the text as it was given.
//
// This is the one place that goes between a text and a document holding it with soft breaks:
// insert() puts text in, plainText() reads it out, and the position functions convert between
// the two. A document position counts each soft break as one; a text position does not.
class SoftBreaks {
public:
    // Inserts `text` at the cursor as a text box takes it (LongLineBreaks::withNewlines: a CR LF
    // is one line break), its long lines cut with soft breaks; the cursor ends after it. What
    // precedes the cursor in its paragraph counts towards the first piece.
    static void insert(QTextCursor& cursor, const QString& text);
    // Inserts one line break at the cursor: a real one, or a soft one.
    static void insertBreak(QTextCursor& cursor, bool soft);
    // Cuts every paragraph of `document` that is longer than LongLineBreaks::kLongestPiece; a piece
    // after a cut keeps its paragraph's look but for the space above it.
    static void cutLongParagraphs(QTextDocument* document);
    // Whether the paragraph starts after a soft break (a piece of a longer line).
    static bool continuesLine(const QTextBlock& block);
    // Marks `format` (a break's character format) as a soft break's, or as a real one's.
    static void mark(QTextCharFormat& format, bool soft);
    // The plain text of `document`, without its soft breaks.
    static QString plainText(const QTextDocument* document);
    // The plain text from document position `from` to `to`, without the soft breaks: each real
    // break between paragraphs is one '\n'.
    static QString plainText(const QTextDocument* document, int from, int to);
    // The document positions of the soft breaks (each its break character's), ascending. A list
    // taken once serves any number of conversions until the document changes.
    static QList<int> positions(const QTextDocument* document);
    // The position in the plain text of a position of the document.
    static qsizetype textPosition(const QList<int>& softBreaks, int documentPosition);
    // The position of the document of a position in the plain text: before a soft break there (the
    // end of a piece), or after it (the start of the next) when `afterBreak`.
    static int documentPosition(const QList<int>& softBreaks, qsizetype textPosition,
                                bool afterBreak = false);
    // Puts `text` in `document` as its whole plain text, as QTextDocument::setPlainText() does (a
    // CR LF, a lone CR and U+2029 end a paragraph as a LF does), and marks each paragraph end that
    // was stored as other than a LF with what it was, so that a copy gives back the stored text.
    static void setPlainText(QTextDocument* document, const QString& text);
    // What a line separator (U+2028) in a document stands for: a line break its content asks for
    // (a hard break of rendered markdown), or a character of a plain text as it was given.
    enum class LineSeparators { breaks, characters };
    // What copying or dragging the cursor's selection gives: its plain text and HTML, without the
    // soft breaks. Line separators that are breaks become line feeds in the plain text; a
    // paragraph end marked by setPlainText() becomes the line end it was stored as, any other a
    // line feed.
    static QMimeData* mimeData(const QTextCursor& selection,
                               LineSeparators lineSeparators = LineSeparators::breaks);
};

} // namespace cadrel::theme
