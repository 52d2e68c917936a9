#include "app/outputs/MarkdownDocument.h"

#include "app/outputs/DrawnText.h"

#include "core/output/InlineMarkdown.h"
#include "theme/ColorMath.h"
#include "theme/LongLineBreaks.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

namespace cadrel::app {
namespace {

using core::MarkdownBlock;
using core::MarkdownBlockKind;

constexpr int kGlyphsKeptCharacters = 8 * 1024;

// What the view paints beside a list item or a quote, kept on the paragraph's format: the item's
// marker and its colour, the quote's bar. They are no part of the text.
constexpr int kMarkerProperty = QTextFormat::UserProperty + 1;
constexpr int kMarkerColorProperty = QTextFormat::UserProperty + 2;
constexpr int kQuoteBarProperty = QTextFormat::UserProperty + 3;
constexpr int kListIndent = 4;
constexpr int kMarkerGap = 6;
constexpr int kQuoteBarWidth = 3;
constexpr int kQuoteInset = 10;
constexpr int kQuotePadding = 4;
constexpr int kTextPixelSize = 13;
// A pipe table's grid: its brush, kept on the table's format, and the width of its lines.
constexpr int kGridProperty = QTextFormat::UserProperty + 4;
constexpr qreal kGridLine = 1;
constexpr qreal kCellInsetX = 10;
constexpr qreal kCellInsetY = 6;

QFont markerFont(const QFont& documentFont) {
    QFont font = documentFont;
    font.setPixelSize(kTextPixelSize);
    return font;
}

// A marker laid out on one line in its colour, as a table cell of its own laid it out. Lists show a
// few markers over and over: each is shaped once (per thread, as documents are also made on workers).
const QTextLayout& markerLayout(const QString& marker, const QFont& font, const QString& fontKey,
                                const QBrush& color) {
    thread_local std::map<std::tuple<QString, QString, QRgb>, std::unique_ptr<QTextLayout>> laidOut;
    const auto key = std::make_tuple(marker, fontKey, color.color().rgba());
    if (const auto known = laidOut.find(key); known != laidOut.end())
        return *known->second;
    if (laidOut.size() >= 256)
        laidOut.clear();
    auto layout = std::make_unique<QTextLayout>(marker, font);
    QTextCharFormat colored;
    colored.setForeground(color);
    layout->setFormats({{0, int(marker.size()), colored}});
    // Painted again and again: its shaped text is kept.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    return *laidOut.emplace(key, std::move(layout)).first->second;
}

struct Run {
    QString text;
    QTextCharFormat format;
};
using Runs = QList<Run>;

// A colour as Qt reads it from a style (a translucent one is written with its alpha as a fraction):
// read once by Qt itself, so it is the very colour the rich text gave.
QBrush styleColor(const QColor& color) {
    const quint64 key = quint64(color.rgba64());
    static QMutex mutex;
    static QHash<quint64, QBrush> read;
    const QMutexLocker lock(&mutex);
    if (const auto known = read.constFind(key); known != read.cend())
        return *known;
    const QString css = theme::ColorMath::css(color);
    QTextDocument probe;
    probe.setHtml(QStringLiteral("<span style=\"color:%1\">x</span>").arg(css));
    const QBrush brush = probe.begin().begin().fragment().charFormat().foreground();
    if (read.size() >= 64)
        read.clear();
    read.insert(key, brush);
    return brush;
}

QBrush named(const QColor& color) {
    return QBrush(QColor(color.name()));
}

// Reading rich text folds every run of white space but the no-break space into one space, and
// drops it at the start of a paragraph; `spaceBefore` carries that from one run to the next.
bool appendText(QString& out, QStringView text, bool& spaceBefore) {
    for (const QChar c : text) {
        if (c == QChar::ParagraphSeparator)
            return false;
        if (c.isSpace() && c != QChar::Nbsp) {
            if (spaceBefore)
                continue;
            out += QLatin1Char(' ');
            spaceBefore = true;
        } else {
            out += c;
            spaceBefore = false;
        }
    }
    return true;
}

QString unescaped(QStringView html) {
    QString text = html.toString();
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

QStringView attribute(QStringView tag, QLatin1String name) {
    const qsizetype start = tag.indexOf(name);
    if (start < 0)
        return {};
    const qsizetype from = start + name.size();
    const qsizetype end = tag.indexOf(QLatin1Char('"'), from);
    return end < 0 ? QStringView() : tag.sliced(from, end - from);
}

// The runs of one block text: the inline converter's rich text (text escaped, then its few tags)
// read back with the formats Qt gives those tags. False for anything else.
// Whether the inline converter can make a tag of anything in `text`: none of its marks (code,
// link, strong, emphasis, strike) starts without one of these.
bool hasInlineMarks(QStringView text) {
    for (const QChar c : text)
        switch (c.unicode()) {
        case u'`':
        case u'[':
        case u'*':
        case u'_':
        case u'~':
            return true;
        default:
            break;
        }
    return false;
}

bool readInline(const QString& text, const QTextCharFormat& base, Runs& runs, bool& spaceBefore) {
    // A text without marks comes back from the converter escaped and nothing else, which reading
    // undoes: it is one run as it stands (most table cells, headings and list items are).
    if (!hasInlineMarks(text)) {
        QString plain;
        if (!appendText(plain, text, spaceBefore))
            return false;
        if (!plain.isEmpty())
            runs.append(Run{plain, base});
        return true;
    }
    const QString html = core::InlineMarkdown::toHtml(text, QStringLiteral("#000000"));
    struct Open {
        QString tag;
        QString href;
    };
    QList<Open> open;
    QString pending;
    auto format = [&] {
        QTextCharFormat f = base;
        // A cell's fill is not inherited: only its own text carries it.
        if (!open.isEmpty())
            f.clearBackground();
        for (const Open& o : open) {
            if (o.tag == QLatin1String("b"))
                f.setFontWeight(QFont::Bold);
            else if (o.tag == QLatin1String("i"))
                f.setFontItalic(true);
            else if (o.tag == QLatin1String("s"))
                f.setFontStrikeOut(true);
            else if (o.tag == QLatin1String("code"))
                f.setFontFamilies(QStringList{QStringLiteral("monospace")});
            else if (o.tag == QLatin1String("a")) {
                f.setProperty(QTextFormat::FontUnderline, true);
                f.setUnderlineStyle(QTextCharFormat::SingleUnderline);
                f.setAnchor(true);
                f.setAnchorHref(o.href);
            }
        }
        return f;
    };
    auto flush = [&] {
        if (!pending.isEmpty())
            runs.append(Run{std::exchange(pending, {}), format()});
    };
    const QStringView all(html);
    qsizetype at = 0;
    while (at < all.size()) {
        const qsizetype tagStart = all.indexOf(QLatin1Char('<'), at);
        const qsizetype textEnd = tagStart < 0 ? all.size() : tagStart;
        if (!appendText(pending, unescaped(all.sliced(at, textEnd - at)), spaceBefore))
            return false;
        if (tagStart < 0)
            break;
        const qsizetype tagEnd = all.indexOf(QLatin1Char('>'), tagStart);
        if (tagEnd < 0)
            return false;
        const QStringView tag = all.sliced(tagStart + 1, tagEnd - tagStart - 1);
        at = tagEnd + 1;
        flush();
        if (tag.startsWith(QLatin1Char('/'))) {
            // A closing tag closes the innermost open one of its name and all opened inside it;
            // one that closes nothing open is left out (marks that cross, as `**a *b** c*`).
            qsizetype match = open.size() - 1;
            while (match >= 0 && open.at(match).tag != tag.mid(1))
                --match;
            if (match >= 0)
                open.resize(match);
        } else if (tag == QLatin1String("b") || tag == QLatin1String("i") || tag == QLatin1String("s") ||
                   tag == QLatin1String("code")) {
            open.append(Open{tag.toString(), {}});
        } else if (tag.startsWith(QLatin1String("a href=\""))) {
            // Given "#000000" above, the converter styles every link; the link colour is the caller's.
            open.append(Open{QStringLiteral("a"), unescaped(attribute(tag, QLatin1String("href=\"")))});
        } else {
            return false;
        }
    }
    flush();
    return open.isEmpty();
}

struct Cell {
    QTextTableCellFormat format;
    Runs runs;
    bool empty = true;
};

QTextCharFormat bodyFormat(const MarkdownHtml::Colors& colors) {
    QTextCharFormat f;
    f.setForeground(styleColor(colors.primary));
    f.setProperty(QTextFormat::FontPixelSize, 13);
    return f;
}

QTextBlockFormat leftToRight() {
    QTextBlockFormat f;
    f.setLayoutDirection(Qt::LeftToRight);
    return f;
}

void setLinkColor(Runs& runs, const QBrush& link) {
    for (Run& run : runs)
        if (run.format.isAnchor())
            run.format.setForeground(link);
}

// The cell's text read, on the cell's own format (as its text inherits it).
bool readCell(Cell& cell, const QString& text, const QTextCharFormat& textFormat, const QBrush& link) {
    bool spaceBefore = true;
    if (!readInline(text, textFormat, cell.runs, spaceBefore))
        return false;
    setLinkColor(cell.runs, link);
    cell.empty = cell.runs.isEmpty();
    return true;
}

void insertRuns(QTextCursor& cursor, const Runs& runs) {
    for (const Run& run : runs)
        cursor.insertText(run.text, run.format);
}

// A table of `columns` after the document's first block, its cells filled row by row, with the
// formats reading rich text leaves on its paragraphs and on the one after it.
void insertTable(QTextCursor& cursor, const QTextTableFormat& format, int columns, const QList<Cell>& cells) {
    const int rows = int(cells.size() / columns);
    QTextTableFormat whole = format;
    whole.setPosition(QTextFrameFormat::InFlow);
    whole.setLayoutDirection(Qt::LeftToRight);
    whole.setCellSpacing(0);
    whole.setCellPadding(0);
    whole.setHeaderRowCount(0);
    if (!whole.hasProperty(QTextFormat::TableBorderCollapse))
        whole.setBorderCollapse(false);
    QTextTable* table = cursor.insertTable(rows, columns, whole);
    QTextBlockFormat cellBlock = leftToRight();
    cellBlock.setAlignment(Qt::AlignLeft);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const Cell& cell = cells.at(r * columns + c);
            QTextTableCell tableCell = table->cellAt(r, c);
            tableCell.setFormat(cell.format);
            QTextCursor inCell = tableCell.firstCursorPosition();
            QTextBlockFormat block = cellBlock;
            // Reading rich text marks an empty cell that another follows in its row this way; the
            // table's last cell, when empty, marks the block after the table instead.
            if (cell.empty && c + 1 < columns)
                block.setIndent(0);
            inCell.setBlockFormat(block);
            insertRuns(inCell, cell.runs);
        }
    }
    QTextCursor after(table->lastCursorPosition());
    after.movePosition(QTextCursor::NextBlock);
    QTextBlockFormat trailing;
    if (cells.last().empty) {
        trailing = leftToRight();
        trailing.setIndent(0);
    }
    after.setBlockFormat(trailing);
    QTextCharFormat trailingChars;
    trailingChars.setObjectIndex(0);
    trailingChars.setObjectType(QTextFormat::TableCellObject);
    after.setBlockCharFormat(trailingChars);
}

struct Paragraph {
    QTextBlockFormat format;
    QTextCharFormat chars;
    Runs runs;
};

qsizetype length(const Runs& runs) {
    qsizetype characters = 0;
    for (const Run& run : runs)
        characters += run.text.size();
    return characters;
}

// A run in the item's own font: its line is at least as tall as the marker's, as the row of a
// table holding both was.
bool hasPlainRun(const Runs& runs) {
    return std::any_of(runs.cbegin(), runs.cend(), [](const Run& run) {
        return !run.format.hasProperty(QTextFormat::FontWeight) &&
               !run.format.hasProperty(QTextFormat::FontItalic) &&
               !run.format.hasProperty(QTextFormat::FontFamilies);
    });
}

// A text that the view cuts into pieces (theme::SoftBreaks) stays in a table cell, whose pieces
// carry no marker.
bool cutForDisplay(const Runs& runs) {
    return length(runs) > theme::LongLineBreaks::kLongestPiece;
}

// A list as paragraphs, each indented past the widest marker, which the view paints beside it
// (paintMarks): laid out and painted as the two-column table the rich text gave, without a table.
// False where the table is the only sure way (an empty item, one without a run in its own font, a
// long one).
bool readList(const core::MarkdownBlock& block, const QFont& documentFont, const QBrush& marker,
              const QBrush& text, const QBrush& link, QList<Paragraph>& paragraphs) {
    QList<Paragraph> read;
    const bool ordered = block.kind() == MarkdownBlockKind::orderedList;
    const QStringList items = block.items();
    if (items.isEmpty())
        return false;
    QTextCharFormat itemText;
    itemText.setForeground(text);
    itemText.setProperty(QTextFormat::FontPixelSize, kTextPixelSize);
    itemText.setVerticalAlignment(QTextCharFormat::AlignTop);
    const QFont font = markerFont(documentFont);
    const QString fontKey = font.key();
    qreal markerWidth = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        Paragraph item;
        bool spaceBefore = true;
        if (!readInline(items.at(i), itemText, item.runs, spaceBefore) || item.runs.isEmpty() ||
            !hasPlainRun(item.runs) || cutForDisplay(item.runs))
            return false;
        setLinkColor(item.runs, link);
        const QString number = ordered ? QString::number(i + 1) + QLatin1Char('.') : QStringLiteral("\u2022");
        // A table column is as wide as its widest cell, in whole pixels.
        markerWidth = std::max(
            markerWidth, std::ceil(markerLayout(number, font, fontKey, marker).lineAt(0).naturalTextWidth()));
        item.format = leftToRight();
        item.format.setAlignment(Qt::AlignLeft);
        item.format.setBottomMargin(i + 1 < items.size() ? 3 : 0);
        item.format.setProperty(kMarkerProperty, number);
        item.format.setProperty(kMarkerColorProperty, marker);
        item.chars = itemText;
        read.append(item);
    }
    for (Paragraph& item : read)
        item.format.setLeftMargin(kListIndent + markerWidth + kMarkerGap);
    paragraphs = read;
    return true;
}

