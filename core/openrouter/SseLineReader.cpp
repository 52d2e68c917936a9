#include "core/openrouter/SseLineReader.h"

namespace cadrel::core {

QList<QByteArray> SseLineReader::feed(const QByteArray& bytes) {
    QList<QByteArray> lines;
    for (const char c : bytes) {
        const bool skipLineFeed = m_afterCarriageReturn && c == '\n';
        m_afterCarriageReturn = false;
        if (skipLineFeed)
            continue;
        if (c == '\n' || c == '\r') {
            lines.append(m_pending);
            m_pending.clear();
            m_afterCarriageReturn = c == '\r';
        } else {
            m_pending.append(c);
        }
    }
    return lines;
}

QList<QByteArray> SseLineReader::finish() {
    QList<QByteArray> lines;
    if (!m_pending.isEmpty())
        lines.append(m_pending);
    m_pending.clear();
    m_afterCarriageReturn = false;
    return lines;
}

} // namespace cadrel::core
