/*
 * Edits plain text in which an overlong line is cut by soft breaks into several paragraphs, so
 * that layout works on one piece at a time. A soft break takes up a position in the document but
 * is no part of the text, so reading, copying, deleting and moving all step over it. In one-line
 * mode line ends and other characters drawn blank are held as no-break spaces that carry the real
 * character as a format property; insert() puts the marks on and textOf() turns them back. In that
 * mode the text is also kept between reads and patched by takeChange(), and the caret is kept out
 * of the middle of a CR LF. Key and mouse handlers let the base class act first where they can and
 * then correct the caret.
 */
#include "theme/LongTextEdit.h"

#include "theme/LongLineBreaks.h"
#include "theme/SoftBreaks.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>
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
    // On a match `move` and `mode` are set; otherwise they stay as they were, so a caller may read
    // them only after true.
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

// The word moves and deletions: whether the key goes to the next word, and whether it selects.
bool isWordMove(const QKeyEvent* event, bool& next, QTextCursor::MoveMode& mode, bool& deletes) {
    // `next` tells the key's word, not yet the direction in the text: handleKey() turns it round
    // for a right-to-left layout. The two deletions keep the anchor because they select the word
    // first and then remove the selection.
    const struct {
        QKeySequence::StandardKey key;
        bool next;
        QTextCursor::MoveMode mode;
        bool deletes;
    } keys[] = {
        {QKeySequence::MoveToNextWord, true, QTextCursor::MoveAnchor, false},
        {QKeySequence::MoveToPreviousWord, false, QTextCursor::MoveAnchor, false},
        {QKeySequence::SelectNextWord, true, QTextCursor::KeepAnchor, false},
        {QKeySequence::SelectPreviousWord, false, QTextCursor::KeepAnchor, false},
        {QKeySequence::DeleteEndOfWord, true, QTextCursor::KeepAnchor, true},
        {QKeySequence::DeleteStartOfWord, false, QTextCursor::KeepAnchor, true},
    };
    for (const auto& key : keys) {
        if (event->matches(key.key)) {
            next = key.next;
            mode = key.mode;
            deletes = key.deletes;
            return true;
        }
    }
    return false;
}

