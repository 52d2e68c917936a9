#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QTextFormat>
#include <QTextLayout>
#include <QTextOption>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace cadrel::app {

// Paragraphs of rich text, or a table of them, laid out and painted from text layouts of their own
// by the rules a text document's layout follows for plain paragraphs (no frames, floats, page breaks
// or display cuts) and for a table of variable columns as wide as the page without borders or
// spacing: the same lines at the same places, so what it paints is what a document holding the same
// paragraphs paints, pixel for pixel. A view shows a block this way until something needs the
// document itself (AutoHeightTextView::showDrawn): building a document, laying it out and painting
// it through its layout costs several times as much.
class DrawnText {
public:
    struct Paragraph {
        QTextBlockFormat format;
        QString text;
        QList<QTextLayout::FormatRange> formats;
    };
    // A cell of a table: its one paragraph, its padding and its fill.
    struct Cell {
        Paragraph paragraph;
        qreal left = 0, right = 0, top = 0, bottom = 0;
        QBrush background;
    };
    // Cells row by row, `columns` to a row; the margins are the table's own.
    struct Table {
        int columns = 0;
        QList<Cell> cells;
        qreal rightMargin = 0;
        qreal bottomMargin = 0;
    };
    // Paints, after the text and on its painter, what the paragraphs show beside it.
    using MarksPainter = std::function<void(QPainter&, const DrawnText&)>;

    // `font` and `option` are the document's default font and text option; `topMargin` and
    // `bottomMargin` its root frame's.
    DrawnText(QList<Paragraph> paragraphs, const QFont& font, const QTextOption& option, qreal topMargin,
              qreal bottomMargin, MarksPainter marks = {});
    // A document holding an empty paragraph and then `table`.
    DrawnText(Table table, const QFont& font, const QTextOption& option, MarksPainter marks = {});
    ~DrawnText();
    DrawnText(const DrawnText&) = delete;
    DrawnText& operator=(const DrawnText&) = delete;

    // As tall as the document's size at `width` says (its height, not rounded); negative where a
    // table is wider than `width` or a line narrower than its text can be broken to, which only
    // its document lays out alike.
    qreal height(int width);
    // Paints at `width`, the document's top left at the painter's origin, lines outside `clip` left out.
    void draw(QPainter& painter, int width, const QRectF& clip);

    const QFont& font() const { return m_font; }
    qsizetype paragraphCount() const { return m_paragraphs.size(); }
    const QTextBlockFormat& format(qsizetype index) const { return m_paragraphs.at(index).format; }
    // A paragraph's lines as last laid out.
    const QTextLayout& layout(qsizetype index) const { return *m_layouts.at(std::size_t(index)); }
    // A table's shape as last laid out: where each cell's text begins, and its whole size.
    int columnCount() const { return m_table.columns; }
    int rowCount() const { return m_table.columns > 0 ? int(m_table.cells.size() / m_table.columns) : 0; }
    QPointF cellTextAt(int row, int column) const;
    QSizeF tableSize() const { return {qreal(m_width), m_height}; }

private:
    void setUp(const QList<Paragraph>& paragraphs);
    void layOut(int width);
    bool layOutTable(int width);

    QList<Paragraph> m_paragraphs;
    std::vector<std::unique_ptr<QTextLayout>> m_layouts;
    QFont m_font;
    QTextOption m_option;
    qreal m_topMargin;
    qreal m_bottomMargin;
    MarksPainter m_marks;
    Table m_table;
    // A table's column places and widths and its row places and heights, in pixels.
    QList<qreal> m_columnAt, m_columnWidth, m_rowAt, m_rowHeight;
    int m_width = -1;
    qreal m_height = 0;
    // Heights at the widths asked for besides the one laid out (a scroll area tries its width with
    // and without its bar).
    QHash<int, qreal> m_heights;
};

} // namespace cadrel::app
