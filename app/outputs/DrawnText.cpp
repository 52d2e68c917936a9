#include "app/outputs/DrawnText.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace cadrel::app {
namespace {

// The document's layout counts vertical places in 64ths of a pixel, each length it adds cut down to
// one (QFixed): the same sums give the same places.
using Fixed = qint64;

Fixed fixed(qreal value) {
    return Fixed(value * 64);
}

qreal real(Fixed value) {
    return qreal(value) / 64;
}

Fixed ceiled(Fixed value) {
    return (value + 63) & ~Fixed(63);
}

Fixed rounded(Fixed value) {
    return (value + 32) & ~Fixed(63);
}

// Lays `layout` out in lines of `width` from its top; the height of its lines. `fits` turns false
// where a line is narrower than its text can be broken to.
Fixed layOutLines(QTextLayout& layout, const QTextBlockFormat& format, qreal width, bool& fits) {
    const qreal left = format.leftMargin() + format.indent() * 40;
    const qreal right = width - format.rightMargin();
    Fixed y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        const qreal indent = line.lineNumber() == 0 ? format.textIndent() : 0;
        const qreal room = right - left - indent;
        line.setLineWidth(room);
        // Narrower than its text can be broken to: the document widens such a line its own way.
        if (fixed(line.naturalTextWidth()) > fixed(room))
            fits = false;
        const qreal raw = std::ceil(line.ascent() + line.descent() + line.leading());
        Fixed height = fixed(raw);
        if (format.lineHeightType() == QTextBlockFormat::ProportionalHeight)
            height = fixed(raw * format.lineHeight() / 100);
        line.setPosition(QPointF(left + indent, real(y)));
        y += height;
    }
    layout.endLayout();
    return y;
}

} // namespace

DrawnText::DrawnText(QList<Paragraph> paragraphs, const QFont& font, const QTextOption& option,
                     qreal topMargin, qreal bottomMargin, MarksPainter marks)
    : m_paragraphs(std::move(paragraphs)), m_font(font), m_option(option), m_topMargin(topMargin),
      m_bottomMargin(bottomMargin), m_marks(std::move(marks)) {
    setUp(m_paragraphs);
}

DrawnText::DrawnText(Table table, const QFont& font, const QTextOption& option, MarksPainter marks)
    : m_font(font), m_option(option), m_topMargin(0), m_bottomMargin(0), m_marks(std::move(marks)),
      m_table(std::move(table)) {
    QList<Paragraph> cells;
    for (const Cell& cell : std::as_const(m_table.cells))
        cells.append(cell.paragraph);
    setUp(cells);
}

void DrawnText::setUp(const QList<Paragraph>& paragraphs) {
    m_layouts.reserve(std::size_t(paragraphs.size()));
    for (const Paragraph& paragraph : paragraphs) {
        auto layout = std::make_unique<QTextLayout>(paragraph.text, m_font);
        layout->setFormats(paragraph.formats);
        // Laid out at each width asked for and painted again and again: its shaped text is kept.
        layout->setCacheEnabled(true);
        QTextOption shown = m_option;
        const Qt::LayoutDirection direction = paragraph.format.layoutDirection() == Qt::LayoutDirectionAuto
                                                  ? m_option.textDirection()
                                                  : paragraph.format.layoutDirection();
        shown.setTextDirection(direction);
        shown.setTabs(paragraph.format.tabPositions());
        Qt::Alignment alignment = m_option.alignment();
        if (paragraph.format.hasProperty(QTextFormat::BlockAlignment))
            alignment = paragraph.format.alignment();
        shown.setAlignment(QStyle::visualAlignment(direction, alignment));
        if (paragraph.format.nonBreakableLines())
            shown.setWrapMode(QTextOption::ManualWrap);
        layout->setTextOption(shown);
        m_layouts.push_back(std::move(layout));
    }
}

DrawnText::~DrawnText() = default;

void DrawnText::layOut(int width) {
    m_width = width;
    if (m_table.columns > 0) {
        if (!layOutTable(width))
            m_height = -1;
        return;
    }
    Fixed y = fixed(m_topMargin);
    bool fits = true;
    for (qsizetype i = 0; i < m_paragraphs.size(); ++i) {
        const QTextBlockFormat& format = m_paragraphs.at(i).format;
        // Between two paragraphs the larger of the space below the one and above the next; none
        // above the first or below the last.
        if (i > 0)
            y += fixed(std::max(format.topMargin(), m_paragraphs.at(i - 1).format.bottomMargin()));
        QTextLayout& layout = *m_layouts.at(std::size_t(i));
        layout.setPosition(QPointF(0, real(y)));
        y += layOutLines(layout, format, width, fits);
    }
    m_height = fits ? real(y + fixed(m_bottomMargin)) : -1;
}