// A quote as one paragraph inset past its bar, which the view paints beside it (paintMarks).
bool readQuote(const core::MarkdownBlock& block, const QBrush& bar, const QBrush& text, const QBrush& link,
               QList<Paragraph>& paragraphs) {
    Paragraph quote;
    quote.chars.setForeground(text);
    quote.chars.setFontItalic(true);
    quote.chars.setProperty(QTextFormat::FontPixelSize, kTextPixelSize);
    bool spaceBefore = true;
    if (!readInline(block.text(), quote.chars, quote.runs, spaceBefore) || quote.runs.isEmpty() ||
        cutForDisplay(quote.runs))
        return false;
    setLinkColor(quote.runs, link);
    quote.format = leftToRight();
    quote.format.setAlignment(Qt::AlignLeft);
    quote.format.setLeftMargin(kQuoteBarWidth + kQuoteInset);
    quote.format.setProperty(kQuoteBarProperty, bar);
    paragraphs.append(quote);
    return true;
}

// The grid lines of a pipe table, each centred on the edge between two cells (or on the table's
// outer edge), found from where the cells' text lies.
void paintGrid(QPainter& painter, int columnCount, int rowCount,
               const std::function<QPointF(int, int)>& textAt, const QSizeF& whole, const QBrush& brush) {
    QList<qreal> columns;
    for (int c = 0; c < columnCount; ++c)
        columns << textAt(0, c).x() - kGridLine - kCellInsetX;
    QList<qreal> rows;
    for (int r = 0; r < rowCount; ++r)
        rows << textAt(r, 0).y() - kGridLine - kCellInsetY;
    const qreal half = kGridLine / 2;
    const qreal left = columns.first();
    const qreal top = rows.first();
    // The outer lines on the right and at the bottom lie inside the table's margins.
    columns << whole.width() - kGridLine - half;
    rows << whole.height() - kGridLine - half;
    for (const qreal x : std::as_const(columns))
        painter.fillRect(QRectF(x - half, top - half, kGridLine, rows.last() - top + kGridLine), brush);
    for (const qreal y : std::as_const(rows))
        painter.fillRect(QRectF(left - half, y - half, columns.last() - left + kGridLine, kGridLine), brush);
}

