#pragma once

#include <QString>
#include <QtGlobal>

#include <algorithm>

namespace cadrel::core {

// How much of a model's answer the application takes in, and how long it waits. An answer comes
// from outside and may never end, send one endless line or trickle bytes forever; past these
// bounds a run ends with a message instead of growing or waiting without end.
struct StreamLimits {
    // Characters of answer text one run keeps.
    qsizetype maxAnswerCharacters = 1'000'000;
    // Bytes of one event line of a streamed answer (a normal one holds a few words).
    qsizetype maxLineBytes = 1 << 20;
    // Bytes of a whole (not streamed) image answer, its base64 images included.
    qsizetype maxImageAnswerBytes = 32 << 20;
    // Bytes the network layer holds for a stream before it stops reading from the peer: a fast
    // answer then waits in the peer's socket while the reader is busy, instead of piling up here.
    qsizetype readBufferBytes = 256 << 10;
    // Bytes of a streamed answer read in one turn of the event loop; the rest waits for the next
    // turn, so a fast answer is taken in at the pace the window can paint and take keys.
    qsizetype readSliceBytes = 32 << 10;
    // A streamed answer that completes no line for this long has stopped answering.
    int stallTimeoutMs = 60'000;
    // No byte at all for this long: the request is given up (text, image models).
    int textTransferTimeoutMs = 60'000;
    int imageTransferTimeoutMs = 120'000;

    // How many characters of `piece` an answer already holding `kept` characters takes: all of
    // them, or what fits under maxAnswerCharacters when the answer is cut off there (never half a
    // surrogate pair).
    qsizetype fittingPart(qsizetype kept, const QString& piece) const {
        const qsizetype room = std::max<qsizetype>(maxAnswerCharacters - kept, 0);
        if (piece.size() <= room)
            return piece.size();
        qsizetype keep = room;
        if (keep > 0 && piece.at(keep - 1).isHighSurrogate())
            --keep;
        return keep;
    }
};

} // namespace cadrel::core
