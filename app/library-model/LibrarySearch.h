#pragma once

#include <QString>
#include <QStringList>

namespace cadrel::app {

// The search text of the prompt list split into #tag terms and free text.
struct ParsedSearch {
    QStringList tagTerms; // in the order typed, letter case kept, without "#"
    QString freeText;     // the other words joined by one space

    friend bool operator==(const ParsedSearch&, const ParsedSearch&) = default;
};

namespace LibrarySearch {

// Pieces are separated by U+0020 only. A piece of "#" and at least one more user-perceived
// character is a tag term; "#" alone is a word.
ParsedSearch parseSearch(const QString& text);

// Spaces and tabs removed from both ends; line breaks stay.
QString trimmedHorizontal(const QString& text);

// Whether a sidebar tag chip shows as active: the trimmed search text is "#" and the tag, ignoring
// case.
bool isTagActive(const QString& tag, const QString& searchQuery);
// The search text after a tag chip click: cleared when the chip is active, "#tag" otherwise. Uses
// the same case-insensitive test as isTagActive, so a chip that looks active always clears.
QString searchAfterTagTap(const QString& tag, const QString& searchQuery);

} // namespace LibrarySearch

} // namespace cadrel::app