void paintGrid(QPainter& painter, const QTextDocument& document, QTextTable& table) {
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    paintGrid(
        painter, table.columns(), table.rows(),
        [&](int row, int column) {
            return layout->blockBoundingRect(table.cellAt(row, column).firstCursorPosition().block())
                .topLeft();
        },
        layout->frameBoundingRect(&table).size(), table.format().brushProperty(kGridProperty));
}

// A list's markers and a quote's bar beside their paragraphs, laid out as `paragraphs` say.
void paintParagraphMarks(QPainter& painter, const QFont& documentFont,
                         const QList<std::pair<QTextBlockFormat, const QTextLayout*>>& paragraphs) {
    if (paragraphs.isEmpty())
        return;
    const QTextBlockFormat& firstFormat = paragraphs.first().first;
    if (!firstFormat.hasProperty(kMarkerProperty) && !firstFormat.hasProperty(kQuoteBarProperty))
        return;
    const QFont font = markerFont(documentFont);
    const QString fontKey = font.key();
    for (const auto& [format, text] : paragraphs) {
        if (!text || text->lineCount() == 0)
            continue;
        if (format.hasProperty(kQuoteBarProperty)) {
            // As tall as the quote with its space above and below, as the table row it stood in.
            const QRectF lines = text->boundingRect().translated(text->position());
            painter.fillRect(
                QRectF(0, lines.top() - kQuotePadding, kQuoteBarWidth, lines.height() + 2 * kQuotePadding),
                format.brushProperty(kQuoteBarProperty));
        }
        if (format.hasProperty(kMarkerProperty)) {
            markerLayout(format.stringProperty(kMarkerProperty), font, fontKey,
                         format.brushProperty(kMarkerColorProperty))
                .draw(&painter, QPointF(kListIndent, text->position().y() + text->lineAt(0).y()));
        }
    }
}

