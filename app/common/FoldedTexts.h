#pragma once

#include "app/common/FoldedText.h"

#include <QByteArray>
#include <QString>

namespace cadrel::app {

// The buffer the library's lower-cased search texts live in: large chunks filled one prompt after
// another, rather than a string per field per prompt. Texts are lower-cased once, straight from the
// stored UTF-8 (no decoded copy of a body is made when it is plain ASCII). A chunk goes when no
// FoldedText refers to it any more; compact() moves the live texts into fresh chunks.
class FoldedTexts {
public:
    // The title and description as stored, the body as its UTF-8 bytes.
    FoldedText add(const QString& title, const QString& description, QByteArrayView bodyUtf8);
    // A text already folded, copied into this buffer (compacting).
    FoldedText copy(const FoldedText& text);
    // A text no longer used (its bytes count as waste until its chunk goes or is compacted).
    void release(const FoldedText& text) { m_liveBytes -= text.size(); }
    // Counts another buffer's chunks as this one's (its texts now belong to this buffer's users).
    void adopt(const FoldedTexts& other) {
        m_allocatedBytes += other.m_allocatedBytes;
        m_liveBytes += other.m_liveBytes;
    }
    // Whether most of the chunks' bytes are waste.
    bool isWasteful() const { return m_allocatedBytes > 2 * m_liveBytes + chunkSize; }
    qsizetype liveBytes() const { return m_liveBytes; }
    qsizetype allocatedBytes() const { return m_allocatedBytes; }

    // Folds as core::TextRules::searchFolded does, UTF-8 in and out.
    static QByteArray fold(QByteArrayView utf8);

    static constexpr qsizetype chunkSize = 1 << 20;

private:
    // Room for `size` bytes; the caller fills them and the FoldedText that points at them.
    char* reserve(qsizetype size, FoldedText& into);

    std::shared_ptr<char[]> m_chunk;
    qsizetype m_chunkUsed = 0;
    qsizetype m_chunkCapacity = 0;
    qsizetype m_allocatedBytes = 0;
    qsizetype m_liveBytes = 0;
};

} // namespace cadrel::app
