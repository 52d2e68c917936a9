/*
 * Shows a read-only plain text that may run to many megabytes, by cutting it into blocks and
 * laying out only those that painting, the caret or the mouse touch. setText cuts the blocks,
 * relayout guesses their heights, and layoutOf replaces a guess with the real height and caches
 * the layout. The selection is the span between m_anchor and m_cursor, both positions in the whole
 * text, which keyboard, mouse and painting share. A change of width, margin or font has to go
 * through relayout, since cached layouts keep the old wrapping.
 */
#include "share-extension/SharedTextView.h"

#include "theme/LongLineBreaks.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace cadrel::app {

namespace {

// Laid-out blocks kept between paints: a few screenfuls of a box this size.
constexpr qsizetype keptLayouts = 256;

} // namespace

SharedTextView::SharedTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Rows wrap at the width of the box, so there is nothing to scroll sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
}

SharedTextView::~SharedTextView() = default;

// The order matters: heights are worked out per block, so the blocks are cut first. Scrolling to
// the top comes last because relayout tries to hold the block at the old scroll position in place.
void SharedTextView::setText(const QString& text) {
    m_text = text;
    m_anchor = m_cursor = 0;
    cutIntoBlocks();
    relayout();
    verticalScrollBar()->setValue(0);
}

void SharedTextView::setMargin(int margin) {
    m_margin = margin;
    relayout();
}

// The caret may stand before the anchor: anchor 9 and cursor 4 give the five characters from 4.
QString SharedTextView::selectedText() const {
    const qsizetype from = std::min(m_anchor, m_cursor);
    return m_text.mid(from, std::max(m_anchor, m_cursor) - from);
}

// Moves the caret to the end without moveCaret, so the view does not scroll there.
void SharedTextView::selectAll() {
    m_anchor = 0;
    m_cursor = m_text.size();
    viewport()->update();
}

// With nothing selected the clipboard keeps what it has.
void SharedTextView::copy() const {
    if (m_anchor != m_cursor)
        QApplication::clipboard()->setText(selectedText());
}

// One pass over the text: a block ends after the last line end within `blockLength` characters,
// else where a long line is cut for display.
void SharedTextView::cutIntoBlocks() {
    // Blocks follow one another without gap or overlap, in ascending order of start; blockEnd and
    // blockOf rely on that. An empty text has no blocks, which is why the caret and mouse
    // functions test for it first.
    m_blocks.clear();
    const QStringView all(m_text);
    const qsizetype size = all.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = size;
        if (size - start > blockLength) {
            // If blockLength were 10, a line end at offset 6 as the last one in reach would end
            // the block at 7, and the next block would start on a fresh line.
            const qsizetype lineEnd = all.mid(start, blockLength).lastIndexOf(u'\n');
            if (lineEnd >= 0) {
                // The line is exactly blockLength long. Its line end joins this block instead of
                // starting the next one as an empty row.
                end = start + lineEnd + 1;
            } else if (all[start + blockLength] == u'\n') {
                end = start + blockLength + 1;
            } else {
                // The view reaches up to two block lengths so that the cut is chosen with the
                // following text in sight. Cuts count from the start of the view; with none within
                // blockLength, the block is cut at that length.
                const QList<qsizetype> cuts = theme::LongLineBreaks::cuts(
                    all.mid(start, std::min(size - start, 2 * blockLength)), blockLength);
                end = start + (cuts.isEmpty() || cuts.first() > blockLength ? blockLength : cuts.first());
            }
        }
        // Counts only line ends inside the block, not the one that closes it: "a\nb\n" has an
        // inner length of 3 and one line end, so two rows.
        const qsizetype inner = end - start - (all[end - 1] == u'\n' ? 1 : 0);
        m_blocks.push_back({start, int(all.mid(start, inner).count(u'\n')), 0, false});
        start = end;
    }
}

qsizetype SharedTextView::blockEnd(qsizetype index) const {
    return index + 1 < blockCount() ? m_blocks[size_t(index + 1)].start : m_text.size();
}

