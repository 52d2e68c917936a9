#include "theme/LongTextEdit.h"

#include "theme/LongLineBreaks.h"
#include "theme/SoftBreaks.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <tuple>

namespace cadrel::theme {

namespace {

using MoveKey =
    std::pair<QKeySequence::StandardKey, std::pair<QTextCursor::MoveOperation, QTextCursor::MoveMode>>;

// Whether the key is one of `keys`, and the cursor move it stands for.
bool matchesMove(const QKeyEvent* event, std::initializer_list<MoveKey> keys,
                 QTextCursor::MoveOperation& move, QTextCursor::MoveMode& mode) {
    for (const auto& [key, what] : keys) {
        if (event->matches(key)) {
            std::tie(move, mode) = what;
            return true;
        }
    }
    return false;
}

bool isMove(const QKeyEvent* event, QTextCursor::MoveOperation& move, QTextCursor::MoveMode& mode) {
    return matchesMove(
        event,
        {{QKeySequence::MoveToNextChar, {QTextCursor::NextCharacter, QTextCursor::MoveAnchor}},
         {QKeySequence::MoveToPreviousChar, {QTextCursor::PreviousCharacter, QTextCursor::MoveAnchor}},
         {QKeySequence::SelectNextChar, {QTextCursor::NextCharacter, QTextCursor::KeepAnchor}},
         {QKeySequence::SelectPreviousChar, {QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor}}},
        move, mode);
}

// The word moves as the text control makes them (by the side of the screen, for right-to-left text).
bool isWordMove(const QKeyEvent* event, QTextCursor::MoveOperation& move, QTextCursor::MoveMode& mode) {
    return matchesMove(event,
                       {{QKeySequence::MoveToNextWord, {QTextCursor::WordRight, QTextCursor::MoveAnchor}},
                        {QKeySequence::MoveToPreviousWord, {QTextCursor::WordLeft, QTextCursor::MoveAnchor}},
                        {QKeySequence::SelectNextWord, {QTextCursor::WordRight, QTextCursor::KeepAnchor}},
                        {QKeySequence::SelectPreviousWord, {QTextCursor::WordLeft, QTextCursor::KeepAnchor}}},
                       move, mode);
}

// A character standing for a line end in a one-line view holds here the character it stands for.
constexpr int kStandsFor = QTextFormat::UserProperty + 0x55;
// Drawn blank, as a line edit draws a line end; a no-break space, so that a space typed next to it
// is never taken for one.
constexpr QChar kStandIn = QChar(0x00a0);

// The characters a line edit draws as blanks on its one line.
bool shownAsBlank(QChar c) {
    return (c.unicode() < 0x20 && c != u'\t') || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter;
}

} // namespace

LongTextEdit::LongTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

bool LongTextEdit::continuesLine(const QTextBlock& block) {
    return SoftBreaks::continuesLine(block);
}

QString LongTextEdit::text() const {
    return text(0, document()->characterCount() - 1);
}

void LongTextEdit::setOneLine(bool oneLine) {
    if (oneLine == m_oneLine)
        return;
    m_oneLine = oneLine;
    if (oneLine) {
        connect(this, &QPlainTextEdit::cursorPositionChanged, this, &LongTextEdit::clearStandIn);
        connect(this, &QPlainTextEdit::cursorPositionChanged, this, &LongTextEdit::fillLine);
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &LongTextEdit::fillLine);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &LongTextEdit::fillLine);
    } else {
        disconnect(this, &QPlainTextEdit::cursorPositionChanged, this, &LongTextEdit::clearStandIn);
        disconnect(this, &QPlainTextEdit::cursorPositionChanged, this, &LongTextEdit::fillLine);
        disconnect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &LongTextEdit::fillLine);
        disconnect(verticalScrollBar(), &QScrollBar::valueChanged, this, &LongTextEdit::fillLine);
    }
}