bool DrawnText::layOutTable(int width) {
    const int columns = m_table.columns;
    const int rows = rowCount();
    const Fixed available = fixed(width) - fixed(m_table.rightMargin);
    auto cell = [&](int row, int column) -> const Cell& { return m_table.cells.at(row * columns + column); };
    auto layout = [&](int row, int column) -> QTextLayout& {
        return *m_layouts.at(std::size_t(row * columns + column));
    };
    // Each column at least as wide as its widest cell's longest word, and as its widest text where
    // there is room: laid out at no limit first, its padding counted in.
    const auto count = std::size_t(columns);
    std::vector<Fixed> least(count, 0), most(count, -1), widths(count, 0);
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            QTextLayout& text = layout(r, c);
            bool unlimited = true;
            layOutLines(text, cell(r, c).paragraph.format, 1e7, unlimited);
            const Fixed padding = fixed(cell(r, c).left) + fixed(cell(r, c).right);
            least[c] = ceiled(std::max(least[c], fixed(text.minimumWidth()) + padding));
            const Fixed natural = fixed(text.maximumWidth()) + padding;
            most[c] = ceiled(std::max(least[c], most[c] < 0 ? natural : std::max(most[c], natural)));
        }
    }
    Fixed remaining = available;
    for (int c = 0; c < columns; ++c) {
        widths[c] = least[c];
        remaining -= least[c];
    }
    // What is left goes to the columns in turn up to their widest text, then to all alike.
    for (Fixed before = remaining; remaining > 0; before = remaining) {
        for (int c = 0; c < columns; ++c) {
            const Fixed share = std::min(most[c] - widths[c], remaining / (columns - c));
            widths[c] += share;
            remaining -= share;
        }
        if (remaining == before)
            break;
    }
    if (remaining > 0)
        for (int c = 0; c < columns; ++c)
            widths[c] += remaining / columns;
    std::vector<Fixed> at(count, 0);
    for (int c = 1; c < columns; ++c)
        at[c] = at[c - 1] + widths[c - 1];
    // Wider than the page: the document lays it out again with other breaks, its own way.
    if (at.back() + widths.back() > available)
        return false;

    // Cells meet at whole pixels: each column reaches the next one's rounded place, the last one
    // the table's end.
    const Fixed end = at.back() + widths.back();
    for (int c = 0; c < columns; ++c)
        at[c] = rounded(at[c]);
    m_columnAt.clear();
    m_columnWidth.clear();
    for (int c = 0; c < columns; ++c) {
        widths[c] = (c + 1 < columns ? at[c + 1] : end) - at[c];
        m_columnAt.append(real(at[c]));
        m_columnWidth.append(real(widths[c]));
    }
    m_rowAt.clear();
    m_rowHeight.clear();
    Fixed y = 0;
    bool fits = true;
    for (int r = 0; r < rows; ++r) {
        Fixed height = 0;
        for (int c = 0; c < columns; ++c) {
            const Cell& place = cell(r, c);
            const Fixed lines = layOutLines(layout(r, c), place.paragraph.format,
                                            real(widths[c] - fixed(place.left) - fixed(place.right)), fits);
            height = std::max(height, lines + fixed(place.top) + fixed(place.bottom));
        }
        for (int c = 0; c < columns; ++c)
            layout(r, c).setPosition(QPointF(m_columnAt.at(c) + cell(r, c).left, real(y) + cell(r, c).top));
        m_rowAt.append(real(y));
        m_rowHeight.append(real(height));
        y += height;
    }
    m_height = real(y + fixed(m_table.bottomMargin));
    return fits;
}

QPointF DrawnText::cellTextAt(int row, int column) const {
    const Cell& cell = m_table.cells.at(row * m_table.columns + column);
    return {m_columnAt.value(column) + cell.left, m_rowAt.value(row) + cell.top};
}

qreal DrawnText::height(int width) {
    if (width == m_width)
        return m_height;
    if (const auto known = m_heights.constFind(width); known != m_heights.cend())
        return *known;
    layOut(width);
    if (m_heights.size() >= 8)
        m_heights.clear();
    m_heights.insert(width, m_height);
    return m_height;
}

void DrawnText::draw(QPainter& painter, int width, const QRectF& clip) {
    if (width != m_width)
        layOut(width);
    if (m_height < 0)
        return;
    for (std::size_t i = 0; i < m_layouts.size(); ++i) {
        if (m_table.columns > 0) {
            // A cell's fill, then its text, cell by cell.
            const int row = int(i) / m_table.columns;
            const int column = int(i) % m_table.columns;
            const QBrush& fill = m_table.cells.at(qsizetype(i)).background;
            if (fill.style() != Qt::NoBrush)
                painter.fillRect(QRectF(m_columnAt.at(column), m_rowAt.at(row), m_columnWidth.at(column),
                                        m_rowHeight.at(row)),
                                 fill);
        }
        m_layouts.at(i)->draw(&painter, QPointF(), {}, clip);
    }
    if (m_marks)
        m_marks(painter, *this);
}

} // namespace cadrel::app