// Everything a block's document is made of, read from the block: the first paragraph's formats and
// runs, the paragraphs that follow it, and a table after them.
struct Read {
    QTextBlockFormat firstBlock;
    QTextCharFormat firstChars;
    Runs runs;
    QTextTableFormat table;
    int columns = 0;
    QList<Cell> cells;
    QList<Paragraph> paragraphs;
};

// False where only the rich text is sure to give alike.
bool readBlock(const MarkdownBlock& block, const MarkdownHtml::Colors& colors, const QFont& documentFont,
               Read& out) {
    const QTextCharFormat body = bodyFormat(colors);
    const QBrush link = named(colors.link);
    // Everything is read first: the document changes only once the block is sure to come out alike.
    QTextBlockFormat& firstBlock = out.firstBlock;
    QTextCharFormat& firstChars = out.firstChars;
    Runs& runs = out.runs;
    QTextTableFormat& table = out.table;
    int& columns = out.columns;
    QList<Cell>& cells = out.cells;
    QList<Paragraph>& paragraphs = out.paragraphs;
    firstBlock = leftToRight();
    firstChars = body;
    switch (block.kind()) {
    case MarkdownBlockKind::heading: {
        firstBlock.setTopMargin(block.level() == 1 ? 8 : 4);
        firstChars.setFontWeight(QFont::Bold);
        firstChars.setProperty(QTextFormat::FontPixelSize, block.level() == 1   ? 20
                                                           : block.level() == 2 ? 17
                                                                                : 14);
        bool spaceBefore = true;
        if (!readInline(block.text(), firstChars, runs, spaceBefore) || runs.isEmpty())
            return false;
        setLinkColor(runs, link);
        break;
    }
    case MarkdownBlockKind::paragraph: {
        firstBlock.setLineHeight(130, QTextBlockFormat::ProportionalHeight);
        bool spaceBefore = true;
        if (!readInline(block.text(), firstChars, runs, spaceBefore) || runs.isEmpty())
            return false;
        setLinkColor(runs, link);
        break;
    }
    case MarkdownBlockKind::horizontalRule:
        firstBlock.setTopMargin(0);
        firstBlock.setBottomMargin(0);
        firstBlock.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength());
        break;
    case MarkdownBlockKind::blockquote: {
        if (readQuote(block, named(colors.quoteBar), styleColor(colors.secondary), link, paragraphs))
            break;
        columns = 2;
        table.setBorder(0);
        table.setMargin(0);
        table.setWidth(QTextLength());
        table.setHeight(QTextLength());
        table.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 3), QTextLength()});
        Cell bar;
        bar.format.setBackground(named(colors.quoteBar));
        bar.format.setForeground(body.foreground());
        bar.format.setProperty(QTextFormat::FontPixelSize, 13);
        Cell quote;
        quote.format.setForeground(styleColor(colors.secondary));
        quote.format.setFontItalic(true);
        quote.format.setProperty(QTextFormat::FontPixelSize, 13);
        quote.format.setTopPadding(4);
        quote.format.setBottomPadding(4);
        quote.format.setLeftPadding(10);
        quote.format.setRightPadding(0);
        QTextCharFormat quoteText;
        quoteText.setForeground(quote.format.foreground());
        quoteText.setFontItalic(true);
        quoteText.setProperty(QTextFormat::FontPixelSize, 13);
        if (!readCell(quote, block.text(), quoteText, link) || quote.empty)
            return false;
        cells = {bar, quote};
        break;
    }
    case MarkdownBlockKind::unorderedList:
    case MarkdownBlockKind::orderedList: {
        if (readList(block, documentFont, styleColor(colors.secondary), body.foreground(), link, paragraphs))
            break;
        const bool ordered = block.kind() == MarkdownBlockKind::orderedList;
        columns = 2;
        table.setBorder(0);
        table.setTopMargin(0);
        table.setBottomMargin(0);
        table.setLeftMargin(4);
        table.setRightMargin(0);
        table.setWidth(QTextLength());
        table.setHeight(QTextLength());
        table.setColumnWidthConstraints({QTextLength(), QTextLength()});
        const QStringList items = block.items();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const int below = i + 1 < items.size() ? 3 : 0;
            QTextCharFormat markerText;
            markerText.setForeground(styleColor(colors.secondary));
            markerText.setProperty(QTextFormat::FontPixelSize, 13);
            markerText.setVerticalAlignment(QTextCharFormat::AlignTop);
            Cell marker;
            marker.format.merge(markerText);
            marker.format.setTopPadding(0);
            marker.format.setBottomPadding(below);
            marker.format.setLeftPadding(0);
            marker.format.setRightPadding(6);
            QTextCharFormat itemText = markerText;
            itemText.setForeground(body.foreground());
            Cell item;
            item.format.merge(itemText);
            item.format.setBottomPadding(below);
            const QString number =
                ordered ? QString::number(i + 1) + QLatin1Char('.') : QStringLiteral("\u2022");
            if (!readCell(marker, number, markerText, link) || !readCell(item, items.at(i), itemText, link) ||
                item.empty)
                return false;
            cells << marker << item;
        }
        if (cells.isEmpty())
            return false;
        break;
    }
    case MarkdownBlockKind::table: {
        const QStringList header = block.items();
        const QList<QStringList> rows = block.rows();
        qsizetype count = header.size();
        for (const QStringList& row : rows)
            count = std::max(count, row.size());
        if (count == 0)
            return false;
        columns = int(count);
        table.setBorder(0);
        // The hairline grid is painted over the table (paintMarks) where the rich text's collapsed
        // borders lay, each line centred half a pixel into its cell: the cells' insets and the
        // table's right margin keep every column, row and text where they were. Laying out and
        // painting collapsed borders looked up every neighbouring cell's format over and over.
        table.setMargin(0);
        table.setRightMargin(kGridLine);
        table.setBottomMargin(kGridLine);
        table.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        table.setHeight(QTextLength());
        table.setColumnWidthConstraints(QList<QTextLength>(columns));
        table.setProperty(kGridProperty, named(colors.hairline));
        const qsizetype rowCount = rows.size() + 1;
        auto row = [&](const QStringList& texts, const QBrush& fill, bool head) {
            const bool lastRow = cells.size() / columns + 1 == rowCount;
            QTextCharFormat text;
            if (fill.style() != Qt::NoBrush)
                text.setBackground(fill);
            text.setForeground(body.foreground());
            if (head)
                text.setFontWeight(600);
            text.setProperty(QTextFormat::FontPixelSize, 12);
            for (qsizetype c = 0; c < columns; ++c) {
                Cell cell;
                cell.format.merge(text);
                const qreal half = kGridLine / 2;
                cell.format.setTopPadding(kGridLine + kCellInsetY + half);
                cell.format.setBottomPadding(kCellInsetY - half + (lastRow ? kGridLine : 0));
                cell.format.setLeftPadding(kGridLine + kCellInsetX + half);
                cell.format.setRightPadding(kCellInsetX - half + (c + 1 == columns ? kGridLine : 0));
                if (!readCell(cell, texts.value(c), text, link))
                    return false;
                cells.append(cell);
            }
            return true;
        };
        if (!row(header, named(colors.headerFill), true))
            return false;
        for (qsizetype r = 0; r < rows.size(); ++r)
            if (!row(rows.at(r), r % 2 == 1 ? named(colors.stripeFill) : QBrush(), false))
                return false;
        break;
    }
    case MarkdownBlockKind::codeBlock:
    case MarkdownBlockKind::image:
        return false;
    }

    return true;
}

