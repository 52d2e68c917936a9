/*
 * Reads a block's parts out of its span of the shared text each time they are asked for. Each
 * accessor looks at the kind first and gives an empty value for a kind it does not serve. The
 * shared patterns are matched again here, so a change to one affects both where blocks are found
 * and what they show.
 */
#include "core/output/MarkdownBlock.h"

#include "core/models/TextRules.h"

#include "core/output/MarkdownParser.h"
#include "core/output/MarkdownPatterns.h"

namespace cadrel::core {
namespace {

QStringView firstLine(QStringView lines) {
    const qsizetype end = lines.indexOf(QLatin1Char('\n'));
    return end < 0 ? lines : lines.first(end);
}

} // namespace

MarkdownBlock::MarkdownBlock(QString source, MarkdownSpan span) : m_source(std::move(source)), m_span(span) {}

QStringView MarkdownBlock::lines() const {
    // The span must lie inside the source, as sliced() does not clip. The view points into the
    // text's own storage, so it must not be kept after the last string sharing that text is gone.
    return QStringView(m_source).sliced(m_span.start, m_span.length);
}

QString MarkdownBlock::text() const {
    const QStringView all = lines();
    switch (kind()) {
    case MarkdownBlockKind::heading:
        // Level 2 drops three characters, the two marks and the space, so "## Title" gives
        // "Title". The match is used rather than the line because it stops before a trailing CR.
        return MarkdownPatterns::instance().heading.match(all).captured(0).mid(level() + 1);
    case MarkdownBlockKind::paragraph:
        return all.toString().replace(QLatin1Char('\n'), QLatin1Char(' '));
    case MarkdownBlockKind::blockquote:
        // The parser makes a quote only of a line that starts with "> ", hence the fixed 2.
        return all.mid(2).toString();
    case MarkdownBlockKind::codeBlock: {
        // The lines after the opening fence.
        const qsizetype fenceEnd = all.indexOf(QLatin1Char('\n'));
        // A fence with no line after it has no code. The closing fence is not part of the span, so
        // nothing is cut from the end.
        return fenceEnd < 0 ? QString() : all.sliced(fenceEnd + 1).toString();
    }
    default:
        return {};
    }
}

QString MarkdownBlock::language() const {
    if (kind() != MarkdownBlockKind::codeBlock)
        return {};
    const QStringView language = TextRules::trimHorizontal(firstLine(lines()).mid(3));
    return language.isEmpty() ? QStringLiteral("plaintext") : language.toString();
}

QStringList MarkdownBlock::items() const {
    QStringList items;
    switch (kind()) {
    case MarkdownBlockKind::unorderedList:
    case MarkdownBlockKind::orderedList: {
        const MarkdownPatterns& p = MarkdownPatterns::instance();
        const QRegularExpression& marker = kind() == MarkdownBlockKind::orderedList ? p.numbered : p.bullet;
        for (QStringView line : lines().split(QLatin1Char('\n')))
            items.append(line.mid(marker.match(line).capturedLength(0)).toString());
        break;
    }
    case MarkdownBlockKind::table:
        items = MarkdownParser::parseTableRow(firstLine(lines()));
        break;
    default:
        break;
    }
    return items;
}

QList<QStringList> MarkdownBlock::rows() const {
    QList<QStringList> rows;
    if (kind() != MarkdownBlockKind::table)
        return rows;
    // The header and the separator line come first.
    const QList<QStringView> all = lines().split(QLatin1Char('\n'));
    // A table of only a header and a separator gives no rows.
    for (qsizetype i = 2; i < all.size(); ++i)
        rows.append(MarkdownParser::parseTableRow(all.at(i)));
    return rows;
}

QString MarkdownBlock::alt() const {
    if (kind() != MarkdownBlockKind::image)
        return {};
    return MarkdownPatterns::instance().imageLine.match(TextRules::trimHorizontal(lines())).captured(1);
}

QString MarkdownBlock::url() const {
    if (kind() != MarkdownBlockKind::image)
        return {};
    // An image line's address, or the line itself when it is a bare image address.
    const QStringView line = TextRules::trimHorizontal(lines());
    // The line is trimmed as it was when the parser matched it; an indented image would otherwise
    // miss the pattern, which is anchored at both ends.
    const QRegularExpressionMatch m = MarkdownPatterns::instance().imageLine.match(line);
    return m.hasMatch() ? m.captured(2) : line.toString();
}

} // namespace cadrel::core