int SharedTextView::textWidth() const {
    // Never below 1, so a very narrow box still gives a usable line width and row estimate.
    return std::max(1, viewport()->width() - 2 * m_margin);
}

// Until a block is laid out its height is guessed from its length in the box's monospaced font.
void SharedTextView::estimateHeights() {
    const QFontMetrics metrics(font());
    const qsizetype perRow =
        std::max<qsizetype>(1, textWidth() / std::max(1, metrics.horizontalAdvance(u'x')));
    const int rowHeight = metrics.height();
    m_contentHeight = 0;
    for (qsizetype i = 0; i < blockCount(); ++i) {
        Block& block = m_blocks[size_t(i)];
        const qsizetype length = blockEnd(i) - block.start - block.lineEnds;
        // Rounds up and grants at least one row beyond the line ends. At 60 characters a row, 130
        // characters without a line end make (130 + 59) / 60 = 3 rows; with three line ends inside
        // the block, the same 130 characters make 6.
        const qsizetype rows = block.lineEnds + std::max<qsizetype>(1, (length + perRow - 1) / perRow);
        block.height = int(std::min<qsizetype>(rows * rowHeight, std::numeric_limits<int>::max() / 4));
        block.measured = false;
        // m_contentHeight is the sum of all block heights; whatever changes a height must change
        // this too.
        m_contentHeight += block.height;
    }
}

// The width or the font changed: every block's rows change; the block at the top stays at the top.
void SharedTextView::relayout() {
    qint64 top = 0;
    // Must be found while the old heights still stand, as the scroll value was set against them.
    const qsizetype first = blockCount() > 0 ? blockAt(verticalScrollBar()->value() - m_margin, &top) : 0;
    m_layouts.clear();
    estimateHeights();
    updateScrollRange();
    if (first > 0) {
        qint64 newTop = 0;
        for (qsizetype i = 0; i < first; ++i)
            newTop += m_blocks[size_t(i)].height;
        // Blocks are painted at margin + top - scroll, so this value puts the block at the upper
        // edge of the viewport. How far it had been scrolled into is not restored.
        verticalScrollBar()->setValue(
            int(std::min<qint64>(newTop + m_margin, std::numeric_limits<int>::max())));
    }
    viewport()->update();
}

// With 500 pixels of content, a margin of 8 and a viewport of 160, the maximum is 516 - 160 = 356.
// Sums are 64-bit and capped, because the scroll bar holds an int.
void SharedTextView::updateScrollRange() {
    const qint64 total = m_contentHeight + 2 * m_margin;
    const qint64 maximum = std::max<qint64>(0, total - viewport()->height());
    verticalScrollBar()->setRange(0, int(std::min<qint64>(maximum, std::numeric_limits<int>::max())));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(QFontMetrics(font()).height());
}

// Walks the heights from the top: with 40, 60 and 30, y = 70 gives block 1 and a top of 40. A
// negative y gives the first block, and one past the end gives the last. y does not include the
// margin.
qsizetype SharedTextView::blockAt(qint64 y, qint64* top) const {
    qint64 blockTop = 0;
    for (qsizetype i = 0; i < blockCount(); ++i) {
        const int height = m_blocks[size_t(i)].height;
        if (y < blockTop + height || i + 1 == blockCount()) {
            *top = blockTop;
            return i;
        }
        blockTop += height;
    }
    *top = 0;
    return 0;
}