void LongTextEdit::fillLine() {
    const QTextBlock block = textCursor().block();
    // A view one line high may be scrolled down past its last line: it would show nothing.
    QScrollBar* vertical = verticalScrollBar();
    if (vertical->value() > block.firstLineNumber() && vertical->value() >= document()->lineCount() - 1)
        vertical->setValue(block.firstLineNumber());
    // Only the caret's piece is in view, and a scroll made for a wider piece, or the caret put in
    // the middle, would leave its start cut off and empty space after it.
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return;
    const int end = int(std::ceil(layout->lineAt(0).naturalTextWidth())) + cursorWidth();
    const int furthest = qMax(0, end - viewport()->width());
    QScrollBar* bar = horizontalScrollBar();
    if (bar->value() > furthest)
        bar->setValue(furthest);
}

void LongTextEdit::clearStandIn() {
    if (textCursor().hasSelection())
        return;
    QTextCharFormat format = currentCharFormat();
    if (!format.hasProperty(kStandsFor))
        return;
    format.clearProperty(kStandsFor);
    setCurrentCharFormat(format);
}

void LongTextEdit::insert(QTextCursor& cursor, const QString& text) {
    if (!m_oneLine) {
        SoftBreaks::insert(cursor, text);
        return;
    }
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    QTextCharFormat plain = cursor.charFormat();
    plain.clearProperty(kStandsFor);
    cursor.setCharFormat(plain);
    const qsizetype start = textPosition(cursor.position());
    QString shown = text;
    QList<qsizetype> standIns;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shownAsBlank(shown[i])) {
            standIns.append(i);
            shown[i] = kStandIn;
        }
    }
    SoftBreaks::insert(cursor, shown);
    if (!standIns.isEmpty()) {
        const QList<int> breaks = SoftBreaks::positions(document());
        QTextCursor marking(document());
        for (const qsizetype i : standIns) {
            const int at = SoftBreaks::documentPosition(breaks, start + i, true);
            marking.setPosition(at);
            marking.setPosition(at + 1, QTextCursor::KeepAnchor);
            QTextCharFormat standsFor;
            standsFor.setProperty(kStandsFor, int(text[i].unicode()));
            marking.mergeCharFormat(standsFor);
        }
    }
    cursor.endEditBlock();
}

bool LongTextEdit::holds(const QString& text) const {
    const QString held = this->text();
    if (m_oneLine)
        return held == text;
    return held == text || held == LongLineBreaks::withNewlines(text);
}

QString LongTextEdit::text(int from, int to) const {
    QString out = SoftBreaks::plainText(document(), from, to);
    if (!m_oneLine || out.isEmpty())
        return out;
    const QList<int> breaks = SoftBreaks::positions(document());
    const qsizetype origin = SoftBreaks::textPosition(breaks, from);
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QVariant standsFor = fragment.charFormat().property(kStandsFor);
            if (!standsFor.isValid())
                continue;
            const int end = qMin(to, fragment.position() + fragment.length());
            for (int at = qMax(from, fragment.position()); at < end; ++at) {
                const qsizetype i = SoftBreaks::textPosition(breaks, at) - origin;
                if (i >= 0 && i < out.size() && out[i] == kStandIn)
                    out[i] = QChar(char16_t(standsFor.toInt()));
            }
        }
    }
    return out;
}

void LongTextEdit::setText(const QString& given) {
    m_carriageReturnAt = -1;
    if (m_oneLine && std::any_of(given.cbegin(), given.cend(), shownAsBlank)) {
        {
            const QSignalBlocker quiet(this);
            setPlainText(QString());
        }
        QTextDocument* doc = document();
        const bool undo = doc->isUndoRedoEnabled();
        doc->setUndoRedoEnabled(false);
        QTextCursor cursor(doc);
        insert(cursor, given);
        doc->setUndoRedoEnabled(undo);
        cursor.movePosition(QTextCursor::Start);
        setTextCursor(cursor);
        return;
    }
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
    if (m_oneLine) {
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        insert(cursor, given);
        return;
    }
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
    insert(cursor, source->text());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace cadrel::theme
