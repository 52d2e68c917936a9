/*
 * Cuts a text into pieces, gives each an estimated height, and swaps in the real height once the
 * piece is laid out. Measuring and drawing both go through layoutOf(), which keeps the piece
 * heights, their total and the count of unmeasured pieces in step. Piece tops are running sums of
 * heights, so measuring one piece can shift all those below it.
 */
#include "theme/PieceLayout.h"

#include "theme/LongLineBreaks.h"

#include <QDeadlineTimer>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace cadrel::theme {

namespace {

// Laid-out pieces kept for drawing: a few screens of them.
constexpr qsizetype kKeptLayouts = 64;

// The wrapped lines of `layout` at `width`, one line spacing apart.
int layOut(QTextLayout& layout, int width, int lineSpacing) {
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, qreal(lines) * lineSpacing));
        ++lines;
    }
    layout.endLayout();
    // At least one row, so a blank line of the text still takes up space.
    return std::max(1, lines);
}

} // namespace

PieceLayout::PieceLayout(const QString& text, const QFont& font, const QTextOption& option)
    : m_text(text), m_font(font), m_option(option) {
    const QFontMetrics metrics(font);
    m_lineSpacing = std::max(1, metrics.lineSpacing());
    m_charWidth = std::max(1, metrics.averageCharWidth());
    cutIntoPieces();
    // m_width is still 1 here, so these heights are far too tall until setWidth() gives the real
    // width.
    estimate();
}

PieceLayout::~PieceLayout() = default;

bool PieceLayout::isLong(QStringView text) {
    return text.size() > LongLineBreaks::kLongestPiece;
}

int PieceLayout::wrappedHeight(const QString& text, const QFont& font, const QTextOption& option, int width) {
    const QFontMetrics metrics(font);
    // A line or paragraph separator breaks the line however short it is.
    const bool breaks = text.contains(QChar::LineSeparator) || text.contains(QChar::ParagraphSeparator);
    if (text.isEmpty() || (!breaks && metrics.horizontalAdvance(text) <= width))
        return metrics.height();
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    return layOut(layout, width, metrics.lineSpacing()) * metrics.lineSpacing();
}

// Every line of the text is a piece, and so is every part LongLineBreaks cuts a long line into.
void PieceLayout::cutIntoPieces() {
    m_pieces.clear();
    const QList<qsizetype> cuts = LongLineBreaks::cuts(m_text);
    // Cuts and line ends are walked together, both ascending. With "aaaaaa\nbb" and a cut at 4,
    // the pieces are (0, 4), (4, 2) and (7, 2) as start and length; the line feed belongs to none.
    // An empty text, or the end after a final line feed, gives a piece of length 0.
    auto cut = cuts.cbegin();
    qsizetype start = 0;
    const qsizetype size = m_text.size();
    for (;;) {
        qsizetype lineEnd = m_text.indexOf(u'\n', start);
        if (lineEnd < 0)
            lineEnd = size;
        for (; cut != cuts.cend() && *cut < lineEnd; ++cut) {
            m_pieces.push_back({start, *cut - start});
            start = *cut;
        }
        m_pieces.push_back({start, lineEnd - start});
        if (lineEnd >= size)
            break;
        start = lineEnd + 1;
    }
}

void PieceLayout::estimate() {
    m_layouts.clear();
    m_height = 0;
    for (Piece& piece : m_pieces) {
        // Division rounded up: 1000 characters of 7 pixels at width 300 make (7000 + 299) / 300 =
        // 24 lines. The 64-bit product and the caps below keep the heights within int.
        const qint64 lines =
            std::max<qint64>(1, (qint64(piece.length) * m_charWidth + m_width - 1) / m_width);
        piece.height = int(std::min<qint64>(lines * m_lineSpacing, 1 << 24));
        piece.measured = false;
        m_height = int(std::min<qint64>(qint64(m_height) + piece.height, 1 << 30));
    }
    m_unmeasured = pieceCount();
    m_next = 0;
}

