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

// The word moves as the text control makes them (by the side of the screen, for right-to-left text).
bool isWordMove(const QKeyEvent* event, QTextCursor::MoveOperation& move, QTextCursor::MoveMode& mode) {
    const std::pair<QKeySequence::StandardKey, std::pair<QTextCursor::MoveOperation, QTextCursor::MoveMode>>
        moves[] = {
            {QKeySequence::MoveToNextWord, {QTextCursor::WordRight, QTextCursor::MoveAnchor}},
            {QKeySequence::MoveToPreviousWord, {QTextCursor::WordLeft, QTextCursor::MoveAnchor}},
            {QKeySequence::SelectNextWord, {QTextCursor::WordRight, QTextCursor::KeepAnchor}},
            {QKeySequence::SelectPreviousWord, {QTextCursor::WordLeft, QTextCursor::KeepAnchor}},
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

bool LongTextEdit::holds(const QString& text) const {
    const QString held = this->text();
    return held == text || held == LongLineBreaks::withNewlines(text);
}

QString LongTextEdit::text(int from, int to) const {
    return SoftBreaks::plainText(document(), from, to);
}

void LongTextEdit::setText(const QString& given) {
    m_carriageReturnAt = -1;
    const QString text = LongLineBreaks::withNewlines(given);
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
    SoftBreaks::insert(cursor, text);
    doc->setUndoRedoEnabled(undo);
    cursor.movePosition(QTextCursor::Start);
    setTextCursor(cursor);
}

void LongTextEdit::appendText(const QString& given) {
    QString text = given;
    // A stream may part a CR LF between two pieces: the CR already made the line break.
    if (text.startsWith(u'\n') && m_carriageReturnAt >= 0 && m_carriageReturnAt == document()->revision())
        text.remove(0, 1);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    SoftBreaks::insert(cursor, text);
    m_carriageReturnAt = given.endsWith(u'\r') ? document()->revision() : -1;
}

int LongTextEdit::textPosition(int documentPosition) const {
    return int(SoftBreaks::textPosition(SoftBreaks::positions(document()), documentPosition));
}

int LongTextEdit::documentPosition(int textPosition) const {
    return SoftBreaks::documentPosition(SoftBreaks::positions(document()), textPosition);
}

void LongTextEdit::keyPressEvent(QKeyEvent* event) {
    QTextCursor cursor = textCursor();
    if (!isReadOnly()) {
        // Both make a real line break, whatever the paragraph the caret is in.
        if (event->matches(QKeySequence::InsertParagraphSeparator) ||
            event->matches(QKeySequence::InsertLineSeparator)) {
            cursor.beginEditBlock();
            cursor.removeSelectedText();
            SoftBreaks::insertBreak(cursor, false);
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
    if (isWordMove(event, move, mode)) {
        // A word move that only crossed a soft break left the caret where it was in the text: it
        // goes on to the next word, as the key asked.
        const int before = cursor.position();
        QPlainTextEdit::keyPressEvent(event);
        QTextCursor after = textCursor();
        if (after.position() != before && textPosition(after.position()) == textPosition(before) &&
            after.movePosition(move, mode)) {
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
    SoftBreaks::insert(cursor, source->text());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace cadrel::theme
