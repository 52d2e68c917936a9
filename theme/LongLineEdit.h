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
// Use setText() of this class (WholeLineText does) so that a long text is never laid out whole.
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
    // `keepDocument`: the view already holds the line's text, with the history of its edits.
    void enterLong(bool keepDocument = false);
    void leaveLong(bool keepDocument = false);
    // Undoes (or redoes) in the view's history what the short line's own history does not reach.
    bool undoInView(bool redo);
    void placeView();
    void dressView();
    void lineTextChanged(const QString& text);
    void viewTextChanged();
    void lineCursorToView();
    // Puts the line's caret and selection in the view.
    void placeLineCursor();
    void viewCursorToLine();
    // Pastes or drops `text` over the selection; a result too long for the line goes to the view.
    bool insertLong(const QString& text);

    LongTextEdit* m_view = nullptr;
    bool m_syncing = false;
    // While a key the view does not take is with the line edit: it goes on from there, as a key a
    // line edit does not take.
    bool m_fromView = false;
    // While the view's focus change goes through the line edit's filters only.
    bool m_relayingFocus = false;
};

} // namespace cadrel::theme
