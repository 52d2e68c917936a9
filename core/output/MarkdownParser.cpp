/*
 * Cuts a markdown text into block spans in one forward pass, and splits table rows into cells.
 * run() repeats step(), which tries the block kinds in a fixed order and hands the line to the
 * first that fits. m_pos and m_end frame the current line, and only advance() moves them, so a
 * span's bounds are taken before moving on. The pass ends when m_pos goes beyond the text's size.
 */
#include "core/output/MarkdownParser.h"

#include "core/models/TextRules.h"

#include "core/output/MarkdownPatterns.h"

#include <limits>

namespace cadrel::core::MarkdownParser {
namespace {

bool startsFence(QStringView line) {
    return line.startsWith(QLatin1String("```"));
}

bool startsQuote(QStringView line) {
    return line.startsWith(QLatin1String("> "));
}

// Cheap first-character tests run before each expression; only lines that can match pay for it.
bool mayBeHeading(QStringView raw) {
    return raw.startsWith(QLatin1Char('#'));
}

bool mayBeRule(QStringView trimmed) {
    return trimmed.startsWith(QLatin1Char('-'));
}

bool isBullet(QStringView raw) {
    return raw.size() >= 2 && (raw.at(0) == QLatin1Char('-') || raw.at(0) == QLatin1Char('*')) &&
           raw.at(1) == QLatin1Char(' ');
}

bool mayBeNumbered(QStringView raw) {
    // With Unicode properties on, \d also matches digits beyond the first 65,536 code points.
    // Those begin with a high surrogate, so it has to pass this test too.
    return !raw.isEmpty() && (raw.at(0).isDigit() || raw.at(0).isHighSurrogate());
}

// Walks the text a line at a time (lines are views into it, never copies) and records where each
// block lies.
class Parser {
public:
    // m_end is set up by reading m_text, which works because m_text is declared before it.
    explicit Parser(QStringView text) : m_text(text), m_end(lineEnd(0)) {}

    QList<MarkdownSpan> run() {
        while (!atEnd())
            step();
        // The spans are moved out, so a parser is good for one run.
        return std::move(m_spans);
    }

private:
    // The text splits into lines at every LF; one that ends in LF has an empty last line.
    bool atEnd() const { return m_pos > m_text.size(); }
    qsizetype lineEnd(qsizetype start) const {
        const qsizetype end = m_text.indexOf(QLatin1Char('\n'), start);
        return end < 0 ? m_text.size() : end;
    }
    QStringView line() const { return m_text.sliced(m_pos, m_end - m_pos); }
    void advance() {
        // For "a\n", size 2, m_pos goes 0, 2, 3: at 2 it is on the empty last line, at 3 it is at
        // the end. m_end is then left alone, as there is no line to measure.
        m_pos = m_end + 1;
        if (!atEnd())
            m_end = lineEnd(m_pos);
    }

    void step() {
        const QStringView raw = line();
        const QStringView trimmed = TextRules::trimHorizontal(raw);
        const MarkdownPatterns& p = MarkdownPatterns::instance();
        // Fences, headings, quotes and list markers are tested on the raw line, so an indented one
        // is not taken; rules and images may be indented. Tables come late, so "# a | b" is a
        // heading even with a separator line below it.
        if (startsFence(raw))
            return codeFence();
        if (mayBeHeading(raw)) {
            if (QRegularExpressionMatch m = p.heading.match(raw); m.hasMatch())
                return emitLine(MarkdownBlockKind::heading, int(m.capturedLength(1)));
        }
        if (startsQuote(raw))
            return emitLine(MarkdownBlockKind::blockquote);
        if (mayBeRule(trimmed) && p.rule.match(trimmed).hasMatch())
            return emitLine(MarkdownBlockKind::horizontalRule);
        if (trimmed.startsWith(QLatin1String("![")) && p.imageLine.match(trimmed).hasMatch())
            return emitLine(MarkdownBlockKind::image);
        if (trimmed.startsWith(QLatin1String("http"), Qt::CaseInsensitive) &&
            p.bareImage.match(trimmed).hasMatch())
            return emitLine(MarkdownBlockKind::image);
        if (isBullet(raw))
            return list(MarkdownBlockKind::unorderedList, p.bullet);
        if (mayBeNumbered(raw) && p.numbered.match(raw).hasMatch())
            return list(MarkdownBlockKind::orderedList, p.numbered);
        if (table(raw))
            return;
        if (trimmed.isEmpty()) {
            advance();
            return;
        }
        paragraph();
    }

    void record(MarkdownBlockKind kind, qsizetype from, qsizetype to, int level = 0) {
        // The narrowing to 32 bits holds because parseBlocks() never passes in a longer text.
        m_spans.append(MarkdownSpan{from, qint32(to - from), kind, quint8(level)});
    }