// The characters a text layout's word moves stop at besides blanks.
bool isWordSeparator(QChar c) {
    // The underscore is not in the list, so foo_bar is one word while foo-bar has a stop at the
    // hyphen.
    return QStringView(u".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\").contains(c);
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

void LongTextEdit::showAsScrollingBox(const QFont& font, int lines) {
    setReadOnly(true);
    // Set after setReadOnly(), which resets these flags to selection by mouse alone and would drop
    // selection by keyboard.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFont(font);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(0);
    // With a line spacing of 16, three lines give 3 * 16 + 4 = 52 pixels; longer text scrolls.
    setFixedHeight(QFontMetrics(font).lineSpacing() * lines + 4);
}

bool LongTextEdit::continuesLine(const QTextBlock& block) {
    return SoftBreaks::continuesLine(block);
}

QString LongTextEdit::text() const {
    // characterCount() includes the end of the last paragraph, which is no part of the text: an
    // empty document counts 1 and gives the range 0 to 0.
    if (!m_oneLine)
        return text(0, document()->characterCount() - 1);
    // A one-line view is read back after every key: its text is kept, and each change of the
    // document changes only its own part of it.
    if (!m_textKept) {
        // The breaks and the text must be of the same moment: takeChange() finds its place in the
        // kept text through the kept breaks.
        m_breaks = SoftBreaks::positions(document());
        m_text = textOf(0, document()->characterCount() - 1, m_breaks);
        m_textKept = true;
    }
    return m_text;
}

// Brings the kept text and breaks up to date from one contentsChange signal. The new list of
// breaks is made of three runs: those before the change as they were, those within the inserted
// part read from the document, and those after it moved by added - removed. With breaks at 100 and
// 200, a character typed at 150 leaves 100 alone and moves 200 to 201.
void LongTextEdit::takeChange(int position, int removed, int added) {
    if (!m_textKept)
        return;
    const int end = document()->characterCount() - 1;
    // The document may count its last paragraph end in a change.
    const qsizetype from = qMin(SoftBreaks::textPosition(m_breaks, position), m_text.size());
    // Both ends are found with the old breaks, since the kept text is still the old one. This has
    // to come before the new list takes their place.
    const qsizetype to = qMin(SoftBreaks::textPosition(m_breaks, position + removed), m_text.size());
    const int addedTo = qMin(position + added, end);
    QList<int> breaks;
    breaks.reserve(m_breaks.size() + 1);
    for (const int at : std::as_const(m_breaks)) {
        if (at >= position)
            break;
        breaks.append(at);
    }
    for (QTextBlock block = document()->findBlock(position).next();
         block.isValid() && block.position() <= addedTo; block = block.next()) {
        // A soft break is the paragraph end just before a continuing block, hence the - 1. One
        // that lies before the change was taken over by the loop above and must not be listed
        // twice.
        if (continuesLine(block) && block.position() - 1 >= position)
            breaks.append(block.position() - 1);
    }
    for (const int at : std::as_const(m_breaks)) {
        if (at >= position + removed)
            breaks.append(at + added - removed);
    }
    m_breaks = breaks;
    m_text.replace(from, to - from, textOf(position, addedTo, m_breaks));
    // A change told in an unusual way (or read already) is read again whole the next time.
    if (m_text.size() != end - m_breaks.size() || !std::is_sorted(m_breaks.cbegin(), m_breaks.cend())) {
        m_textKept = false;
    }
}

void LongTextEdit::setOneLine(bool oneLine) {
    if (oneLine == m_oneLine)
        return;
    m_oneLine = oneLine;
    // While the mode is off takeChange() is not connected, so a text kept from before would be out
    // of date.
    m_textKept = false;
    if (oneLine) {
        connect(document(), &QTextDocument::contentsChange, this, &LongTextEdit::takeChange);
        // Slots run in the order they are connected: the caret is moved off the middle of a line
        // end before its format and the scroll position are looked at.
        connect(this, &QPlainTextEdit::cursorPositionChanged, this, &LongTextEdit::keepLineEndsWhole);
        connect(this, &QPlainTextEdit::cursorPositionChanged, this, &LongTextEdit::clearStandIn);
        connect(this, &QPlainTextEdit::cursorPositionChanged, this, &LongTextEdit::fillLine);
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &LongTextEdit::fillLine);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &LongTextEdit::fillLine);
    } else {
        disconnect(document(), &QTextDocument::contentsChange, this, &LongTextEdit::takeChange);
        disconnect(this, &QPlainTextEdit::cursorPositionChanged, this, &LongTextEdit::keepLineEndsWhole);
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
    // A piece 900.2 wide with a caret of 1 ends at 902; in a viewport of 300 the furthest useful
    // scroll is 602, so a value of 750 is pulled back to 602. A piece narrower than the viewport
    // gives 0.
    const int end = int(std::ceil(layout->lineAt(0).naturalTextWidth())) + cursorWidth();
    const int furthest = qMax(0, end - viewport()->width());
    QScrollBar* bar = horizontalScrollBar();
    // Setting the bar calls this slot again; the second call finds the value within the limit and
    // changes nothing, which ends it.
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
    // Taken after the selection is gone and as a text position, because the insertion may add soft
    // breaks that shift document positions.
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
        // Read again after the insertion, which may have made new breaks.
        const QList<int> breaks = SoftBreaks::positions(document());
        QTextCursor marking(document());
        for (const qsizetype i : standIns) {
            const int at = SoftBreaks::documentPosition(breaks, start + i, true);
            marking.setPosition(at);
            marking.setPosition(at + 1, QTextCursor::KeepAnchor);
            QTextCharFormat standsFor;
            standsFor.setProperty(kStandsFor, int(text[i].unicode()));
            // Merging adds just the mark and leaves the rest of the character's format alone.
            marking.mergeCharFormat(standsFor);
        }
    }
    cursor.endEditBlock();
}

bool LongTextEdit::holds(const QString& text) const {
    const QString held = this->text();
    if (m_oneLine)
        return held == text;
    // Outside one-line mode setText() stores its text through withNewlines(), so a text given with
    // other line ends still counts as held.
    return held == text || held == LongLineBreaks::withNewlines(text);
}