// The cache owns the layout, so the pointer is good only until m_layouts is cleared. The call may
// change the block's height, so read that height afterwards.
QTextLayout* SharedTextView::layoutOf(qsizetype index) {
    if (auto found = m_layouts.constFind(index); found != m_layouts.constEnd())
        return found->get();
    Block& block = m_blocks[size_t(index)];
    // The closing line end is left out, since the next block starts a new row anyway and keeping
    // it would add an empty one.
    QString shown = m_text.mid(block.start, blockEnd(index) - block.start);
    if (shown.endsWith(u'\n'))
        shown.chop(1);
    // Within a block a line end is a line separator to the layout; one character for one keeps
    // positions in the block those of the text.
    shown.replace(u'\n', QChar::LineSeparator);
    auto layout = std::make_shared<QTextLayout>(shown, font());
    QTextOption option;
    // With no sideways scrolling, a word wider than the box has to break inside itself.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(textWidth());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    // Rounded up to whole pixels, so the next block never overlaps the last row.
    const int height = int(std::ceil(y));
    // The flag lets many blocks measured in one turn share a single queued update. The exchange
    // runs only when the height differs, so an exact estimate queues nothing.
    if (height != block.height && !std::exchange(m_rangePending, true)) {
        // The block replaced its estimate: the range follows on the next turn, not mid-paint.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_rangePending = false;
                // Scrolled to the end, the box stays at the end as the last blocks take their heights.
                QScrollBar* bar = verticalScrollBar();
                // Read before the range changes, or the old maximum would be lost. The test for
                // more than 0 leaves out a box that had nothing to scroll, where 0 is also the
                // maximum; it would otherwise jump to the end.
                const bool atEnd = bar->value() > 0 && bar->value() == bar->maximum();
                updateScrollRange();
                if (atEnd)
                    bar->setValue(bar->maximum());
            },
            Qt::QueuedConnection);
    }
    // Adds only the difference, so it must come before block.height is overwritten: an estimate of
    // 60 that turns out as 75 adds 15.
    m_contentHeight += height - block.height;
    block.height = height;
    block.measured = true;
    m_layouts.insert(index, layout);
    return layout.get();
}

void SharedTextView::paintEvent(QPaintEvent*) {
    // The cache is emptied only before the loop takes any layout from it. Blocks in view are then
    // laid out again as they are painted.
    if (m_layouts.size() > keptLayouts)
        m_layouts.clear();
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const qint64 scroll = verticalScrollBar()->value();
    const qsizetype selectionStart = std::min(m_anchor, m_cursor);
    const qsizetype selectionEnd = std::max(m_anchor, m_cursor);
    const qsizetype caretBlock = blockOf(m_cursor);
    qint64 top = 0;
    for (qsizetype i = blockCount() > 0 ? blockAt(scroll - m_margin, &top) : 0; i < blockCount(); ++i) {
        // With margin 8, block top 300 and scroll 280, the block is drawn at y = 28. It is
        // negative for a block that begins above the viewport.
        const qint64 y = m_margin + top - scroll;
        if (y >= viewport()->height())
            break;
        QTextLayout* layout = layoutOf(i);
        QList<QTextLayout::FormatRange> selection;
        const qsizetype start = m_blocks[size_t(i)].start;
        // Cuts the selection down to this block and makes it relative: a selection of 50 to 120
        // over a block of 100 to 180 gives start 0 and length 20.
        const qsizetype from = std::max(selectionStart, start);
        const qsizetype to = std::min(selectionEnd, blockEnd(i));
        if (from < to) {
            QTextLayout::FormatRange range;
            range.start = int(from - start);
            range.length = int(to - from);
            range.format.setBackground(palette().brush(QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::HighlightedText));
            selection.append(range);
        }
        layout->draw(&painter, QPointF(m_margin, qreal(y)), selection);
        if (hasFocus() && caretBlock == i)
            layout->drawCursor(&painter, QPointF(m_margin, qreal(y)), int(m_cursor - start));
        // Uses the height after layoutOf, which may just have replaced the estimate.
        top += m_blocks[size_t(i)].height;
    }
}

void SharedTextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A scroll bar that appears or goes also changes the viewport's width, so rows are wrapped
    // anew here.
    relayout();
}

// The offsets are not needed, since paintEvent reads the scroll bar's value itself.
void SharedTextView::scrollContentsBy(int, int) {
    viewport()->update();
}

void SharedTextView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The caret is drawn only with the focus, so gaining or losing it needs a repaint.
    viewport()->update();
}

void SharedTextView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void SharedTextView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        relayout();
    else if (event->type() == QEvent::PaletteChange)
        viewport()->update();
}

void SharedTextView::keyPressEvent(QKeyEvent* event) {
    bool selecting = false;
    if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::Copy) {
        copy();
    } else if (const qsizetype moved = movedCaret(event, &selecting); moved >= 0) {
        moveCaret(moved, selecting);
    } else {
        // Return and Escape go on to the sheet (Save, Cancel).
        QAbstractScrollArea::keyPressEvent(event);
    }
}

