#pragma once

#include <QByteArray>
#include <QList>

namespace cadrel::core {

// Cuts a byte stream into lines as the bytes arrive, at a line feed, a carriage return or the pair
// carriage return and line feed, also when the pair is split between two reads. Lines are bytes
// without their terminator, so a character split between reads stays whole.
class SseLineReader {
public:
    // The lines completed by these bytes.
    QList<QByteArray> feed(const QByteArray& bytes);
    // The unterminated rest, once the stream has ended (empty list when there is none).
    QList<QByteArray> finish();

private:
    QByteArray m_pending;
    bool m_afterCarriageReturn = false;
};

} // namespace cadrel::core
