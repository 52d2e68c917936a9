#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace cadrel::app {

// Messages between two instances of the application are framed: a four-byte big-endian payload
// length, then the payload. A frame that announces more than the limit is refused before any
// of it is buffered, so a peer cannot make us hold an unbounded amount of memory.
class FrameReader {
public:
    static constexpr qsizetype headerSize = 4;
    static constexpr qsizetype defaultMaxPayloadSize = 4 * 1024 * 1024;

    enum class Status { incomplete, complete, oversized };

    explicit FrameReader(qsizetype maxPayloadSize = defaultMaxPayloadSize)
        : m_maxPayloadSize(maxPayloadSize) {}

    // The framed payload, or nothing when it exceeds the limit.
    static std::optional<QByteArray> encode(const QByteArray& payload,
                                            qsizetype maxPayloadSize = defaultMaxPayloadSize);

    // Takes the bytes received so far; bytes after a complete frame are ignored.
    Status append(QByteArrayView bytes);
    Status status() const { return m_status; }
    // The payload once the status is complete.
    QByteArray payload() const {
        return m_status == Status::complete ? m_buffer.mid(headerSize) : QByteArray();
    }

private:
    qsizetype m_maxPayloadSize;
    qsizetype m_payloadSize = -1;
    QByteArray m_buffer;
    Status m_status = Status::incomplete;
};

} // namespace cadrel::app
