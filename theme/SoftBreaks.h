#pragma once

#include <QString>

class QMimeData;
class QTextBlock;
class QTextCharFormat;
class QTextCursor;
class QTextDocument;

namespace cadrel::theme {

// Display-only paragraph breaks in a read-only text document (plain or rich). Qt lays out a
// paragraph whole, and a run with no break opportunity costs the square of its length; a
// paragraph cut where LongLineBreaks says costs what its pieces cost. A soft break is marked on its
// own character, so the text read back, copied or dragged is the text as it was given.
class SoftBreaks {
public:
    // Cuts every paragraph of `document` that is longer than LongLineBreaks::kLongestPiece; a piece
    // after a cut keeps its paragraph's look but for the space above it.
    static void cutLongParagraphs(QTextDocument* document);
    // Whether the paragraph starts after a soft break (a piece of a longer line).
    static bool continuesLine(const QTextBlock& block);
    // Marks `format` (a break's character format) as a soft break's, or as a real one's.
    static void mark(QTextCharFormat& format, bool soft);
    // The plain text of `document`, without its soft breaks.
    static QString plainText(const QTextDocument* document);
    // What copying or dragging the cursor's selection gives: its plain text and HTML, without the
    // soft breaks.
    static QMimeData* mimeData(const QTextCursor& selection);
};

} // namespace cadrel::theme