// Puts what was read into `document`, replacing what it held.
void write(QTextDocument& document, Read& read) {
    QTextBlockFormat& firstBlock = read.firstBlock;
    QTextCharFormat& firstChars = read.firstChars;
    Runs& runs = read.runs;
    QList<Paragraph>& paragraphs = read.paragraphs;
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    if (!paragraphs.isEmpty()) {
        firstBlock = paragraphs.first().format;
        firstChars = paragraphs.first().chars;
        runs = paragraphs.takeFirst().runs;
    }
    cursor.setBlockFormat(firstBlock);
    cursor.setBlockCharFormat(firstChars);
    insertRuns(cursor, runs);
    if (firstBlock.hasProperty(kQuoteBarProperty)) {
        // A document's first paragraph has no space above it, nor its last one below it: the
        // quote's is the document's own (which clearing the document takes away again).
        QTextFrameFormat page = document.rootFrame()->frameFormat();
        page.setTopMargin(kQuotePadding);
        page.setBottomMargin(kQuotePadding);
        document.rootFrame()->setFrameFormat(page);
    }
    for (const Paragraph& next : std::as_const(paragraphs)) {
        cursor.insertBlock(next.format, next.chars);
        insertRuns(cursor, next.runs);
    }
    if (read.columns > 0)
        insertTable(cursor, read.table, read.columns, read.cells);
    cursor.endEditBlock();
}

} // namespace

