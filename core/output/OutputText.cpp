/*
 * Finds line breaks and blank space by Unicode rules and trims or splits texts by them.
 * isLineBreak is the shared base: the blank test and the trim widen it with tabs and separators,
 * splitting uses it as it stands, and nonEmptyLines cleans the pieces that splitAtLineBreaks
 * returns.
 */
#include "core/output/OutputText.h"

#include "core/models/TextRules.h"

namespace cadrel::core::OutputText {
namespace {

bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isWhitespaceOrNewline(QChar c) {
    // LF, VT, FF, CR and U+0085 are control characters by category, so the separator test below
    // would miss them.
    if (c == QLatin1Char('\t') || isLineBreak(c))
        return true;
    const QChar::Category category = c.category();
    return category == QChar::Separator_Space || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

} // namespace

QString trimWhitespaceAndNewlines(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhitespaceOrNewline(text.at(begin)))
        ++begin;
    while (end > begin && isWhitespaceOrNewline(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool isBlank(const QString& text) {
    for (QChar c : text) {
        if (!isWhitespaceOrNewline(c))
            return false;
    }
    return true;
}

QStringList splitAtLineBreaks(const QString& text, QChar extra) {
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!isLineBreak(c) && (extra.isNull() || c != extra))
            continue;
        pieces.append(text.mid(start, i - start));
        // Skipping the LF keeps "a\r\nb" at two pieces; without it an empty piece would appear
        // between a and b.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // The rest is added even when empty, so "a\n" gives "a" and "", and an empty text gives one
    // empty piece.
    pieces.append(text.mid(start));
    return pieces;
}

QStringList nonEmptyLines(const QString& text, QChar extra) {
    QStringList lines;
    for (const QString& piece : splitAtLineBreaks(text, extra)) {
        const QString trimmed = TextRules::trimHorizontal(piece);
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

} // namespace cadrel::core::OutputText
