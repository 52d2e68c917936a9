/*
 * Shows UTF-8 text by finding the lines in view through a line index and drawing them straight
 * onto the viewport. Positions are byte offsets into m_text; for the screen, one becomes a line
 * start and a UTF-16 column, then an x, and positionAt takes a mouse point back the same way.
 * Painting, hit testing and cursor moves share isEven and widthAt, so that they agree on where a
 * character stands. The scroll ranges depend on the text, the font and the viewport's size, so
 * updateScrollBars has to follow a change of any of these.
 */
#include "app/outputs/LongTextView.h"

#include "app/outputs/LongTextAccessible.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <functional>

namespace cadrel::app {

LongTextView::LongTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    LongTextAccessible::install();
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Text"));
    viewport()->setCursor(Qt::IBeamCursor);
    // Must come before the first layout or painting, which divide by m_advance and read the width
    // table.
    measureFont();
    verticalScrollBar()->setSingleStep(lineHeight());
}

namespace {

// The UTF-8 bytes of the first `column` UTF-16 units of `line`.
qsizetype utf8Length(QStringView line, qsizetype column) {
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < column && i < line.size(); ++i) {
        const char16_t u = line.at(i).unicode();
        // Each half of a surrogate pair counts 2, which makes the 4 bytes of the whole character:
        // "a€" gives 1 + 3 = 4, and an emoji 2 + 2.
        bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : QChar::isSurrogate(u) ? 2 : 3;
    }
    return bytes;
}

// The UTF-16 units of a UTF-8 text.
qsizetype utf16Length(QByteArrayView utf8) {
    qsizetype units = 0;
    for (const char byte : utf8) {
        const auto b = uchar(byte);
        // Continuation bytes add nothing, so each character counts once, at its lead byte. A lead
        // byte from 0xf0 starts a four-byte character, which is a surrogate pair in UTF-16 and
        // counts 2.
        if ((b & 0xc0) != 0x80)
            units += b >= 0xf0 ? 2 : 1;
    }
    return units;
}

bool isContinuation(char byte) {
    return (uchar(byte) & 0xc0) == 0x80;
}

} // namespace

void LongTextView::setText(const QString& text, qsizetype length) {
    // Here `length` counts UTF-16 units, so the cut is made before the conversion; afterwards
    // lengths are in bytes.
    setUtf8Text(QStringView(text).left(length < 0 ? text.size() : std::min(length, text.size())).toUtf8());
}

void LongTextView::setUtf8Text(const QByteArray& utf8, qsizetype length, const core::LineIndex* lines) {
    const qsizetype shown = length < 0 ? utf8.size() : std::min(length, utf8.size());
    // The same buffer with the same length shown: nothing to do, and the cursor and selection
    // stay.
    if (utf8.isSharedWith(m_text) && shown == m_length)
        return;
    // The text grew when what was shown before is a prefix of what is shown now. The old positions
    // then still point at the same characters, so the cursor, selection and widest line are kept
    // further down.
    const bool grew = shown >= m_length && m_length > 0 &&
                      QByteArrayView(utf8).first(m_length) == QByteArrayView(m_text).first(m_length);
    // A ready index may cover more than is shown, but one that covers less is not used.
    if (lines && lines->indexedLength() >= shown) {
        m_lines = *lines;
    } else if (grew) {
        // A text that only grew keeps the lines it had.
        m_lines.extend(QByteArrayView(utf8).first(shown));
    } else {
        m_lines = core::LineIndex::of(QByteArrayView(utf8).first(shown));
    }
    if (!grew) {
        m_anchor = m_cursor = 0;
        m_goalX = -1;
        m_widest = 0;
    }
    m_text = utf8;
    m_length = shown;
    m_lineCount = shown < m_lines.indexedLength() ? m_lines.lineOf(m_text, shown) + 1 : m_lines.lineCount();
    updateScrollBars();
    viewport()->update();
}

qsizetype LongTextView::lineStart(qsizetype index) const {
    // The upper bound is the last shown line, since the index may know of lines beyond it.
    // m_lineCount is at least 1, even for an empty text, which keeps the clamp valid.
    return m_lines.lineStart(m_text, std::clamp<qsizetype>(index, 0, m_lineCount - 1));
}