void MarkdownDocument::paintMarks(QPainter& painter, const QTextDocument& document) {
    const QList<QTextFrame*> frames = document.rootFrame()->childFrames();
    if (!frames.isEmpty()) {
        if (auto* table = qobject_cast<QTextTable*>(frames.first());
            table && table->format().hasProperty(kGridProperty))
            paintGrid(painter, document, *table);
        return;
    }
    QList<std::pair<QTextBlockFormat, const QTextLayout*>> paragraphs;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        paragraphs.append({b.blockFormat(), b.layout()});
    paintParagraphMarks(painter, document.defaultFont(), paragraphs);
}

void MarkdownDocument::paintMarks(QPainter& painter, const DrawnText& drawn) {
    QList<std::pair<QTextBlockFormat, const QTextLayout*>> paragraphs;
    for (qsizetype i = 0; i < drawn.paragraphCount(); ++i)
        paragraphs.append({drawn.format(i), &drawn.layout(i)});
    paintParagraphMarks(painter, drawn.font(), paragraphs);
}

void MarkdownDocument::fill(QTextDocument& document, const MarkdownBlock& block,
                            const MarkdownHtml::Colors& colors) {
    if (!build(document, block, colors))
        document.setHtml(MarkdownHtml::document(block, colors));
    // A short block's text is shaped once, where a table lays its cells out more than once to size
    // its columns and painting would shape it all again; a long one keeps no glyphs it does not show.
    if (document.characterCount() > kGlyphsKeptCharacters)
        return;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        b.layout()->setCacheEnabled(true);
}