// Returns the new caret position, or -1 when the key moves nothing; 0 is a real position. Only a
// match writes `selecting`. Targets are functions so that just the matching one runs, as finding a
// target may lay out blocks.
qsizetype SharedTextView::movedCaret(const QKeyEvent* event, bool* selecting) {
    using Key = QKeySequence::StandardKey;
    struct Move {
        Key move;
        Key select;
        std::function<qsizetype()> to;
    };
    const auto rowEdge = [this](bool end) {
        if (m_blocks.empty())
            return qsizetype(0);
        const qsizetype index = blockOf(m_cursor);
        const qsizetype start = m_blocks[size_t(index)].start;
        const QTextLine line = layoutOf(index)->lineForTextPosition(int(m_cursor - start));
        if (!line.isValid())
            return m_cursor;
        return start + line.textStart() + (end ? line.textLength() : 0);
    };
    // One row less than fits, so a row stays in sight from page to page: a viewport of 160 with
    // rows of 15 moves by 9.
    const int pageRows = std::max(1, viewport()->height() / std::max(1, QFontMetrics(font()).height()) - 1);
    const Move moves[] = {
        {Key::MoveToNextChar, Key::SelectNextChar, [&] { return besideCaret(true, false); }},
        {Key::MoveToPreviousChar, Key::SelectPreviousChar, [&] { return besideCaret(false, false); }},
        {Key::MoveToNextWord, Key::SelectNextWord, [&] { return besideCaret(true, true); }},
        {Key::MoveToPreviousWord, Key::SelectPreviousWord, [&] { return besideCaret(false, true); }},
        {Key::MoveToNextLine, Key::SelectNextLine, [&] { return caretOnRow(1); }},
        {Key::MoveToPreviousLine, Key::SelectPreviousLine, [&] { return caretOnRow(-1); }},
        {Key::MoveToNextPage, Key::SelectNextPage, [&] { return caretOnRow(pageRows); }},
        {Key::MoveToPreviousPage, Key::SelectPreviousPage, [&] { return caretOnRow(-pageRows); }},
        {Key::MoveToStartOfLine, Key::SelectStartOfLine, [&] { return rowEdge(false); }},
        {Key::MoveToEndOfLine, Key::SelectEndOfLine, [&] { return rowEdge(true); }},
        {Key::MoveToStartOfDocument, Key::SelectStartOfDocument, [] { return qsizetype(0); }},
        {Key::MoveToEndOfDocument, Key::SelectEndOfDocument, [this] { return m_text.size(); }},
    };
    for (const Move& move : moves) {
        if (event->matches(move.move) || event->matches(move.select)) {
            *selecting = event->matches(move.select);
            return move.to();
        }
    }
    return -1;
}

// The caret position one character (or word) on, stepping over a cut as over nothing and never
// into the middle of a character.
qsizetype SharedTextView::besideCaret(bool forward, bool wholeWords) {
    if (m_blocks.empty())
        return 0;
    const auto mode = wholeWords ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    qsizetype index = blockOf(m_cursor);
    qsizetype start = m_blocks[size_t(index)].start;
    if (forward) {
        // The layout's text leaves out the closing line end, so a caret at its end may still have
        // that to cross. Elsewhere the layout picks the next position, which keeps the caret out
        // of the middle of a character.
        QTextLayout* layout = layoutOf(index);
        if (m_cursor - start < layout->text().size())
            return start + layout->nextCursorPosition(int(m_cursor - start), mode);
        // At the end of the block's text: across its line end, if it has one.
        return std::min(m_text.size(), blockEnd(index) + (m_cursor < blockEnd(index) ? 0 : 1));
    }
    // At a block's start the layout has nothing before the caret. After a line end the caret steps
    // back over just that; after a cut it moves into the previous block, whose layout is asked
    // from its end.
    if (m_cursor == start) {
        if (index == 0)
            return 0;
        if (m_text[m_cursor - 1] == u'\n')
            return m_cursor - 1;
        start = m_blocks[size_t(--index)].start;
    }
    return start + layoutOf(index)->previousCursorPosition(int(m_cursor - start), mode);
}

