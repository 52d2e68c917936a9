#pragma once

#include <QString>
#include <QStringList>

namespace cadrel::core {

// The text rules every record follows: a "character" is a user-perceived character (an extended
// grapheme cluster), and names compare equal when they are canonically equivalent.
namespace TextRules {

// Removes tabs and Unicode space separators (category Zs) at both ends; line breaks stay.
QString trimHorizontal(const QString& text);
QStringView trimHorizontal(QStringView text);
bool isHorizontalBlank(const QString& text);

// The first `count` grapheme clusters of `text` (fewer when it is shorter).
QString leadingCharacters(const QString& text, int count);
qsizetype characterCount(const QString& text);

// The key under which canonically equivalent strings meet (Unicode normalisation form C).
QString canonical(const QString& text);
bool canonicallyEqual(const QString& a, const QString& b);

// The form in which searches compare texts: lower-cased (the default Unicode case mapping, no
// locale) and composed as canonical() is, so a query finds a text that reads the same however its
// accents were written (an e followed by a combining acute, or the one precomposed letter), and
// with every CR LF and lone CR made a line feed, so lines match however their ends are written.
// The folded query is looked for in the folded text.
QString searchFolded(const QString& text);

} // namespace TextRules
} // namespace cadrel::core