bool MarkdownDocument::build(QTextDocument& document, const MarkdownBlock& block,
                             const MarkdownHtml::Colors& colors) {
    Read read;
    if (!readBlock(block, colors, document.defaultFont(), read))
        return false;
    write(document, read);
    return true;
}

std::shared_ptr<DrawnText> MarkdownDocument::drawn(const MarkdownBlock& block,
                                                   const MarkdownHtml::Colors& colors,
                                                   const QFont& documentFont,
                                                   const QTextOption& documentOption) {
    if (block.kind() == MarkdownBlockKind::horizontalRule)
        return nullptr;
    Read read;
    if (!readBlock(block, colors, documentFont, read))
        return nullptr;
    // A paragraph of runs, or none where a layout of its own would not show it alike.
    auto paragraph = [](const QTextBlockFormat& format,
                        const Runs& runs) -> std::optional<DrawnText::Paragraph> {
        DrawnText::Paragraph drawn{format, {}, {}};
        for (const Run& run : runs) {
            // A character a document takes for a paragraph's or a frame's end, or for an object,
            // is not text a layout of its own shows alike.
            for (const QChar c : run.text)
                if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xfdd0) ||
                    c == QChar(0xfdd1) || c == QChar::ObjectReplacementCharacter)
                    return std::nullopt;
            drawn.formats.append({int(drawn.text.size()), int(run.text.size()), run.format});
            drawn.text += run.text;
        }
        // A paragraph the view would cut for display is shown by the document.
        if (drawn.text.size() > theme::LongLineBreaks::kLongestPiece)
            return std::nullopt;
        return drawn;
    };
    if (read.columns > 0) {
        // Only a pipe table: a list or quote that needed a table keeps its document.
        if (block.kind() != MarkdownBlockKind::table || !read.paragraphs.isEmpty())
            return nullptr;
        DrawnText::Table table;
        table.columns = read.columns;
        table.rightMargin = read.table.rightMargin();
        table.bottomMargin = read.table.bottomMargin();
        QTextBlockFormat cellBlock = leftToRight();
        cellBlock.setAlignment(Qt::AlignLeft);
        for (qsizetype i = 0; i < read.cells.size(); ++i) {
            const Cell& cell = read.cells.at(i);
            QTextBlockFormat format = cellBlock;
            if (cell.empty && (i + 1) % read.columns != 0)
                format.setIndent(0);
            const auto text = paragraph(format, cell.runs);
            if (!text)
                return nullptr;
            table.cells.append({*text, cell.format.leftPadding(), cell.format.rightPadding(),
                                cell.format.topPadding(), cell.format.bottomPadding(),
                                cell.format.background()});
        }
        return std::make_shared<DrawnText>(
            table, documentFont, documentOption,
            [brush = read.table.brushProperty(kGridProperty)](QPainter& painter, const DrawnText& drawn) {
                paintGrid(
                    painter, drawn.columnCount(), drawn.rowCount(),
                    [&](int row, int column) { return drawn.cellTextAt(row, column); }, drawn.tableSize(),
                    brush);
            });
    }
    if (read.paragraphs.isEmpty())
        read.paragraphs.append(Paragraph{read.firstBlock, read.firstChars, read.runs});
    QList<DrawnText::Paragraph> paragraphs;
    for (const Paragraph& next : std::as_const(read.paragraphs)) {
        const auto drawn = paragraph(next.format, next.runs);
        if (!drawn)
            return nullptr;
        paragraphs.append(*drawn);
    }
    const bool quote = paragraphs.first().format.hasProperty(kQuoteBarProperty);
    return std::make_shared<DrawnText>(
        paragraphs, documentFont, documentOption, quote ? kQuotePadding : 0, quote ? kQuotePadding : 0,
        [](QPainter& painter, const DrawnText& drawn) { paintMarks(painter, drawn); });
}

} // namespace cadrel::app
