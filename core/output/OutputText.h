#pragma once

#include <QString>
#include <QStringList>

// Text rules of sample outputs. Two trims exist on purpose: "spaces and tabs" (the records'
// TextRules::trimHorizontal) keeps line breaks, "whitespace and newlines" removes them too.
// QString::trimmed() is neither: it knows no Unicode space separators beyond ASCII whitespace.
namespace cadrel::core::OutputText {

// Removes tabs, Unicode separators (spaces, line and paragraph separators), LF, VT, FF, CR and
// U+0085 at both ends.
QString trimWhitespaceAndNewlines(const QString& text);
bool isBlank(const QString& text);

// Splits at LF, VT, FF, CR, CR LF (one break), U+0085, U+2028 and U+2029, and also at `extra`
// when it is not null. Pieces are returned as they are, empty ones included.
QStringList splitAtLineBreaks(const QString& text, QChar extra = QChar());

// The pieces of splitAtLineBreaks, each without spaces and tabs at its ends, empty ones dropped.
QStringList nonEmptyLines(const QString& text, QChar extra = QChar());

} // namespace cadrel::core::OutputText
