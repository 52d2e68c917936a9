#pragma once

#include <QLineEdit>

namespace cadrel::theme {

class LongTextEdit;

// A one-line field for text the user may paste at any length (a title, a description). A plain
// QLineEdit drops what goes past its maxLength() without a word, and without that limit it lays
// out its whole line on every key: a megabyte title would hold the window for a second a key.
//
// This field is a QLineEdit, looks and answers like one (placeholder, frame, returnPressed,
// textEdited, text()), and never cuts. Once its text is longer than kLongestInLine, the text is
// shown and edited in a LongTextEdit laid over the line's text area, which lays out only the piece
// of the line around the caret; the QLineEdit keeps the whole text but shows none of it (NoEcho),
// so it costs nothing to lay out. Return, Escape and the vertical keys still go to the line edit
// and on to its parents, as they do from a line edit; Home and End go to the start and end of the
// text. A text set short again goes back to the plain line edit. Whatever its length, the field
// keeps the characters a line edit keeps (a pasted line end as it came) and shows them on one line.
//
// Use setText() of this class (WholeLineText does) so that a long text is never laid out whole;
// a text set through QLineEdit::setText() still goes to the view, after the line laid it out once.
//
// The field's edits, short or long, are one history (kept in the view's document once the field is
// edited): Undo and Redo go back and forth across the change from short to long and back, from the
// keys and from the context menu. A CR LF is one line end here, as in the view: one caret step, one
// Backspace or Delete, never parted by a selection.
class LongLineEdit : public QLineEdit {
    Q_OBJECT

public:
    // A longer text is edited in the long view.
    static constexpr qsizetype kLongestInLine = 2048;

    explicit LongLineEdit(QWidget* parent = nullptr);

    // Replaces the whole text, as QLineEdit::setText() does, without laying out a long one.
    void setText(const QString& text);
    // The view that shows and edits a long text; null while the text is short.
    LongTextEdit* longView() const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isLong() const;
    // Makes the view (hidden) holding `text`, without history, if there is none yet.
    void makeView(const QString& text);
    // The view (made if need be) holds the line's text, with the history of its edits.
    void enterLong();
    void leaveLong();
    // Undoes (or redoes) an edit of the field's one history; false when it has none yet.
    bool undoRedo(bool redo);
    // Writes an edit made in the short line into the view's document, as one step of the history.
    void recordEdit(const QString& before, const QString& after);
    // Sets the line's text and caret from the view's, long or short.
    void takeViewText();
    void setLineText(const QString& text);
    // A short line's caret or selection end put between the CR and LF of a line end moves off it.
    void lineCursorMoved(int from, int to);
    // Backspace or Delete next to a CR LF in the short line removes both.
    bool deleteLineEnd(bool backspace);
    void placeView();
    void dressView();
    void lineTextChanged(const QString& text);
    void viewTextChanged();
    void lineCursorToView();
    // Puts the line's caret and selection in the view.
    void placeLineCursor();
    void viewCursorToLine();
    void copyViewCursor();
    // Pastes or drops `text` over the selection; a result too long for the line goes to the view.
    bool insertLong(const QString& text);

    LongTextEdit* m_view = nullptr;
    bool m_syncing = false;
    // While a key the view does not take is with the line edit: it goes on from there, as a key a
    // line edit does not take.
    bool m_fromView = false;
    // While the view's focus change goes through the line edit's filters only.
    bool m_relayingFocus = false;
    // Set by textEdited, which the line emits before textChanged for an edit of the user's.
    bool m_edited = false;
    // The line's text as of its last change: what an edit is measured against.
    QString m_lastText;
    // Where the typing recorded last ended, and the document's revision after it: typing that
    // goes on from there is one undo step, as in a line edit.
    qsizetype m_typedTo = -1;
    int m_typedRevision = -1;
    bool m_typedRemoval = false;
};

} // namespace cadrel::theme
