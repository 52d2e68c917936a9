/*
 * Paints the rows of a text diff in two columns or as one unified list, and works out how tall
 * each line is at the current width. Layout starts from heights estimated from text length; a
 * timer then replaces them with measured ones in short slices, and painting measures the lines in
 * view at once. The running sum of the heights, m_tops, turns a y position into a line for
 * painting, selecting and keeping the view in place, so updateTops has to follow a change of
 * m_heights. New rows, a switch of mode or a new width start the heights over.
 */
#include "app/versions/DiffRowsCanvas.h"

#include "theme/Appearance.h"
#include "theme/PieceLayout.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

#include <algorithm>

namespace cadrel::app {

namespace {

using Kind = core::DiffRowData::Kind;

// A column holds, from left to right, padding, marker, gap, text and padding. columnTextWidth and
// paintEvent both add these up and have to agree, or text is painted at another width than it was
// measured for.
constexpr int padding = 6;
constexpr int markerWidth = 14;
constexpr int markerGap = 4;
constexpr int rowPadding = 1;
constexpr int verticalInset = 4;
// How long one slice of idle measuring may hold the window's thread.
constexpr qint64 sliceMilliseconds = 8;

// Lines wrap between words, and inside a word only when it is wider than the column.
QTextOption wrapOption() {
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

QFont lineFont() {
    return theme::TextStyles::systemFont(12, QFont::Normal, true);
}
QFont markerFont() {
    return theme::TextStyles::systemFont(11, QFont::Normal, true);
}

} // namespace

DiffRowsCanvas::DiffRowsCanvas(QWidget* parent) : QWidget(parent) {
    // The scroll area holding the rows sizes them by their height for its width only when the
    // policy says so; without it the rows were cut off at the area's own height.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    // A zero interval fires whenever the event loop has dealt with its pending events, which makes
    // the measuring idle work. layoutRows starts the timer, and measureSlice stops it after the
    // last line.
    m_measureTimer.setInterval(0);
    connect(&m_measureTimer, &QTimer::timeout, this, &DiffRowsCanvas::measureSlice);
}

// Defined here, where theme::PieceLayout is a complete type, as the unique pointers in m_longCells
// need for deleting it.
DiffRowsCanvas::~DiffRowsCanvas() = default;

void DiffRowsCanvas::setRows(const QList<core::DiffRowData>& rows) {
    m_rows = rows;
    showLinesAfresh();
}

void DiffRowsCanvas::setUnified(bool unified) {
    if (unified == m_unified)
        return;
    m_unified = unified;
    showLinesAfresh();
}

void DiffRowsCanvas::showLinesAfresh() {
    buildLines();
    // The long cells' pieces were cut for other rows or another column width.
    m_longCells.clear();
    // The selection is kept as line numbers, which mean nothing once the lines are rebuilt.
    m_anchorRow = m_focusRow = -1;
    // layoutRows returns early for a width it already has. No widget is -1 wide, so the new lines
    // get heights even when the width is unchanged.
    m_layoutWidth = -1;
    layoutRows(width());
    updateGeometry();
    update();
}

// Unified, an equal row shows its old line (as the copied diff does), a changed row its removed
// line and then its added one, so each run of edits reads as its removals then its additions.
void DiffRowsCanvas::buildLines() {
    m_unifiedLines.clear();
    if (!m_unified)
        return;
    m_unifiedLines.reserve(size_t(m_rows.size()));
    for (qsizetype k = 0; k < m_rows.size(); ++k) {
        const Kind kind = m_rows[k].kind;
        // A line is coded as twice its row number, plus one for the right side. A changed row 3
        // gives 6 and then 7, an added row 4 gives only 9, an equal row 5 only 10.
        if (kind != Kind::added)
            m_unifiedLines.push_back(2 * qint64(k));
        if (kind == Kind::added || kind == Kind::changed)
            m_unifiedLines.push_back(2 * qint64(k) + 1);
    }
}

// Side by side, index is the column and the line is the row itself. Unified, a line has a single
// slot and index is ignored: code 7 is row 3, and being odd, its right side.
DiffRowsCanvas::Slot DiffRowsCanvas::slotOf(qsizetype line, int index) const {
    if (!m_unified)
        return {line, index == 1};
    const qint64 code = m_unifiedLines[size_t(line)];
    return {qsizetype(code / 2), (code & 1) != 0};
}

// An empty optional means the row has no line on that side, which differs from a line with empty
// text. The reference points into m_rows and holds until the rows are replaced.
const std::optional<QString>& DiffRowsCanvas::textOf(const Slot& slot) const {
    return slot.right ? m_rows[slot.row].right : m_rows[slot.row].left;
}

DiffRowsCanvas::Cell DiffRowsCanvas::leftCell(const core::DiffRowData& row) {
    // Marker and tint follow from the row's kind, not from the text, so an added row gets a blank
    // marker and no tint on its left.
    const bool removed = row.kind == Kind::removed || row.kind == Kind::changed;
    return {removed ? QStringLiteral("-") : QStringLiteral(" "), row.left.value_or(QString()), removed,
            false};
}

DiffRowsCanvas::Cell DiffRowsCanvas::rightCell(const core::DiffRowData& row) {
    const bool added = row.kind == Kind::added || row.kind == Kind::changed;
    return {added ? QStringLiteral("+") : QStringLiteral(" "), row.right.value_or(QString()), added, true};
}

int DiffRowsCanvas::columnTextWidth(int width) const {
    // At a width of 600, two columns leave 300 - 12 - 14 - 4 = 270 for text, and the unified list
    // leaves 570. The floor of 1 keeps a very narrow widget from giving a zero or negative width,
    // by which estimatedLineHeight would divide.
    return std::max(1, (m_unified ? width : width / 2) - 2 * padding - markerWidth - markerGap);
}

int DiffRowsCanvas::cellHeight(const QString& text, int textWidth) const {
    return theme::PieceLayout::wrappedHeight(text, m_lineFont, wrapOption(), textWidth);
}

theme::PieceLayout* DiffRowsCanvas::longCell(const Slot& slot) {
    const std::optional<QString>& text = textOf(slot);
    if (!text || !theme::PieceLayout::isLong(*text))
        return nullptr;
    // Built on first use and kept under its row and side. The map owns the layout, so the returned
    // pointer holds until showLinesAfresh clears the map.
    std::unique_ptr<theme::PieceLayout>& cell = m_longCells[slot.row][slot.right ? 1 : 0];
    if (!cell)
        cell = std::make_unique<theme::PieceLayout>(*text, m_lineFont, wrapOption());
    // Set on each call, so a layout kept from before a resize takes the current width. layoutRows
    // must have stored that width first.
    cell->setWidth(columnTextWidth(m_layoutWidth));
    return cell.get();
}

// Monospaced text: the length times the width of a character, wrapped into the column. Exact for
// most lines, which fit on one line; wrapping between words can only add lines to it.
int DiffRowsCanvas::estimatedLineHeight(qsizetype line, int textWidth) const {
    qsizetype longest = 0;
    for (int index = 0; index < slotCount(); ++index) {
        const std::optional<QString>& text = textOf(slotOf(line, index));
        longest = std::max(longest, text ? text->size() : 0);
    }
    // Rounds up: 100 characters of width 7 in 270 pixels give (700 + 269) / 270 = 3 lines.
    const qint64 lines = std::max<qint64>(1, (qint64(longest) * m_charWidth + textWidth - 1) / textWidth);
    const qint64 height = lines == 1 ? m_lineHeight : lines * m_lineSpacing;
    // The product is computed in 64 bits and capped before the cast, so an enormous line cannot
    // overflow the int height.
    return int(std::min<qint64>(height, 1 << 24)) + 2 * rowPadding;
}

void DiffRowsCanvas::updateFontMetrics() {
    m_lineFont = lineFont();
    const QFontMetrics metrics(m_lineFont);
    m_charWidth = std::max(1, metrics.horizontalAdvance(u'M'));
    m_lineHeight = metrics.height();
    m_lineSpacing = metrics.lineSpacing();
}

std::pair<int, int> DiffRowsCanvas::measuredCellHeights(qsizetype line, int textWidth, bool* complete) {
    // Unified there is only one slot, and the second height stays 0. Short text is measured in
    // full right here, so only a long cell can leave the line incomplete.
    std::array<int, 2> heights{};
    bool whole = true;
    for (int index = 0; index < slotCount(); ++index) {
        const Slot slot = slotOf(line, index);
        if (theme::PieceLayout* cell = longCell(slot)) {
            heights[size_t(index)] = cell->height();
            whole = whole && cell->isMeasured();
        } else {
            heights[size_t(index)] = cellHeight(textOf(slot).value_or(QString()), textWidth);
        }
    }
    if (complete)
        *complete = whole;
    return {heights[0], heights[1]};
}

// The taller cell decides: cells of 18 and 36 make a row of 36 + 2 = 38. Returns whether the
// height changed, but leaves m_tops alone, so the caller has to run updateTops from the first
// changed line.
bool DiffRowsCanvas::takeRowHeight(qsizetype row, const std::pair<int, int>& cells) {
    m_cellHeights[size_t(row)] = cells;
    const int height = std::max(cells.first, cells.second) + 2 * rowPadding;
    if (height == m_heights[size_t(row)])
        return false;
    m_heights[size_t(row)] = height;
    return true;
}

void DiffRowsCanvas::layoutRows(int width) {
    if (width == m_layoutWidth)
        return;
    m_layoutWidth = width;
    updateFontMetrics();
    const int textWidth = columnTextWidth(width);
    const auto count = size_t(lineCount());
    m_heights.resize(count);
    for (size_t k = 0; k < count; ++k)
        m_heights[k] = estimatedLineHeight(qsizetype(k), textWidth);
    m_measured.assign(count, false);
    // These zeros are placeholders; paintEvent reads a line's entry only once m_measured is set
    // for it.
    m_cellHeights.assign(count, {0, 0});
    m_measuredCount = 0;
    m_nextToMeasure = 0;
    // One entry more than there are lines: the last one holds the total height, which
    // heightForWidth returns.
    m_tops.assign(count + 1, verticalInset);
    updateTops(0);
    if (count > 0)
        m_measureTimer.start();
    else
        m_measureTimer.stop();
}

// Heights of 16, 30 and 16 give tops of 4, 20 and 50 and a total of 66 + 4 = 70. The top of line
// from must already be right, which it is when no line above it changed.
void DiffRowsCanvas::updateTops(qsizetype from) {
    int y = m_tops[size_t(from)];
    for (size_t k = size_t(from); k < m_heights.size(); ++k) {
        m_tops[k] = y;
        y += m_heights[k];
    }
    m_tops.back() = y + verticalInset;
}

// A row with a long cell counts as measured once all its pieces are; until then it takes the
// heights its pieces have so far.
qsizetype DiffRowsCanvas::measureRows(qsizetype first, qsizetype last) {
    const int textWidth = columnTextWidth(m_layoutWidth);
    // Stays -1 when no height changed. Otherwise it is the first line that did, whose own top
    // still holds, so callers can pass it straight to updateTops.
    qsizetype changedFrom = -1;
    for (qsizetype k = std::max<qsizetype>(first, 0); k <= last && k < lineCount(); ++k) {
        if (m_measured[size_t(k)])
            continue;
        bool complete = true;
        const std::pair<int, int> cells = measuredCellHeights(k, textWidth, &complete);
        if (complete) {
            m_measured[size_t(k)] = true;
            ++m_measuredCount;
        }
        if (takeRowHeight(k, cells) && changedFrom < 0)
            changedFrom = k;
    }
    return changedFrom;
}

DiffRowsCanvas::Place DiffRowsCanvas::placeAt(int y) {
    Place place;
    place.row = rowAt(y);
    if (place.row < 0)
        return place;
    theme::PieceLayout* taller = nullptr;
    for (int index = 0; index < slotCount(); ++index) {
        theme::PieceLayout* cell = longCell(slotOf(place.row, index));
        // Of two long cells the taller one is followed, since it reaches further down the row and
        // has a piece at more positions.
        if (cell && (!taller || cell->height() > taller->height())) {
            taller = cell;
            place.side = index;
        }
    }
    if (taller)
        place.piece = taller->pieceAt(y - m_tops[size_t(place.row)] - rowPadding);
    return place;
}

// Asked twice with the same place, before and after measuring, it tells how far that text has
// moved. A place without a long cell counts from the top of its row, and one without a row gives
// 0.
int DiffRowsCanvas::topOf(const Place& place) {
    if (place.row < 0)
        return 0;
    const int top = m_tops[size_t(place.row)];
    theme::PieceLayout* cell = place.side >= 0 ? longCell(slotOf(place.row, place.side)) : nullptr;
    return cell ? top + cell->pieceTop(place.piece) : top;
}

void DiffRowsCanvas::measureSlice() {
    // The heights belong to another width; start over and let the next tick measure.
    if (m_layoutWidth != width())
        return layoutRows(width());
    const QRect visible = visibleRegion().boundingRect();
    // The piece at the top of the view is noted before any height changes, so its shift can be
    // worked out at the end.
    const Place anchor = visible.isEmpty() ? Place{} : placeAt(visible.top());
    const int anchorTop = topOf(anchor);
    const int totalBefore = m_tops.back();

    const QDeadlineTimer deadline(sliceMilliseconds);
    qsizetype changedFrom = -1;
    while (m_nextToMeasure < lineCount() && !deadline.hasExpired()) {
        const qsizetype k = m_nextToMeasure;
        // Lines that painting has already measured are passed over.
        if (!m_measured[size_t(k)]) {
            for (int index = 0; index < slotCount(); ++index)
                if (theme::PieceLayout* cell = longCell(slotOf(k, index)))
                    cell->measure(deadline);
            const qsizetype changed = measureRows(k, k);
            // Lines are taken in ascending order, so the first change found is also the topmost.
            if (changedFrom < 0)
                changedFrom = changed;
            // A long line's pieces go on in the next slice.
            if (!m_measured[size_t(k)])
                break;
        }
        ++m_nextToMeasure;
    }
    // Comes before the early return below, so the timer also stops when the last slice changes no
    // height.
    if (m_nextToMeasure >= lineCount())
        m_measureTimer.stop();
    if (changedFrom < 0)
        return;
    // The tops must be current before topOf is asked again.
    updateTops(changedFrom);
    if (m_tops.back() != totalBefore)
        updateGeometry();
    update();
    // If lines above the view grow by 38 in total, the anchor moves from 1200 to 1238 and 38 is
    // sent, the distance a listener has to scroll to keep the same text in view.
    if (anchor.row >= 0 && topOf(anchor) != anchorTop)
        emit rowsAboveMoved(topOf(anchor) - anchorTop);
}

int DiffRowsCanvas::heightForWidth(int width) const {
    if (width == m_layoutWidth && !m_tops.empty())
        return m_tops.back();
    // Asked about another width (a layout trying one out): an estimate, which measures nothing.
    const int textWidth = columnTextWidth(width);
    // Summed in 64 bits, because 128 lines at the cap of 1 << 24 would already pass the range of
    // an int.
    qint64 height = 2 * verticalInset;
    for (qsizetype k = 0; k < lineCount(); ++k)
        height += estimatedLineHeight(k, textWidth);
    return int(std::min<qint64>(height, QWIDGETSIZE_MAX));
}

QSize DiffRowsCanvas::sizeHint() const {
    return {400, heightForWidth(std::max(width(), 400))};
}

void DiffRowsCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int before = m_tops.empty() ? 0 : m_tops.back();
    layoutRows(width());
    // A resize that changes only the height leaves the total as it was and asks for no new layout,
    // so the layout's own reply to updateGeometry does not set off another round.
    if (!m_tops.empty() && m_tops.back() != before)
        updateGeometry();
}

void DiffRowsCanvas::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
}

