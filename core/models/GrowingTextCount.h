#pragma once

#include <QString>

namespace cadrel::core {

// The number of user-perceived characters (extended grapheme clusters) of a text that only grows
// at its end, kept without walking again what was counted before. Where a cluster boundary falls
// can depend on much of what precedes it (emoji sequences, flag pairs, and the script a run of
// shared characters takes from before it), so a count is resumed only from a boundary right after a
// plain letter of a script whose boundaries follow the general rules (Latin, Cyrillic, Greek, Han,
// Kana, Hebrew, Arabic and a few more), splitting again from that letter: nothing later can move
// that boundary, and from the letter on the text splits exactly as within the whole. The result is
// always TextRules::characterCount of the whole text; a text without such a letter is counted from
// its start.
class GrowingTextCount {
public:
    // `text` must start with the text given to the previous call since the last reset().
    qsizetype count(QStringView text);
    // For a text that changed other than at its end (cleared, replaced).
    void reset();

private:
    qsizetype m_resumeFrom = 0; // a boundary right after a plain letter, or 0
    qsizetype m_before = 0;     // clusters wholly before m_resumeFrom
};

} // namespace cadrel::core
