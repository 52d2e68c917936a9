#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace cadrel::theme {

// Where a text view breaks a long line for display only. Qt lays out a paragraph as a whole, and
// its line breaking scans ahead to the next break opportunity for every wrapped line: a run with
// no blank or hyphen (base64, minified JSON, a long token) costs the square of its length, and any
// paragraph of a megabyte holds the window's thread for seconds on each keystroke. Cut into pieces
// of a bounded length, each laid out on its own as it comes into view, both costs stay small.
class LongLineBreaks {
public:
    // No piece of a line is longer than this many UTF-16 units.
    static constexpr qsizetype kLongestPiece = 2048;

    // The positions at which a line longer than `longest` is cut, ascending: each is the index of
    // the first character of a new piece, never 0, never at or next to a '\n'. A cut goes after
    // the last blank or hyphen in the second half of the piece when there is one, so words stay
    // whole; otherwise at the limit, moved back so that it splits no surrogate pair and leaves no
    // combining mark at the start of a piece.
    static QList<qsizetype> cuts(QStringView text, qsizetype longest = kLongestPiece);

    // The text with every line end as one '\n', as a text box takes it: CR LF (a file or a
    // clipboard from another system), a lone CR and U+2029 each end one line.
    static QString withNewlines(const QString& text);

    // For a label that wraps (and so lays out its whole text at once): the text, or when it is
    // longer than `longest` its start followed by an ellipsis, no surrogate pair split.
    static QString shownStart(const QString& text, qsizetype longest = kLongestPiece);

    // For a one-line label or row: shownStart(text) with each line end (CR LF counting as one)
    // shown as a space. Laid out as it is, a line end would make the line two, half cut off.
    static QString onOneLine(const QString& text);

    // For a label that wraps at blanks only: shownStart(text) with a zero-width space after every
    // `run` characters of a longer run without blank or hyphen, so that such a run wraps rather
    // than making the label (and the window around it) as wide as itself.
    static QString shownInLabel(const QString& text, qsizetype run = 32);
};

} // namespace cadrel::theme