QString LongTextEdit::text(int from, int to) const {
    return textOf(from, to, m_oneLine ? SoftBreaks::positions(document()) : QList<int>());
}

QString LongTextEdit::textOf(int from, int to, const QList<int>& breaks) const {
    QString out = SoftBreaks::plainText(document(), from, to);
    if (!m_oneLine || out.isEmpty())
        return out;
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
    // A CR remembered by appendText() belongs to the text being replaced.
    m_carriageReturnAt = -1;
    if (m_oneLine && std::any_of(given.cbegin(), given.cend(), shownAsBlank)) {
        {
            // Only the signals of the view are held back. Those of the document still reach
            // takeChange(), so a kept text stays in step.
            const QSignalBlocker quiet(this);
            setPlainText(QString());
        }
        QTextDocument* doc = document();
        const bool undo = doc->isUndoRedoEnabled();
        // Switching undo off also clears the history, so a newly set text cannot be undone into
        // the old one. The former setting is put back afterwards, on or off.
        doc->setUndoRedoEnabled(false);
        QTextCursor cursor(doc);
        insert(cursor, given);
        doc->setUndoRedoEnabled(undo);
        cursor.movePosition(QTextCursor::Start);
        setTextCursor(cursor);
        return;
    }
    const QString text = LongLineBreaks::withNewlines(given);
    // No line needs a soft break, so the base class can take the text as it is.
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
    // CR and LF are stored here as two marked characters, so one line end parted between two calls
    // comes together by itself.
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
    // Looks at `given`, not at the shortened text: a piece that was only the LF resets the mark,
    // so another LF after it makes its own line break.
    m_carriageReturnAt = given.endsWith(u'\r') ? document()->revision() : -1;
}

// With one soft break at 100, document position 150 is text position 149. The breaks are collected
// from the document on each call.
int LongTextEdit::textPosition(int documentPosition) const {
    return int(SoftBreaks::textPosition(SoftBreaks::positions(document()), documentPosition));
}

int LongTextEdit::documentPosition(int textPosition) const {
    return SoftBreaks::documentPosition(SoftBreaks::positions(document()), textPosition);
}

char16_t LongTextEdit::standsFor(int position) const {
    const QTextBlock block = document()->findBlock(position);
    // The paragraph end itself lies in no fragment and stands for nothing; 0 also means an
    // ordinary character.
    if (!block.isValid() || position >= block.position() + block.length() - 1)
        return 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (position < fragment.position() || position >= fragment.position() + fragment.length())
            continue;
        const QVariant stands = fragment.charFormat().property(kStandsFor);
        return stands.isValid() ? char16_t(stands.toInt()) : char16_t(0);
    }
    return 0;
}

// With CR at 5 and LF at 6, position 6 is inside and the ends are 5 and 7. With a soft break
// between them, CR at 5 and LF at 7, both 6 and 7 are inside and the ends are 5 and 8. The ends
// are written only when the result is true.
bool LongTextEdit::insideLineEnd(int position, int* beforeEnd, int* afterEnd) const {
    if (!m_oneLine)
        return false;
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return false;
    // The characters on either side, a soft break between them or not.
    int before = position - 1;
    if (position == block.position()) {
        if (!continuesLine(block))
            return false;
        before = position - 2;
    }
    int after = position;
    if (position == block.position() + block.length() - 1) {
        const QTextBlock next = block.next();
        if (!continuesLine(next))
            return false;
        after = next.position();
    }
    if (before < 0 || standsFor(before) != u'\r' || standsFor(after) != u'\n')
        return false;
    if (beforeEnd)
        *beforeEnd = before;
    if (afterEnd)
        *afterEnd = after + 1;
    return true;
}

