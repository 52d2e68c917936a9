/*
 * Cuts a byte stream into lines ending in LF, CR or CRLF, holding an unfinished line in m_pending
 * between feeds.
 */
#include "core/openrouter/SseLineReader.h"

#include <utility>

namespace cadrel::core {
namespace {

qsizetype nextBreak(const QByteArray& bytes, qsizetype from) {
    for (qsizetype i = from; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\n' || c == '\r')
            return i;
    }
    return -1;
}

} // namespace

QList<QByteArray> SseLineReader::feed(const QByteArray& bytes) {
    QList<QByteArray> lines;
    qsizetype at = 0;
    while (!m_overflowed && at < bytes.size()) {
        // A CRLF may be split across feeds: "a\r" then "\nb\n" gives "a" and "b", with no blank
        // line between.
        if (m_afterCarriageReturn && bytes.at(at) == '\n')
            ++at;
        m_afterCarriageReturn = false;
        const qsizetype end = nextBreak(bytes, at);
        const qsizetype stop = end < 0 ? bytes.size() : end;
        // Checked before appending, so m_pending never exceeds the limit. Lines completed earlier
        // in this feed are still returned, and later feeds read nothing.
        if (m_pending.size() + (stop - at) > m_maxLineBytes) {
            m_overflowed = true;
            m_pending.clear();
            break;
        }
        m_pending.append(bytes.constData() + at, stop - at);
        if (end < 0)
            break;
        lines.append(std::exchange(m_pending, QByteArray()));
        m_afterCarriageReturn = bytes.at(end) == '\r';
        at = end + 1;
    }
    return lines;
}

// The last line may lack a line break, so what is pending is handed out here.
QList<QByteArray> SseLineReader::finish() {
    QList<QByteArray> lines;
    if (!m_pending.isEmpty() && !m_overflowed)
        lines.append(m_pending);
    m_pending.clear();
    m_afterCarriageReturn = false;
    return lines;
}

} // namespace cadrel::core