qsizetype LongTextView::lineOf(qsizetype position) const {
    return std::min(m_lines.lineOf(m_text, position), m_lineCount - 1);
}

// `start` must be the start of a line. The line break is left out, so the next line starts at
// start + size + 1; the last line ends at m_length.
QByteArrayView LongTextView::lineBytes(qsizetype start) const {
    const QByteArrayView shown = QByteArrayView(m_text).first(m_length);
    const qsizetype end = shown.indexOf('\n', start);
    return shown.sliced(start, (end < 0 ? m_length : end) - start);
}

qsizetype LongTextView::columnOf(qsizetype start, qsizetype position) const {
    // `position` must not lie before `start`, or the slice would have a negative length.
    return utf16Length(QByteArrayView(m_text).sliced(start, position - start));
}

int LongTextView::lineHeight() const {
    return fontMetrics().lineSpacing();
}

void LongTextView::measureFont() {
    const QFontMetrics metrics = fontMetrics();
    // At least 1, because columnAt, paintLine and others divide by it.
    m_advance = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    m_fixedPitch = true;
    for (int c = 0; c < 128; ++c) {
        m_asciiWidths[c] = c < 32 ? 0 : metrics.horizontalAdvance(QLatin1Char(char(c)));
        // One printable character with another width is enough to turn off the shortcut in isEven
        // for the whole font.
        m_fixedPitch = m_fixedPitch && (c < 32 || m_asciiWidths[c] == m_advance);
    }
}

bool LongTextView::isEven(QStringView line) const {
    // Such a line needs no measuring: a column's x is the column times m_advance. Tabs are ruled
    // out as their width depends on where they start.
    return m_fixedPitch && !line.contains(QLatin1Char('\t')) && QtPrivate::isAscii(line);
}

int LongTextView::widthAt(QStringView line, qsizetype at, int x, qsizetype* units) const {
    const QChar c = line.at(at);
    *units = 1;
    if (c == QLatin1Char('\t')) {
        const int stop = kTabWidth * m_asciiWidths[' '];
        // `x` is counted from the start of the line, without the margin. With stops every 32
        // pixels, a tab at 40 takes 32 - 8 = 24, and one exactly at 32 takes the full 32.
        return stop <= 0 ? 0 : stop - x % stop;
    }
    if (c.unicode() < 128)
        return m_asciiWidths[c.unicode()];
    // Both halves are measured together and reported as 2 units, so callers that advance by
    // `units` do not stop inside the pair. A half on its own is measured like any other character.
    if (c.isHighSurrogate() && at + 1 < line.size() && line.at(at + 1).isLowSurrogate()) {
        *units = 2;
        return fontMetrics().horizontalAdvance(line.mid(at, 2).toString());
    }
    return fontMetrics().horizontalAdvance(c);
}

int LongTextView::xOf(QStringView line, qsizetype column) const {
    column = std::min(column, line.size());
    // Only the part before the column has to be even, so a tab further on does not cost the
    // shortcut.
    if (isEven(line.left(column)))
        return int(std::min<qint64>(qint64(column) * m_advance, INT_MAX));
    int x = 0;
    qsizetype units = 1;
    // Widths are added from the start of the line, since a tab's width needs the x reached so far.
    for (qsizetype at = 0; at < column; at += units)
        x += widthAt(line, at, x, &units);
    return x;
}

qsizetype LongTextView::columnAt(QStringView line, int x) const {
    if (x <= 0)
        return 0;
    // Adding half an advance picks the nearer edge of a character: with an advance of 8, x = 11
    // gives column 1 and x = 12 gives column 2. Past the end it is the line's length.
    if (isEven(line))
        return std::min<qsizetype>((x + m_advance / 2) / m_advance, line.size());
    int left = 0;
    qsizetype units = 1;
    for (qsizetype at = 0; at < line.size(); at += units) {
        const int width = widthAt(line, at, left, &units);
        // The left half of a character gives the column before it; the right half falls through to
        // the next one.
        if (x < left + (width + 1) / 2)
            return at;
        left += width;
    }
    return line.size();
}