int DiffRowsCanvas::rowAt(int y) const {
    if (lineCount() == 0)
        return -1;
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y);
    return int(std::clamp<qsizetype>((after - m_tops.begin()) - 1, 0, lineCount() - 1));
}

bool DiffRowsCanvas::isSelected(qsizetype line, bool rightColumn) const {
    // A drag upwards leaves the focus above the anchor, hence the minimum and maximum. Unified,
    // both sides of a row can be selected, so the column is not compared.
    return m_anchorRow >= 0 && (m_unified || rightColumn == m_selectionRight) &&
           line >= std::min(m_anchorRow, m_focusRow) && line <= std::max(m_anchorRow, m_focusRow);
}

QString DiffRowsCanvas::selectedText() const {
    QStringList lines;
    if (m_anchorRow < 0)
        return {};
    const int index = !m_unified && m_selectionRight ? 1 : 0;
    for (qsizetype k = std::min(m_anchorRow, m_focusRow); k <= std::max(m_anchorRow, m_focusRow); ++k) {
        // A row without a line on the selected side is skipped, while an empty line is kept as an
        // empty line in the copy.
        if (const std::optional<QString>& line = textOf(slotOf(k, index)))
            lines.append(*line);
    }
    return lines.join(u'\n');
}

void DiffRowsCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The press fixes the column for the whole drag; moving into the other column changes only the
    // focus line. A plain click selects one line.
    m_selectionRight = !m_unified && event->position().x() >= width() / 2;
    m_anchorRow = m_focusRow = rowAt(int(event->position().y()));
    update();
}