    void emitLine(MarkdownBlockKind kind, int level = 0) {
        record(kind, m_pos, m_end, level);
        advance();
    }

    void codeFence() {
        const qsizetype from = m_pos;
        qsizetype to = m_end;
        advance();
        // Any line that starts with three backticks closes the block, whatever follows them.
        // Without one the block runs to the text's end. For "```\na\n```" the span is the first 5
        // characters, which leaves the closing fence out.
        while (!atEnd() && !startsFence(line())) {
            to = m_end;
            advance();
        }
        record(MarkdownBlockKind::codeBlock, from, to);
        if (!atEnd())
            advance(); // past the closing fence
    }

    void list(MarkdownBlockKind kind, const QRegularExpression& marker) {
        const qsizetype from = m_pos;
        qsizetype to = m_end;
        // A blank line or a marker of the other kind ends the list, and step() then looks at that
        // line afresh.
        while (!atEnd() && marker.match(line()).hasMatch()) {
            to = m_end;
            advance();
        }
        record(kind, from, to);
    }

    bool table(QStringView raw) {
        // A header row with a separator line under it; the rows are the lines with a pipe that follow.
        if (!raw.contains(QLatin1Char('|')) || m_end >= m_text.size())
            return false;
        qsizetype start = m_end + 1;
        qsizetype end = lineEnd(start);
        if (!MarkdownPatterns::instance().tableSeparator.match(m_text.sliced(start, end - start)).hasMatch())
            return false;
        qsizetype to = m_end;
        qsizetype lines = 1;
        // Back to the header's end, so that the loop counts the separator as the second line. The
        // parser's own position stays put until the table is certain, which leaves the line
        // untouched for the later tests when this returns false.
        end = m_end;
        for (;;) {
            start = end + 1;
            if (start > m_text.size())
                break;
            end = lineEnd(start);
            if (!m_text.sliced(start, end - start).contains(QLatin1Char('|')))
                break;
            to = end;
            ++lines;
        }
        // The separator pattern also accepts a line without a pipe, such as "---". The loop then
        // stops at once with only the header counted, and there is no table.
        if (lines < 2)
            return false;
        record(MarkdownBlockKind::table, m_pos, to);
        while (!atEnd() && m_pos <= to)
            advance();
        return true;
    }

    bool continuesParagraph(QStringView raw) const {
        // These are the lines that break off a paragraph. Image lines and table headers are not
        // among them, so one right below paragraph text joins that paragraph; after a blank line,
        // step() sees it as its own block.
        const MarkdownPatterns& p = MarkdownPatterns::instance();
        const QStringView trimmed = TextRules::trimHorizontal(raw);
        return !trimmed.isEmpty() && !startsFence(raw) && !startsQuote(raw) &&
               !(mayBeHeading(raw) && p.headingStart.match(raw).hasMatch()) && !isBullet(raw) &&
               !(mayBeNumbered(raw) && p.numbered.match(raw).hasMatch()) &&
               !(mayBeRule(trimmed) && p.rule.match(trimmed).hasMatch());
    }

    void paragraph() {
        const qsizetype from = m_pos;
        qsizetype to = -1;
        while (!atEnd() && continuesParagraph(line())) {
            to = m_end;
            advance();
        }
        if (to < 0) {
            advance(); // a "# " line with nothing after the space
            return;
        }
        record(MarkdownBlockKind::paragraph, from, to);
    }

    QStringView m_text;
    // The current line: where it starts and where it ends (its LF, or the text's end).
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    QList<MarkdownSpan> m_spans;
};

} // namespace

MarkdownBlocks parseBlocks(const QString& text) {
    if (text.isEmpty())
        return {};
    // Block lengths are kept in 32 bits.
    const QStringView read =
        QStringView(text).first(std::min<qsizetype>(text.size(), std::numeric_limits<qint32>::max()));
    // What was read is a prefix of the text, so the spans' offsets hold in the whole text stored
    // with them.
    return MarkdownBlocks(text, Parser(read).run());
}

// One outer pipe is taken off each end, as splitting would otherwise add empty cells there: "| a |
// b |" gives "a" and "b", the same as "a | b". Empty cells in between are kept, so columns stay in
// place.
QStringList parseTableRow(QStringView line) {
    if (line.startsWith(QLatin1Char('|')))
        line = line.sliced(1);
    if (line.endsWith(QLatin1Char('|')))
        line.chop(1);
    QStringList cells;
    for (QStringView cell : line.split(QLatin1Char('|')))
        cells.append(TextRules::trimHorizontal(cell).toString());
    return cells;
}

} // namespace cadrel::core::MarkdownParser