int LongTextView::contentHeight() const {
    // Multiplied in 64 bits and capped at the largest height Qt allows a widget, so a very long
    // text does not overflow.
    return int(std::min<qint64>(qint64(m_lineCount) * lineHeight() + 2 * kMargin, QWIDGETSIZE_MAX));
}

qsizetype LongTextView::firstVisibleLine() const {
    return std::clamp<qsizetype>((verticalScrollBar()->value() - kMargin) / lineHeight(), 0, m_lineCount - 1);
}

void LongTextView::updateScrollBars() {
    const qint64 height = qint64(m_lineCount) * lineHeight() + 2 * kMargin;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(lineHeight());
    verticalScrollBar()->setRange(0, int(std::clamp<qint64>(height - viewport()->height(), 0, INT_MAX)));
    // Length times advance is only an estimate, too small for lines with tabs or wide characters.
    // m_widest corrects it once such a line has been measured.
    const qint64 width = std::max<qint64>(qint64(m_lines.longestLine()) * m_advance, m_widest) + 2 * kMargin;
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(m_advance * 4);
    horizontalScrollBar()->setRange(0, int(std::clamp<qint64>(width - viewport()->width(), 0, INT_MAX)));
}

void LongTextView::paintLine(QPainter& painter, QStringView line, int y, int left) {
    const int baseline = y + fontMetrics().ascent();
    const int right = left + viewport()->width();
    if (isEven(line)) {
        // Only the columns in view are drawn: a line of a megabyte costs what fits on the screen.
        const qsizetype first = std::max(0, (left - kMargin) / m_advance - 1);
        // One column to spare before the view and a few after it cover characters cut by its
        // edges. With an advance of 8, left at 812 and a viewport of 640, drawing starts at column
        // 99, 8 pixels left of the view, and takes 83 columns.
        const qsizetype columns = viewport()->width() / m_advance + 3;
        painter.drawText(QPoint(kMargin + int(first * m_advance) - left, baseline),
                         line.mid(std::min(first, line.size()), columns).toString());
        return;
    }
    // Each character where its measured width puts it, so that painting and selecting agree. What
    // lies past the view is not measured: a line wider than its length says widens the scrolling
    // range as it comes into view.
    int x = kMargin;
    qsizetype units = 1;
    for (qsizetype at = 0; at < line.size() && x <= right; at += units) {
        const int width = widthAt(line, at, x - kMargin, &units);
        if (x + width >= left && line.at(at) != QLatin1Char('\t'))
            painter.drawText(QPoint(x - left, baseline), line.mid(at, units).toString());
        x += width;
    }
    // x is the width measured so far, as the loop stops at the right edge. The range therefore
    // grows in steps while one scrolls along the line.
    if (x - kMargin > m_widest && x - kMargin > m_lines.longestLine() * m_advance) {
        m_widest = x - kMargin;
        updateScrollBars();
    }
}

void LongTextView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QPalette& p = palette();
    painter.fillRect(event->rect(), p.color(QPalette::Base));
    painter.setFont(font());
    const int height = lineHeight();
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();
    const qsizetype selStart = std::min(m_anchor, m_cursor);
    const qsizetype selEnd = std::max(m_anchor, m_cursor);
    const qsizetype first = std::max<qsizetype>(0, (top - kMargin) / height);
    // Only the first line is looked up in the index; the following starts come from adding up line
    // sizes, so this must stay in step with `i`.
    qsizetype start = first < m_lineCount ? lineStart(first) : m_length;
    for (qsizetype i = first; i < m_lineCount; ++i) {
        const int y = kMargin + int(i * height) - top;
        if (y > event->rect().bottom())
            break;
        const QByteArrayView bytes = lineBytes(start);
        const QString line = QString::fromUtf8(bytes);
        // The line break belongs to its line: a selection starting right at it still marks this
        // line, while one ending at the start of a line does not mark that line.
        if (selEnd > selStart && selStart <= start + bytes.size() && selEnd > start) {
            const int from = xOf(line, columnOf(start, std::max(selStart, start)));
            // A selection going on past the line shows its line break as a space.
            const int to = selEnd > start + bytes.size() ? xOf(line, line.size()) + m_asciiWidths[' ']
                                                         : xOf(line, columnOf(start, selEnd));
            painter.fillRect(QRect(kMargin + from - left, y, to - from, height),
                             p.color(QPalette::Highlight));
        }
        painter.setPen(p.color(QPalette::Text));
        paintLine(painter, line, y, left);
        // Both ends count, yet only one line matches: a line starting at 10 with 5 bytes owns
        // cursor positions 10 to 15, and the next starts at 16.
        if (hasFocus() && m_cursor >= start && m_cursor <= start + bytes.size()) {
            const int x = kMargin + xOf(line, columnOf(start, m_cursor)) - left;
            painter.fillRect(QRect(x, y, 1, height), p.color(QPalette::Text));
        }
        start += bytes.size() + 1;
    }
}

void LongTextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void LongTextView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measureFont();
        // The widest line was measured in pixels of the old font, so it is forgotten and found
        // again by painting.
        m_widest = 0;
        updateScrollBars();
    }
}

qsizetype LongTextView::positionAt(const QPoint& point) const {
    // A point above or below the text falls on the first or last line, so a drag that leaves the
    // view still gives a valid position.
    const qsizetype index = std::clamp<qsizetype>(
        (point.y() + verticalScrollBar()->value() - kMargin) / lineHeight(), 0, m_lineCount - 1);
    const qsizetype start = lineStart(index);
    const QString line = QString::fromUtf8(lineBytes(start));
    // columnAt gives UTF-16 units, which are turned back into bytes before being added to the
    // line's start.
    return start + utf8Length(line, columnAt(line, point.x() + horizontalScrollBar()->value() - kMargin));
}

void LongTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    // Without Shift the anchor moves along and the selection goes; with it the anchor stays and
    // the selection reaches to the click.
    moveCursor(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    m_goalX = -1;
}

void LongTextView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    moveCursor(positionAt(event->position().toPoint()), true);
}

void LongTextView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The cursor is painted only with the focus, so gaining or losing it needs a repaint.
    viewport()->update();
}

void LongTextView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

QString LongTextView::textBetween(qsizetype from, qsizetype to) const {
    from = std::clamp<qsizetype>(from, 0, m_length);
    // `to` is clamped against the already clamped `from`, so a reversed range gives an empty text.
    to = std::clamp<qsizetype>(to, from, m_length);
    return QString::fromUtf8(QByteArrayView(m_text).sliced(from, to - from));
}

QString LongTextView::selectedText() const {
    return textBetween(selectionStart(), selectionEnd());
}

void LongTextView::select(qsizetype anchor, qsizetype cursor) {
    m_anchor = std::clamp<qsizetype>(anchor, 0, m_length);
    // Passing true keeps the anchor just set; with false the cursor would take it along.
    moveCursor(cursor, true);
    m_goalX = -1;
    ensureCursorVisible();
}

// Does not scroll: the view stays where the reader left it although the cursor goes to the end.
void LongTextView::selectAll() {
    m_anchor = 0;
    m_cursor = m_length;
    viewport()->update();
}

void LongTextView::copy() const {
    // With nothing selected the clipboard keeps what it had.
    if (m_anchor != m_cursor)
        QApplication::clipboard()->setText(selectedText());
}

// Changes the position but does not scroll; callers that need the cursor in sight call
// ensureCursorVisible afterwards.
void LongTextView::moveCursor(qsizetype position, bool select) {
    m_cursor = std::clamp<qsizetype>(position, 0, m_length);
    if (!select)
        m_anchor = m_cursor;
    viewport()->update();
}

// The position `lines` lines down (up when negative) from the cursor, as near as can be to the
// column Up and Down aim at.
qsizetype LongTextView::verticalMove(qsizetype lines) const {
    const qsizetype line = lineOf(m_cursor);
    const qsizetype target = std::clamp<qsizetype>(line + lines, 0, m_lineCount - 1);
    // Already on the first or last line: Up goes to the very start of the text and Down to its
    // very end. A page move that overshoots from another line stops on the edge line at the aimed
    // column instead.
    if (target == line)
        return lines < 0 ? 0 : m_length;
    const qsizetype start = lineStart(target);
    const QString text = QString::fromUtf8(lineBytes(start));
    // Needs m_goalX to be set, which keyPressEvent does before it calls any of the moves.
    return start + utf8Length(text, columnAt(text, m_goalX));
}

