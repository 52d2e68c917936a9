#pragma once

#include <QPlainTextEdit>

namespace cadrel::theme {

// A plain text view that stays quick whatever its text: a line longer than
// LongLineBreaks::kLongestPiece is held as several paragraphs of the document, joined by "soft"
// breaks that exist for display only. Qt lays out a paragraph whole, on the window's thread and at
// a cost that grows with the square of a run with no break opportunity; pieces of bounded length
// are laid out one by one as they come into view, and an edit lays out only its own piece.
//
// A soft break is no character of the text: text() and everything copied, dragged or saved leave
// it out, Backspace and Delete step over it to the character the user sees next to the caret, and
// the arrow keys pass it as they pass a wrapped line's end. Return always makes a real line break.
// Use text() and setText() in place of toPlainText() and setPlainText(); the document's own
// positions count the soft breaks, textPosition() gives the position in text(). Text comes in
// (setText, appendText, a paste or a drop) as a text box takes it: a CR LF is one line break.
// SoftBreaks does the converting both ways.
class LongTextEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit LongTextEdit(QWidget* parent = nullptr);

    // The text as given and edited, without the soft breaks.
    QString text() const;
    // The text from document position `from` to `to`, without the soft breaks.
    QString text(int from, int to) const;
    // Replaces the whole text (as setPlainText does: no undo record, caret at the start).
    void setText(const QString& text);
    // Whether the editor holds `text` as setText() takes it in (a CR LF as one line break). A view
    // that keeps the text it was given puts it in again only when this is false, so a stored CR LF
    // is neither an edit nor changed to a line feed until the user edits the text.
    bool holds(const QString& text) const;
    // Appends at the end of the text, cutting what becomes too long; an undo step of its own when
    // undo is on. For streamed text: each part costs what it adds.
    void appendText(const QString& text);
    // The position in text() of a position of the document.
    int textPosition(int documentPosition) const;
    // The position of the document of a position in text(), before any soft break there.
    int documentPosition(int textPosition) const;
    // Whether the paragraph starts after a soft break (a piece of a longer line).
    static bool continuesLine(const QTextBlock& block);
    // Holds the text as one line, as a line edit does: each line end (and each other character a
    // line edit shows as a blank) is a character of the line, shown as a blank and given back as
    // it came in. Set before any text comes in.
    void setOneLine(bool oneLine);
    // Inserts `text` at `cursor` (a cursor of this view's document) as a paste does.
    void insert(QTextCursor& cursor, const QString& text);
    // Makes this a read-only box for a text too long for a label (which lays its whole text out at
    // once, on the window's thread): selectable, without frame or margin, `lines` lines of `font`
    // tall and scrolling through the rest, so the text is shown whole and sizes nothing around it.
    void showAsScrollingBox(const QFont& font, int lines);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void handleKey(QKeyEvent* event);
    // The text from document position `from` to `to`, the soft breaks at `breaks`.
    QString textOf(int from, int to, const QList<int>& breaks) const;
    // Takes a change of the document into the kept text of a one-line view.
    void takeChange(int position, int removed, int added);
    // What is typed next is text, not a character standing for a line end.
    void clearStandIn();
    // Scrolls back what a one-line view's caret piece leaves empty at its right.
    void fillLine();
    // The character a one-line view's character at `position` stands for, or 0.
    char16_t standsFor(int position) const;
    // Whether a document position falls between the CR and the LF of a line end of a one-line view,
    // and the positions before the CR and after the LF.
    bool insideLineEnd(int position, int* beforeEnd = nullptr, int* afterEnd = nullptr) const;
    // Moves a caret or selection end put inside a line end off it (on the side it came from).
    void keepLineEndsWhole();
    // Backspace or Delete next to a line end of a one-line view removes the whole of it.
    bool deleteLineEnd(QTextCursor& cursor, bool backspace);
    // Where a word move from `position` ends, as a line edit moves over its whole line: the soft
    // breaks are no word boundaries.
    int wordMove(int position, bool forward) const;
    // The word at `position`, read across soft breaks; false when none is there.
    bool wordAt(int position, int* start, int* end) const;

    bool m_oneLine = false;
    // The document's revision right after appendText() added a text ending in a CR, else -1.
    int m_carriageReturnAt = -1;
    // The caret's last position: the side a caret put inside a line end came from.
    int m_lastPosition = 0;
    bool m_keepingLineEnds = false;
    // A one-line view's text and the document positions of its soft breaks, while m_textKept.
    mutable QString m_text;
    mutable QList<int> m_breaks;
    mutable bool m_textKept = false;
};

} // namespace cadrel::theme