void LongTextEdit::keepLineEndsWhole() {
    if (m_keepingLineEnds)
        return;
    QTextCursor cursor = textCursor();
    const int anchor = cursor.anchor();
    int position = cursor.position();
    int before = 0;
    int after = 0;
    if (insideLineEnd(position, &before, &after))
        position = position >= m_lastPosition ? after : before;
    int keptAnchor = anchor == cursor.position() ? position : anchor;
    // The anchor of a selection moves outwards, so that the selection takes in the whole line end
    // and not half of it.
    if (anchor != cursor.position() && insideLineEnd(anchor, &before, &after))
        keptAnchor = anchor < position ? before : after;
    if (position != cursor.position() || keptAnchor != anchor) {
        // setTextCursor() signals a caret change, which would call this method again from within
        // itself.
        const QScopedValueRollback keeping(m_keepingLineEnds, true);
        cursor.setPosition(keptAnchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    m_lastPosition = textCursor().position();
}

bool LongTextEdit::deleteLineEnd(QTextCursor& cursor, bool backspace) {
    if (!m_oneLine || cursor.hasSelection())
        return false;
    const int position = cursor.position();
    const QTextBlock block = cursor.block();
    // The place between the CR and the LF, if the caret is next to a line end.
    int between = 0;
    if (backspace) {
        // The character before the caret, skipping one soft break at the start of a piece. At the
        // start of the document this is negative and is turned down below.
        const int lineFeed =
            position == block.position() && continuesLine(block) ? position - 2 : position - 1;
        between = lineFeed;
    } else {
        const int carriageReturn =
            position == block.position() + block.length() - 1 && continuesLine(block.next())
                ? block.next().position()
                : position;
        between = carriageReturn + 1;
    }
    int before = 0;
    int after = 0;
    if (between < 0 || !insideLineEnd(between, &before, &after))
        return false;
    cursor.beginEditBlock();
    // The LF goes first, since its removal leaves the position of the CR valid. They are removed
    // one by one because a soft break may lie between them, which stays.
    cursor.setPosition(after - 1);
    cursor.setPosition(after, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.setPosition(before);
    cursor.setPosition(before + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

int LongTextEdit::wordMove(int position, bool forward) const {
    QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return position;
    QString text = block.text();
    int i = position - block.position();
    QChar c;
    if (forward) {
        // The end of a paragraph is a step of its own, as in the text control.
        if (i >= text.size() && block.next().isValid() && !continuesLine(block.next()))
            return position + 1;
        const auto at = [&] {
            // Moves on to the next piece at a soft break and gives false at a real paragraph end.
            // It changes `block`, `text` and `i` together, so the position returned is in the
            // piece reached. With pieces "hel" and "lo wor", a move from 0 ends at 7, the w.
            while (i >= text.size()) {
                const QTextBlock next = block.next();
                if (!continuesLine(next))
                    return false;
                block = next;
                text = block.text();
                i = 0;
            }
            c = text[i];
            return true;
        };
        if (at() && isWordSeparator(c)) {
            do
                ++i;
            while (at() && isWordSeparator(c));
        } else {
            while (at() && !c.isSpace() && !isWordSeparator(c))
                ++i;
        }
        while (at() && c.isSpace())
            ++i;
        return block.position() + i;
    }
    if (i == 0 && block.previous().isValid() && !continuesLine(block))
        return position - 1;
    const auto before = [&] {
        // The mirror of the forward step: it looks at the character before `i`, going back over
        // soft breaks but not over a real paragraph end.
        while (i == 0) {
            if (!continuesLine(block))
                return false;
            block = block.previous();
            text = block.text();
            i = int(text.size());
        }
        c = text[i - 1];
        return true;
    };
    while (before() && c.isSpace())
        --i;
    if (before() && isWordSeparator(c)) {
        do
            --i;
        while (before() && isWordSeparator(c));
    } else {
        while (before() && !c.isSpace() && !isWordSeparator(c))
            --i;
    }
    return block.position() + i;
}

bool LongTextEdit::wordAt(int position, int* start, int* end) const {
    // As a line edit picks the word at a double click: from the start of the word the character
    // after the click is in, to the end of that word without the blanks after it.
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return false;
    int next = position + 1;
    if (position == block.position() + block.length() - 1)
        next = continuesLine(block.next()) ? block.next().position() + 1 : position;
    *start = wordMove(next, false);
    int to = wordMove(*start, true);
    // wordMove() also passes the blanks after the word, so they are given back here. In "foo bar"
    // a click at 1 gives start 0 and end 4, which shrinks to 3. It stops at the click, so a click
    // on blanks does not run back past it.
    while (to > position) {
        const QTextBlock at = document()->findBlock(to);
        if (to == at.position()) {
            if (!continuesLine(at))
                break;
            --to;
            continue;
        }
        if (!document()->characterAt(to - 1).isSpace())
            break;
        --to;
    }
    *end = to;
    return *end > *start;
}

void LongTextEdit::keyPressEvent(QKeyEvent* event) {
    // The text control keeps its own copy of the caret while it handles a key or a click: the
    // caret is kept off a line end's middle once it is done.
    if (!m_oneLine) {
        handleKey(event);
        return;
    }
    // keepLineEndsWhole() compares with this to tell which way the key moved the caret.
    m_lastPosition = textCursor().position();
    {
        // The guard must end with this inner scope: keepLineEndsWhole() returns at once while it
        // is set, and the call after the scope has to do its work.
        const QScopedValueRollback keeping(m_keepingLineEnds, true);
        handleKey(event);
    }
    keepLineEndsWhole();
}

void LongTextEdit::mousePressEvent(QMouseEvent* event) {
    // A click between CR and LF goes to the side away from where the caret was: before the pair
    // when coming from further right, after it when coming from the left.
    m_lastPosition = textCursor().position();
    {
        const QScopedValueRollback keeping(m_keepingLineEnds, true);
        QPlainTextEdit::mousePressEvent(event);
    }
    keepLineEndsWhole();
}

void LongTextEdit::mouseMoveEvent(QMouseEvent* event) {
    m_lastPosition = textCursor().position();
    {
        const QScopedValueRollback keeping(m_keepingLineEnds, true);
        QPlainTextEdit::mouseMoveEvent(event);
    }
    keepLineEndsWhole();
}

void LongTextEdit::handleKey(QKeyEvent* event) {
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
        // Tried before the single step below, which would take only one half of a CR LF. With a
        // selection neither applies, and the base class removes the selection.
        if ((backspace || del) && deleteLineEnd(cursor, backspace))
            return;
        if ((backspace || del) && !cursor.hasSelection()) {
            int position = cursor.position();
            QTextBlock block = cursor.block();
            bool stepped = false;
            if (backspace) {
                // Goes back over empty pieces too, until a character of the same line is before
                // the caret. The soft break stays; the character behind it is what gets deleted.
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
        // After one step forward the caret is past a soft break if it is at the start of a
        // continuing piece; after one step back, if it is at the end of a piece that the next one
        // continues. Without the second step the key would seem to do nothing.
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
    bool next = false;
    bool deletes = false;
    if (isWordMove(event, next, mode, deletes)) {
        // Over the whole line, as a line edit moves: a soft break parts no word.
        if (deletes && isReadOnly())
            return;
        // In a right-to-left layout the key for the next word goes back in the text and the one
        // for the previous word goes forward.
        const bool forward = next == (layoutDirection() == Qt::LeftToRight);
        // A word deletion with a selection removes just that selection, without reaching for a
        // word.
        if (!deletes || !cursor.hasSelection())
            cursor.setPosition(wordMove(cursor.position(), forward), mode);
        if (deletes)
            cursor.removeSelectedText();
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LongTextEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    {
        const QScopedValueRollback keeping(m_keepingLineEnds, true);
        QPlainTextEdit::mouseDoubleClickEvent(event);
    }
    keepLineEndsWhole();
    if (event->button() != Qt::LeftButton)
        return;
    // The text control picks a word within its paragraph: one a soft break cuts is taken whole.
    const QTextCursor picked = textCursor();
    const QTextBlock first = document()->findBlock(picked.selectionStart());
    const QTextBlock last = document()->findBlock(picked.selectionEnd());
    // Only a selection that touches a soft break can be a word cut short; any other pick of the
    // base class stands.
    const bool atBreak =
        (picked.selectionStart() == first.position() && continuesLine(first)) ||
        (picked.selectionEnd() == last.position() + last.length() - 1 && continuesLine(last.next()));
    int start = 0;
    int end = 0;
    if (!atBreak || !wordAt(cursorForPosition(event->position().toPoint()).position(), &start, &end))
        return;
    QTextCursor word = picked;
    word.setPosition(start);
    word.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(word);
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
    // Joins the removal of the selection and the insertion, which opens edit blocks of its own,
    // into one undo step.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insert(cursor, source->text());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace cadrel::theme