void DiffRowsCanvas::mouseMoveEvent(QMouseEvent* event) {
    // The anchor can be -1 in the middle of a drag, when new rows have reset the selection.
    if (!(event->buttons() & Qt::LeftButton) || m_anchorRow < 0)
        return QWidget::mouseMoveEvent(event);
    m_focusRow = rowAt(int(event->position().y()));
    update();
}

void DiffRowsCanvas::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) && m_anchorRow >= 0) {
        emit copyRequested(selectedText());
        return;
    }
    QWidget::keyPressEvent(event);
}

void DiffRowsCanvas::contextMenuEvent(QContextMenuEvent* event) {
    if (m_anchorRow < 0)
        return;
    QMenu menu(this);
    menu.addAction(tr("Copy"), this, [this] { emit copyRequested(selectedText()); });
    menu.exec(event->globalPos());
}

void DiffRowsCanvas::paintEvent(QPaintEvent* event) {
    layoutRows(width());
    if (lineCount() == 0)
        return;
    // The rows in view get their exact heights before they are painted; measuring them can only
    // move the rows below them, so a few rounds settle which rows are in view.
    const int totalBefore = m_tops.back();
    const int exposedTop = event->rect().top();
    const int exposedBottom = event->rect().bottom();
    for (int round = 0; round < 4; ++round) {
        // Looked up again in each round, because the heights taken in the last one may have moved
        // other lines into view.
        const qsizetype first = rowAt(exposedTop);
        const qsizetype last = rowAt(exposedBottom);
        // Of a long line only the pieces in view are laid out.
        for (qsizetype k = first; k <= last; ++k) {
            if (m_measured[size_t(k)])
                continue;
            const int textTop = m_tops[size_t(k)] + rowPadding;
            // The exposed range is turned into the text's own coordinates. For a line at 100 and
            // an exposed area from 300 to 399, that is 199 to 299; the 1 is added because
            // QRect::bottom is the last row of pixels inside.
            for (int index = 0; index < slotCount(); ++index)
                if (theme::PieceLayout* cell = longCell(slotOf(k, index)))
                    cell->measureRange(exposedTop - textTop, exposedBottom + 1 - textTop);
        }
        const qsizetype changedFrom = measureRows(first, last);
        if (changedFrom < 0)
            break;
        updateTops(changedFrom);
    }
    if (m_tops.back() != totalBefore)
        updateGeometry();
    QPainter painter(this);
    const theme::Appearance appearance = theme::appearanceOf(this);
    QColor red = theme::SystemColors::red(appearance);
    red.setAlphaF(0.12f);
    QColor green(appearance == theme::Appearance::dark ? QColor(48, 209, 88) : QColor(52, 199, 89));
    green.setAlphaF(0.12f);
    const QColor textColor = palette().color(QPalette::WindowText);
    const QColor markerColor = theme::SystemColors::secondaryLabel(palette());
    QColor selection = palette().color(QPalette::Highlight);
    // Drawn over the tint, so it is translucent and leaves red and green visible beneath it.
    selection.setAlphaF(0.3f);
    const int half = width() / 2;
    const int textWidth = columnTextWidth(width());

    const auto first = std::upper_bound(m_tops.begin(), m_tops.end() - 1, event->rect().top());
    // Starts at the line that contains the upper edge of the exposed area, or at the first line
    // when that edge lies in the inset above it.
    for (auto it = first == m_tops.begin() ? first : first - 1; it < m_tops.end() - 1; ++it) {
        const qsizetype k = it - m_tops.begin();
        const int top = *it;
        if (top > event->rect().bottom())
            break;
        // A long line still being measured has no final heights, so the heights of its pieces so
        // far are used.
        const std::pair<int, int> measured =
            m_measured[size_t(k)] ? m_cellHeights[size_t(k)] : measuredCellHeights(k, textWidth);
        for (int index = 0; index < slotCount(); ++index) {
            const Slot slot = slotOf(k, index);
            const Cell cell = slot.right ? rightCell(m_rows[slot.row]) : leftCell(m_rows[slot.row]);
            // Unified, the one cell spans the width whichever side it shows.
            const int x = index == 1 ? half : 0;
            // The right column takes the odd pixel: a width of 601 splits into 300 and 301.
            const int cellWidth = m_unified ? width() : index == 1 ? width() - half : half;
            const int textHeight = index == 1 ? measured.second : measured.first;
            // As high as this cell's own text, not the row, so a one-line cell beside a cell of
            // five lines is tinted for one line only.
            const QRect background(x, top, cellWidth, textHeight + 2 * rowPadding);
            if (cell.tinted)
                painter.fillRect(background, cell.right ? green : red);
            if (isSelected(k, cell.right))
                painter.fillRect(background, selection);
            painter.setFont(markerFont());
            painter.setPen(markerColor);
            painter.drawText(QRect(x + padding, top + rowPadding, markerWidth, textHeight),
                             Qt::AlignLeft | Qt::AlignTop, cell.marker);
            painter.setFont(lineFont());
            painter.setPen(textColor);
            const QPointF textAt(x + padding + markerWidth + markerGap, top + rowPadding);
            // Short text is wrapped again while drawing, with the width and options that
            // cellHeight measured it with.
            if (theme::PieceLayout* pieces = longCell(slot))
                pieces->draw(&painter, textAt, event->rect());
            else
                painter.drawText(QRectF(textAt, QSizeF(textWidth, textHeight)), cell.text, wrapOption());
        }
    }
}

} // namespace cadrel::app
