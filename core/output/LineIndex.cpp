/*
 * Walks a text from LF to LF and keeps a sparse, ascending list of line starts, then answers
 * line-to-offset and offset-to-line questions by jumping to the last mark at or before the target
 * and searching forward. The two mark lists grow together, and their initial 0 entries mean such a
 * mark exists even for an empty text.
 */
#include "core/output/LineIndex.h"

#include <algorithm>

namespace cadrel::core {

LineIndex LineIndex::of(QByteArrayView text) {
    LineIndex index;
    index.scan(text, 0, 0);
    return index;
}

void LineIndex::extend(QByteArrayView text) {
    if (text.size() <= m_length)
        return;
    // The last line may go on in the new text.
    scan(text, m_lines - 1, m_lastStart);
}

void LineIndex::scan(QByteArrayView text, qsizetype line, qsizetype start) {
    while (true) {
        // A line that extend() rescans and that is already marked gives gaps of 0, so it is not
        // marked twice.
        if (line - m_markLines.last() >= kStride || start - m_markStarts.last() >= kStrideCharacters) {
            m_markLines.append(line);
            m_markStarts.append(start);
        }
        const qsizetype end = text.indexOf('\n', start);
        m_longest = std::max(m_longest, (end < 0 ? text.size() : end) - start);
        if (end < 0)
            break;
        start = end + 1;
        ++line;
    }
    m_lines = line + 1;
    m_lastStart = start;
    m_length = text.size();
}

qsizetype LineIndex::lineStart(QByteArrayView text, qsizetype line) const {
    line = std::clamp<qsizetype>(line, 0, m_lines - 1);
    const qsizetype mark =
        std::upper_bound(m_markLines.cbegin(), m_markLines.cend(), line) - m_markLines.cbegin() - 1;
    qsizetype start = m_markStarts.at(mark);
    for (qsizetype at = m_markLines.at(mark); at < line; ++at)
        start = text.indexOf('\n', start) + 1;
    return start;
}

qsizetype LineIndex::lineOf(QByteArrayView text, qsizetype position) const {
    position = std::clamp<qsizetype>(position, 0, m_length);
    const qsizetype mark =
        std::upper_bound(m_markStarts.cbegin(), m_markStarts.cend(), position) - m_markStarts.cbegin() - 1;
    qsizetype line = m_markLines.at(mark);
    qsizetype start = m_markStarts.at(mark);
    while (line + 1 < m_lines) {
        const qsizetype end = text.indexOf('\n', start);
        if (end < 0 || end >= position)
            break;
        start = end + 1;
        ++line;
    }
    return line;
}

} // namespace cadrel::core