void PieceLayout::setWidth(int width) {
    width = std::max(1, width);
    if (width == m_width)
        return;
    m_width = width;
    estimate();
}

QTextLayout* PieceLayout::layoutOf(qsizetype index, bool keep) {
    // A kept layout always fits the current width, since estimate() empties the cache when the
    // width changes.
    if (auto found = m_layouts.constFind(index); found != m_layouts.cend())
        return found->get();
    const Piece& piece = m_pieces[size_t(index)];
    auto layout = std::make_shared<QTextLayout>(m_text.mid(piece.start, piece.length), m_font);
    layout->setTextOption(m_option);
    layout->setCacheEnabled(keep);
    setMeasuredHeight(index, layOut(*layout, m_width, m_lineSpacing) * m_lineSpacing);
    if (!keep)
        return nullptr;
    // A full cache is dropped whole. The pointer returned belongs to m_layouts, so use it before
    // the next call that keeps a layout.
    if (m_layouts.size() >= kKeptLayouts)
        m_layouts.clear();
    m_layouts.insert(index, layout);
    return layout.get();
}

void PieceLayout::setMeasuredHeight(qsizetype index, int height) {
    Piece& piece = m_pieces[size_t(index)];
    if (!piece.measured) {
        piece.measured = true;
        --m_unmeasured;
    }
    // Only the difference is added: an estimate of 384 measured as 400 raises the total by 16.
    m_height = int(std::clamp<qint64>(qint64(m_height) + height - piece.height, 0, 1 << 30));
    piece.height = height;
}

bool PieceLayout::measure(const QDeadlineTimer& deadline) {
    // The deadline is checked between pieces, so a call can overrun by one piece's layout, and an
    // expired one measures nothing.
    while (m_unmeasured > 0 && !deadline.hasExpired()) {
        while (m_next < pieceCount() && m_pieces[size_t(m_next)].measured)
            ++m_next;
        if (m_next >= pieceCount())
            m_next = 0;
        else
            layoutOf(m_next, false);
    }
    return isMeasured();
}

bool PieceLayout::measureRange(int top, int bottom) {
    bool changed = false;
    qsizetype index = pieceAt(top);
    for (int y = pieceTop(index); index < pieceCount() && y < bottom; ++index) {
        const int before = m_pieces[size_t(index)].height;
        if (!m_pieces[size_t(index)].measured)
            layoutOf(index, true);
        changed = changed || m_pieces[size_t(index)].height != before;
        // Steps by the height just measured, so when pieces prove shorter than estimated, more of
        // them are measured to fill the range.
        y += m_pieces[size_t(index)].height;
    }
    return changed;
}

void PieceLayout::draw(QPainter* painter, QPointF at, const QRectF& clip) {
    // Rounded outwards, so a partly covered pixel row is still drawn.
    const int top = int(std::floor(clip.top() - at.y()));
    const int bottom = int(std::ceil(clip.bottom() - at.y()));
    qsizetype index = pieceAt(std::max(0, top));
    for (int y = pieceTop(index); index < pieceCount() && y <= bottom; ++index) {
        QTextLayout* layout = layoutOf(index, true);
        layout->draw(painter, at + QPointF(0, y));
        y += m_pieces[size_t(index)].height;
    }
}

qsizetype PieceLayout::pieceAt(int y) const {
    int top = 0;
    for (qsizetype k = 0; k < pieceCount(); ++k) {
        top += m_pieces[size_t(k)].height;
        // With heights 20, 40 and 20, y = 19 gives piece 0 and y = 20 gives piece 1; a y past the
        // end gives the last piece.
        if (y < top)
            return k;
    }
    return std::max<qsizetype>(0, pieceCount() - 1);
}

int PieceLayout::pieceTop(qsizetype piece) const {
    qint64 top = 0;
    for (qsizetype k = 0; k < piece && k < pieceCount(); ++k)
        top += m_pieces[size_t(k)].height;
    return int(std::min<qint64>(top, 1 << 30));
}

} // namespace cadrel::theme
