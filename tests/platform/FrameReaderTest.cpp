/*
 * Checks a frame format of a length header followed by the payload, from encoding to reassembly.
 * encode gives no frame for a payload above the limit; append takes bytes in pieces and reports
 * incomplete, complete or oversized. Bytes that follow a complete or refused frame change neither
 * the status nor the payload.
 */
#include "app/platform/FrameReader.h"

#include <gtest/gtest.h>

using cadrel::app::FrameReader;
using Status = FrameReader::Status;

TEST(FrameReader, ReassemblesAFrameFromAnySplit) {
    const QByteArray payload = QByteArrayLiteral("{\"links\":[],\"saveSelection\":false}");
    const QByteArray frame = *FrameReader::encode(payload);
    ASSERT_EQ(frame.size(), payload.size() + FrameReader::headerSize);

    // Sizes 3, 4 and 5 end the first piece just before, at and just after the end of the four-byte
    // header.
    for (qsizetype chunk : {qsizetype(1), qsizetype(3), qsizetype(4), qsizetype(5), frame.size()}) {
        FrameReader reader;
        Status status = Status::incomplete;
        for (qsizetype offset = 0; offset < frame.size(); offset += chunk) {
            EXPECT_EQ(status, Status::incomplete) << "chunk " << chunk;
            status = reader.append(QByteArrayView(frame).sliced(offset, qMin(chunk, frame.size() - offset)));
        }
        EXPECT_EQ(status, Status::complete) << "chunk " << chunk;
        EXPECT_EQ(reader.payload(), payload) << "chunk " << chunk;
    }
}

TEST(FrameReader, EmptyPayloadAndTrailingBytes) {
    FrameReader empty;
    EXPECT_EQ(empty.append(*FrameReader::encode({})), Status::complete);
    EXPECT_TRUE(empty.payload().isEmpty());

    FrameReader reader;
    EXPECT_EQ(reader.append(*FrameReader::encode("ab") + "garbage"), Status::complete);
    EXPECT_EQ(reader.append("more"), Status::complete);
    EXPECT_EQ(reader.payload(), "ab");
}

TEST(FrameReader, RefusesOversizedFramesFromTheHeaderAlone) {
    EXPECT_FALSE(FrameReader::encode(QByteArray(11, 'x'), 10).has_value());
    EXPECT_TRUE(FrameReader::encode(QByteArray(10, 'x'), 10).has_value());

    FrameReader reader(10);
    // Only the announced length is known: the reader must refuse before the payload arrives.
    EXPECT_EQ(reader.append(QByteArray::fromHex("0000000b")), Status::oversized);
    EXPECT_EQ(reader.append(QByteArray(11, 'x')), Status::oversized);
    EXPECT_TRUE(reader.payload().isEmpty());

    FrameReader huge;
    // Read as a signed 32-bit number this length would be -1 and slip under the limit.
    EXPECT_EQ(huge.append(QByteArray::fromHex("ffffffff")), Status::oversized);

    FrameReader limit(10);
    // The limit is inclusive: 10 bytes pass where 11 were refused.
    EXPECT_EQ(limit.append(*FrameReader::encode(QByteArray(10, 'x'), 10)), Status::complete);
}