// The caret `rows` rows down (up when negative), as near as can be to where it stands across.
qsizetype SharedTextView::caretOnRow(int rows) {
    if (m_blocks.empty())
        return 0;
    qsizetype index = blockOf(m_cursor);
    QTextLayout* layout = layoutOf(index);
    int relative = int(m_cursor - m_blocks[size_t(index)].start);
    // A position that belongs to no row counts as being on the last row.
    int row = layout->lineForTextPosition(relative).isValid()
                  ? layout->lineForTextPosition(relative).lineNumber()
                  : layout->lineCount() - 1;
    // Taken afresh from the caret on each call; no column is remembered from earlier moves.
    const qreal x = layout->lineCount() > 0 ? layout->lineAt(row).cursorToX(relative) : 0;
    // A row number outside the block carries over to its neighbours. From row 1 of a block of 3
    // rows, 9 down is row 10, then 7 in the next block, and if that has 5 rows, 2 in the one
    // after. Running out of blocks gives the start or end of the text.
    for (row += rows;;) {
        if (row < 0) {
            if (index == 0)
                return 0;
            layout = layoutOf(--index);
            row += layout->lineCount();
        } else if (row >= layout->lineCount()) {
            if (index + 1 == blockCount())
                return m_text.size();
            row -= layout->lineCount();
            layout = layoutOf(++index);
        } else {
            break;
        }
    }
    return m_blocks[size_t(index)].start + layout->lineAt(row).xToCursor(x);
}

// Keyboard moves end here. Without selecting, the anchor follows the caret, which clears the
// selection.
void SharedTextView::moveCaret(qsizetype position, bool selecting) {
    m_cursor = std::clamp<qsizetype>(position, 0, m_text.size());
    if (!selecting)
        m_anchor = m_cursor;
    ensureCaretVisible();
    viewport()->update();
}

void SharedTextView::ensureCaretVisible() {
    if (m_blocks.empty())
        return;
    const qsizetype index = blockOf(m_cursor);
    QTextLayout* layout = layoutOf(index);
    const QTextLine line = layout->lineForTextPosition(int(m_cursor - m_blocks[size_t(index)].start));
    // Only whole blocks above count here, at their current heights, guessed or measured;
    // paintEvent places blocks by the same heights, so the two agree.
    const qint64 rowTop = blockTop(index) + (line.isValid() ? qint64(line.y()) : 0);
    // The first row shows with the padding above it.
    const qint64 top = rowTop == 0 ? 0 : m_margin + rowTop;
    const qint64 bottom = top + (line.isValid() ? qint64(std::ceil(line.height())) : 0);
    // The blocks just laid out may have replaced their estimates.
    updateScrollRange();
    // The bar clamps to its range, so the range had to be updated first. At the text's end it goes
    // to the maximum, which shows the lower margin too. Otherwise it moves no further than needed:
    // with a viewport of 160 at scroll 200, a row ending at 415 scrolls to 255.
    QScrollBar* bar = verticalScrollBar();
    if (m_cursor == m_text.size())
        bar->setValue(bar->maximum());
    else if (top < bar->value())
        bar->setValue(int(std::min<qint64>(top, std::numeric_limits<int>::max())));
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(int(std::min<qint64>(bottom - viewport()->height(), std::numeric_limits<int>::max())));
}

// Finds the first block that starts after the position and steps back one. With starts 0, 100 and
// 250, position 99 is in block 0 and 100 in block 1, so a caret on a cut belongs to the later
// block. The text's end falls in the last block.
qsizetype SharedTextView::blockOf(qsizetype position) const {
    const auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), position,
                                        [](qsizetype at, const Block& block) { return at < block.start; });
    return std::max<qsizetype>(0, (after - m_blocks.begin()) - 1);
}

