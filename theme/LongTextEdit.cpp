#include "theme/LongTextEdit.h"

#include "theme/LongLineBreaks.h"
#include "theme/SoftBreaks.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace cadrel::theme {

namespace {

// Characters QTextCursor::insertText turns into a paragraph break.
bool isParagraphBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

void insertBreak(QTextCursor& cursor, bool soft) {
    QTextCharFormat plain = cursor.charFormat();
    SoftBreaks::mark(plain, false);
    QTextCharFormat mark = plain;
    SoftBreaks::mark(mark, soft);
    cursor.insertBlock(cursor.blockFormat(), mark);
    // What is typed or inserted next is text, not a mark.
    cursor.setCharFormat(plain);
}

bool isMove(const QKeyEvent* event, QTextCursor::MoveOperation& move, QTextCursor::MoveMode& mode) {
    const std::pair<QKeySequence::StandardKey, std::pair<QTextCursor::MoveOperation, QTextCursor::MoveMode>>
        moves[] = {
            {QKeySequence::MoveToNextChar, {QTextCursor::NextCharacter, QTextCursor::MoveAnchor}},
            {QKeySequence::MoveToPreviousChar, {QTextCursor::PreviousCharacter, QTextCursor::MoveAnchor}},
            {QKeySequence::SelectNextChar, {QTextCursor::NextCharacter, QTextCursor::KeepAnchor}},
            {QKeySequence::SelectPreviousChar, {QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor}},
        };
    for (const auto& [key, what] : moves) {
        if (event->matches(key)) {
            std::tie(move, mode) = what;
            return true;
        }
    }
    return false;
}

} // namespace

LongTextEdit::LongTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

bool LongTextEdit::continuesLine(const QTextBlock& block) {
    return SoftBreaks::continuesLine(block);
}

QString LongTextEdit::text() const {
    return text(0, document()->characterCount() - 1);
}

QString LongTextEdit::text(int from, int to) const {
    QString out;
    if (to <= from)
        return out;
    out.reserve(to - from);
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;) {
        const int start = qMax(from, block.position());
        const int end = qMin(to, block.position() + block.length() - 1);
        if (end > start)
            out += QStringView(block.text()).mid(start - block.position(), end - start);
        const QTextBlock next = block.next();
        if (next.isValid() && next.position() <= to && !continuesLine(next))
            out += u'\n';
        block = next;
    }
    return out;
}

void LongTextEdit::setText(const QString& text) {
    if (LongLineBreaks::cuts(text).isEmpty()) {
        setPlainText(text);
        return;
    }
    // Cleared without a word to the owner, which hears of the new text once, when it is all in.
    {
        const QSignalBlocker quiet(this);
        setPlainText(QString());
    }
    QTextDocument* doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    insertCut(cursor, text);
    doc->setUndoRedoEnabled(undo);
    cursor.movePosition(QTextCursor::Start);
    setTextCursor(cursor);
}

void LongTextEdit::appendText(const QString& text) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    insertCut(cursor, text);
}

int LongTextEdit::textPosition(int documentPosition) const {
    int soft = 0;
    for (QTextBlock block = document()->firstBlock().next();
         block.isValid() && block.position() <= documentPosition; block = block.next())
        soft += continuesLine(block) ? 1 : 0;
    return documentPosition - soft;
}

int LongTextEdit::documentPosition(int textPosition) const {
    int position = textPosition;
    for (QTextBlock block = document()->firstBlock().next(); block.isValid() && block.position() <= position;
         block = block.next()) {
        // A position at a soft break stays before it: the end of the piece it ends.
        if (continuesLine(block) && block.position() - 1 < position)
            ++position;
    }
    return position;
}

void LongTextEdit::insertCut(QTextCursor& cursor, const QString& text) {
    // The cuts are found for the line as it will stand: what precedes the cursor in its paragraph
    // counts towards the first piece.
    const QString before = cursor.block().text().left(cursor.positionInBlock());
    QList<qsizetype> cuts = LongLineBreaks::cuts(QString(before + text));
    cuts.removeIf([&](qsizetype cut) { return cut <= before.size(); });
    for (qsizetype& cut : cuts)
        cut -= before.size();

    cursor.beginEditBlock();
    qsizetype from = 0;
    qsizetype nextCut = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        const bool lineEnds = at < text.size() && isParagraphBreak(text[at]);
        const bool cutHere = nextCut < cuts.size() && cuts[nextCut] == at;
        if (!lineEnds && !cutHere)
            continue;
        if (at > from)
            cursor.insertText(text.mid(from, at - from));
        insertBreak(cursor, !lineEnds);
        if (cutHere)
            ++nextCut;
        from = lineEnds ? at + 1 : at;
    }
    if (from < text.size())
        cursor.insertText(text.mid(from));
    cursor.endEditBlock();
}

void LongTextEdit::keyPressEvent(QKeyEvent* event) {
    QTextCursor cursor = textCursor();
    if (!isReadOnly()) {
        // Both make a real line break, whatever the paragraph the caret is in.
        if (event->matches(QKeySequence::InsertParagraphSeparator) ||
            event->matches(QKeySequence::InsertLineSeparator)) {
            cursor.beginEditBlock();
            cursor.removeSelectedText();
            insertBreak(cursor, false);
            cursor.endEditBlock();
            setTextCursor(cursor);
            ensureCursorVisible();
            return;
        }
        // Backspace and Delete remove the character next to the caret, not a soft break.
        const bool backspace =
            event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
        const bool del = event->matches(QKeySequence::Delete);
        if ((backspace || del) && !cursor.hasSelection()) {
            int position = cursor.position();
            QTextBlock block = cursor.block();
            bool stepped = false;
            if (backspace) {
                while (position == block.position() && continuesLine(block)) {
                    block = block.previous();
                    position = block.position() + block.length() - 1;
                    stepped = true;
                }
            } else {
                while (position == block.position() + block.length() - 1 && continuesLine(block.next())) {
                    block = block.next();
                    position = block.position();
                    stepped = true;
                }
            }
            if (stepped) {
                cursor.setPosition(position);
                if (backspace)
                    cursor.deletePreviousChar();
                else
                    cursor.deleteChar();
                setTextCursor(cursor);
                ensureCursorVisible();
                return;
            }
        }
    }
    QTextCursor::MoveOperation move;
    QTextCursor::MoveMode mode;
    if (isMove(event, move, mode)) {
        // The end of a piece and the start of the next are one place in the text: a step that
        // only crosses the soft break between them goes one further.
        const int before = cursor.position();
        QPlainTextEdit::keyPressEvent(event);
        QTextCursor after = textCursor();
        const bool crossedBreak =
            after.position() == before + 1 ? continuesLine(after.block()) && after.positionInBlock() == 0
            : after.position() == before - 1
                ? continuesLine(after.block().next()) &&
                      after.position() == after.block().position() + after.block().length() - 1
                : false;
        if (crossedBreak && after.movePosition(move, mode)) {
            setTextCursor(after);
            ensureCursorVisible();
        }
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

QMimeData* LongTextEdit::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(text(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

void LongTextEdit::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source || !source->hasText())
        return;
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insertCut(cursor, source->text());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace cadrel::theme
