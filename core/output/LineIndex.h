#pragma once

#include <QByteArrayView>
#include <QList>

namespace cadrel::core {

// Where the lines of a UTF-8 text start, kept sparsely: a line start is recorded every kStride lines (and
// more often among long lines), the others are found by scanning forward from the one before, so
// a text of millions of lines costs a few bytes per kStride lines. It does not keep the text: each
// question is asked with the text it was built from. Building it reads the whole text once, so a
// long text is indexed off the UI thread.
class LineIndex {
public:
    static constexpr qsizetype kStride = 32;
    // Recorded starts are at most this far apart unless one line is longer.
    static constexpr qsizetype kStrideCharacters = 64 * 1024;

    LineIndex() = default;
    static LineIndex of(QByteArrayView text);

    // Takes in the rest of a text that grew from the one indexed.
    void extend(QByteArrayView text);

    qsizetype lineCount() const { return m_lines; }
    qsizetype indexedLength() const { return m_length; }
    // The length of the longest line, in bytes.
    qsizetype longestLine() const { return m_longest; }
    qsizetype lineStart(QByteArrayView text, qsizetype line) const;
    // The line holding `position` (a position just after a line break starts the next line).
    qsizetype lineOf(QByteArrayView text, qsizetype position) const;

private:
    void scan(QByteArrayView text, qsizetype line, qsizetype start);

    QList<qsizetype> m_markLines{0};
    QList<qsizetype> m_markStarts{0};
    qsizetype m_lines = 1;
    qsizetype m_lastStart = 0;
    qsizetype m_length = 0;
    qsizetype m_longest = 0;
};

} // namespace cadrel::core