// Sums the heights above the block, without the margin, which callers add themselves.
qint64 SharedTextView::blockTop(qsizetype index) const {
    qint64 top = 0;
    for (qsizetype i = 0; i < index; ++i)
        top += m_blocks[size_t(i)].height;
    return top;
}

void SharedTextView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("Copy"), QKeySequence::Copy, this, &SharedTextView::copy);
    copyAction->setEnabled(m_anchor != m_cursor);
    menu.addAction(tr("Select All"), QKeySequence::SelectAll, this, &SharedTextView::selectAll);
    menu.exec(event->globalPos());
}

qsizetype SharedTextView::positionAt(const QPoint& point) {
    if (m_blocks.empty())
        return 0;
    // Turns the viewport point into a height within the content, below the upper margin; points
    // above the text give position 0.
    const qint64 y = verticalScrollBar()->value() + point.y() - m_margin;
    if (y < 0)
        return 0;
    qint64 top = 0;
    const qsizetype index = blockAt(y, &top);
    QTextLayout* layout = layoutOf(index);
    const qsizetype start = m_blocks[size_t(index)].start;
    // Takes the first row whose lower edge lies below the point. None matches below the end of the
    // text, or when the block proved shorter than the estimate blockAt went by; the block's end is
    // the answer then.
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        if (y - top < line.y() + line.height())
            return start + line.xToCursor(point.x() - m_margin);
    }
    return blockEnd(index);
}

void SharedTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    m_cursor = positionAt(event->position().toPoint());
    // With Shift the anchor stays, so the click extends the selection from there.
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = m_cursor;
    viewport()->update();
}

void SharedTextView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint point = event->position().toPoint();
    // Dragging past the box scrolls it, so a selection can reach beyond what is in view.
    if (point.y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.y() > viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Worked out after the scrolling above, so it uses the new scroll value.
    m_cursor = positionAt(point);
    viewport()->update();
}

// A double click selects the word under it as the text has it: a cut is for display only, so a
// run cut into many blocks is selected whole.
void SharedTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_blocks.empty())
        return QAbstractScrollArea::mouseDoubleClickEvent(event);
    // Goes forward to the word's end first, then back from there, so both edges belong to the same
    // word: in "one two three", position 5 gives 7, then 4, and "two" is selected.
    const qsizetype end = wordBoundary(positionAt(event->position().toPoint()), true);
    m_anchor = wordBoundary(end, false);
    m_cursor = end;
    viewport()->update();
}

// The next (or previous) word boundary of the text from `position`. The text may be one word of
// many megabytes, so it is looked at in windows of a bounded length, each with some context on
// both sides so that a window's edge is not taken for a boundary.
qsizetype SharedTextView::wordBoundary(qsizetype position, bool forward) const {
    constexpr qsizetype window = 4 * blockLength;
    constexpr qsizetype context = 64;
    const qsizetype size = m_text.size();
    position = std::clamp<qsizetype>(position, 0, size);
    for (;;) {
        // The long side lies in the direction of the search and the 64 characters of context
        // behind it.
        const qsizetype first = std::max<qsizetype>(0, position - (forward ? context : window));
        const qsizetype last = std::min(size, position + (forward ? window : context));
        QTextBoundaryFinder words(QTextBoundaryFinder::Word, m_text.constData() + first, last - first);
        words.setPosition(position - first);
        const qsizetype found = forward ? words.toNextBoundary() : words.toPreviousBoundary();
        if (forward) {
            // The window reaches the real end of the text, so its edge is a true boundary, and
            // finding none means the end.
            if (last == size)
                return found < 0 ? size : first + found;
            // A boundary within the last 64 characters may come only from the window's edge. With
            // a window of 4000 and position 1000, last is 5000: boundaries up to 4936 count, else
            // the search goes on from 4936.
            if (found >= 0 && first + found <= last - context)
                return first + found;
            position = last - context;
        } else {
            if (first == 0)
                return found < 0 ? 0 : found;
            // The same rule mirrored: going back, a boundary must lie at least 64 characters after
            // the window's start, unless that is the start of the text.
            if (found >= 0 && first + found >= first + context)
                return first + found;
            position = first + context;
        }
    }
}

} // namespace cadrel::app
