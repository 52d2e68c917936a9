/*
 * Builds length-prefixed frames and reassembles them from chunks of any size. Appending first
 * fills the header and then the payload, both in one buffer, and once the status has left
 * incomplete further bytes change nothing.
 */
#include "app/platform/FrameReader.h"

#include <QtEndian>

namespace cadrel::app {

std::optional<QByteArray> FrameReader::encode(const QByteArray& payload, qsizetype maxPayloadSize) {
    if (payload.size() > maxPayloadSize)
        return std::nullopt;
    QByteArray frame(headerSize, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), frame.data());
    frame.append(payload);
    return frame;
}

FrameReader::Status FrameReader::append(QByteArrayView bytes) {
    if (m_status != Status::incomplete)
        return m_status;
    if (m_payloadSize < 0) {
        // The header may arrive split: with 3 of its 4 bytes buffered, one is taken here and the
        // rest of the chunk is left for the payload.
        const qsizetype headerPart = qMin(headerSize - m_buffer.size(), bytes.size());
        m_buffer.append(bytes.first(headerPart));
        bytes = bytes.sliced(headerPart);
        if (m_buffer.size() < headerSize)
            return m_status;
        const quint32 announced = qFromBigEndian<quint32>(m_buffer.constData());
        // Compared in 64 bits, so a huge length cannot turn negative where qsizetype has 32.
        if (qint64(announced) > qint64(m_maxPayloadSize)) {
            m_buffer.clear();
            return m_status = Status::oversized;
        }
        m_payloadSize = qsizetype(announced);
        m_buffer.reserve(headerSize + m_payloadSize);
    }
    const qsizetype missing = headerSize + m_payloadSize - m_buffer.size();
    m_buffer.append(bytes.first(qMin(missing, bytes.size())));
    // An announced length of 0 completes here with the header alone.
    if (m_buffer.size() == headerSize + m_payloadSize)
        m_status = Status::complete;
    return m_status;
}

} // namespace cadrel::app