void LongTextView::ensureCursorVisible() {
    const qsizetype line = lineOf(m_cursor);
    const int height = lineHeight();
    const qint64 top = kMargin + qint64(line) * height;
    QScrollBar* vertical = verticalScrollBar();
    // Scrolls by the least that brings the whole line into view, with a margin; a line already in
    // view leaves the bar alone.
    if (top < vertical->value())
        vertical->setValue(int(std::max<qint64>(0, top - kMargin)));
    else if (top + height > vertical->value() + viewport()->height())
        vertical->setValue(int(std::min<qint64>(top + height + kMargin - viewport()->height(), INT_MAX)));
    const qsizetype start = lineStart(line);
    const int x = kMargin + xOf(QString::fromUtf8(lineBytes(start)), columnOf(start, m_cursor));
    if (x - kMargin > std::max<qint64>(m_widest, qint64(m_lines.longestLine()) * m_advance)) {
        // A line wider than its length says (tabs): the range reaches the cursor first.
        m_widest = x - kMargin;
        // A scroll bar clamps its value to its range, so the range has to grow before the value is
        // set below.
        updateScrollBars();
    }
    QScrollBar* horizontal = horizontalScrollBar();
    if (x - kMargin < horizontal->value())
        horizontal->setValue(std::max(0, x - kMargin));
    else if (x + kMargin > horizontal->value() + viewport()->width())
        horizontal->setValue(x + kMargin - viewport()->width());
}

void LongTextView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    const qsizetype line = lineOf(m_cursor);
    const qsizetype start = lineStart(line);
    // Taken from the cursor at the first vertical move and kept through the following ones, so
    // passing a short line does not lose the column.
    if (m_goalX < 0)
        m_goalX = xOf(QString::fromUtf8(lineBytes(start)), columnOf(start, m_cursor));
    // One line less than fits, so that a line of the old page stays in sight: 400 pixels with
    // lines of 16 give 25 - 1 = 24. At least 1, even in a very low view.
    const qsizetype pageLines = std::max(1, viewport()->height() / lineHeight() - 1);
    const auto step = [&](int direction) {
        // Over a whole character, however many bytes it takes.
        qsizetype next = m_cursor + direction;
        // From just before a two-byte character at 5, next is 6, a continuation byte, and so
        // becomes 7. At the ends of the text next may be -1 or m_length + 1, which moveCursor
        // clamps.
        while (next > 0 && next < m_length && isContinuation(m_text.at(next)))
            next += direction;
        return next;
    };
    const struct {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        // The target is a function, so only the move that matches the key is worked out.
        std::function<qsizetype()> target;
        bool keepsGoal;
    } moves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, [&] { return step(1); }, false},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, [&] { return step(-1); }, false},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, [&] { return verticalMove(1); }, true},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, [&] { return verticalMove(-1); },
         true},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, [&] { return verticalMove(pageLines); },
         true},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage,
         [&] { return verticalMove(-pageLines); }, true},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, [&] { return start; }, false},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine,
         [&] { return start + lineBytes(start).size(); }, false},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument,
         [] { return qsizetype(0); }, false},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, [&] { return m_length; },
         false},
    };
    for (const auto& move : moves) {
        const bool select = event->matches(move.select);
        if (!select && !event->matches(move.move))
            continue;
        moveCursor(move.target(), select);
        // A sideways move or a jump sets a new column, so the next Up or Down has to measure it
        // again.
        if (!move.keepsGoal)
            m_goalX = -1;
        ensureCursorVisible();
        return;
    }
    // Keys that match no move get the scroll area's own handling.
    QAbstractScrollArea::keyPressEvent(event);
}

void LongTextView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QStringLiteral("Copy"), this, &LongTextView::copy);
    copyAction->setEnabled(m_anchor != m_cursor);
    menu.addAction(QStringLiteral("Select All"), this, &LongTextView::selectAll);
    menu.exec(event->globalPos());
}

} // namespace cadrel::app
