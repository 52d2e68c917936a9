/*
 * Splits the search text into tag terms and words, and works out from plain strings whether a tag
 * chip is on and what a click on it leaves in the search.
 */
#include "app/library-model/LibrarySearch.h"

#include "core/models/TextRules.h"

namespace cadrel::app::LibrarySearch {
namespace {

bool isHorizontalSpace(QChar c) {
    return c == u' ' || c == u'\t';
}

} // namespace

ParsedSearch parseSearch(const QString& text) {
    ParsedSearch parsed;
    QStringList words;
    for (const QString& piece : text.split(u' ', Qt::SkipEmptyParts)) {
        // "#work  draft #" gives the tag term "work" and the free text "draft #"; the double space
        // leaves no empty word.
        if (piece.startsWith(u'#') && core::TextRules::characterCount(piece) >= 2)
            parsed.tagTerms.append(piece.mid(1));
        else
            words.append(piece);
    }
    parsed.freeText = words.join(u' ');
    return parsed;
}

QString trimmedHorizontal(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Text of blanks only ends with begin == end, so the second loop does nothing and the result
    // is empty.
    while (begin < end && isHorizontalSpace(text.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool isTagActive(const QString& tag, const QString& searchQuery) {
    return QString(u'#' + tag).compare(trimmedHorizontal(searchQuery), Qt::CaseInsensitive) == 0;
}

QString searchAfterTagTap(const QString& tag, const QString& searchQuery) {
    return isTagActive(tag, searchQuery) ? QString() : QString(u'#' + tag);
}

} // namespace cadrel::app::LibrarySearch
