#pragma once

#include <QByteArray>
#include <QList>

namespace cadrel::core {

// Cuts a byte stream into lines as the bytes arrive, at a line feed, a carriage return or the pair
// carriage return and line feed, also when the pair is split between two reads. Lines are bytes
// without their terminator, so a character split between reads stays whole. A line longer than
// `maxLineBytes` is never held: the reader stops there and reports overflowed().
class SseLineReader {
public:
    explicit SseLineReader(qsizetype maxLineBytes = 1 << 20) : m_maxLineBytes(maxLineBytes) {}

    // The lines completed by these bytes.
    QList<QByteArray> feed(const QByteArray& bytes);
    // The unterminated rest, once the stream has ended (empty list when there is none).
    QList<QByteArray> finish();
    bool overflowed() const { return m_overflowed; }

private:
    qsizetype m_maxLineBytes;
    QByteArray m_pending;
    bool m_afterCarriageReturn = false;
    bool m_overflowed = false;
};

} // namespace cadrel::core
