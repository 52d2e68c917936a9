#include "app/common/FoldedTexts.h"

#include "core/models/TextRules.h"

#include <string.h>

namespace cadrel::app {
namespace {

// Lower-cases plain ASCII into `out` (as many bytes as `in`); false, with `out` partly written,
// when `in` holds anything else or a carriage return (whose line end folds to a line feed).
bool foldAscii(QByteArrayView in, char* out) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
    unsigned char seen = 0;
    bool carriageReturn = false;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const unsigned char c = bytes[i];
        seen |= c;
        carriageReturn |= c == '\r';
        out[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return seen < 0x80 && !carriageReturn;
}

// The bytes a text with these sizes takes (its size() once it points at them).
qsizetype footprint(const FoldedText& text) {
    return qsizetype(text.titleSize) + text.descriptionSize + text.textSize + 2;
}

} // namespace

QByteArray FoldedTexts::fold(QByteArrayView utf8) {
    QByteArray folded(utf8.size(), Qt::Uninitialized);
    if (foldAscii(utf8, folded.data()))
        return folded;
    return core::TextRules::searchFolded(QString::fromUtf8(utf8)).toUtf8();
}

char* FoldedTexts::reserve(qsizetype size, FoldedText& into) {
    if (m_chunkCapacity - m_chunkUsed < size) {
        // A text larger than half a chunk gets a chunk of its own; the current one stays current.
        if (size > chunkSize / 2) {
            std::shared_ptr<char[]> own(new char[size_t(size)]);
            m_allocatedBytes += size;
            m_liveBytes += size;
            into.chunk = own;
            into.bytes = own.get();
            return own.get();
        }
        m_chunk.reset(new char[size_t(chunkSize)]);
        m_chunkUsed = 0;
        m_chunkCapacity = chunkSize;
        m_allocatedBytes += chunkSize;
    }
    char* at = m_chunk.get() + m_chunkUsed;
    m_chunkUsed += size;
    m_liveBytes += size;
    into.chunk = m_chunk;
    into.bytes = at;
    return at;
}

FoldedText FoldedTexts::add(const QString& title, const QString& description, QByteArrayView bodyUtf8) {
    const QByteArray foldedTitle = core::TextRules::searchFolded(title).toUtf8();
    const QByteArray foldedDescription = core::TextRules::searchFolded(description).toUtf8();
    FoldedText text;
    text.titleSize = quint32(foldedTitle.size());
    text.descriptionSize = quint32(foldedDescription.size());
    text.textSize = quint32(bodyUtf8.size());
    char* out = reserve(footprint(text), text);
    memcpy(out, foldedTitle.constData(), size_t(foldedTitle.size()));
    out += foldedTitle.size();
    *out++ = '\0';
    memcpy(out, foldedDescription.constData(), size_t(foldedDescription.size()));
    out += foldedDescription.size();
    *out++ = '\0';
    // Bodies are folded straight into the buffer when they are plain ASCII (the usual case).
    if (foldAscii(bodyUtf8, out))
        return text;
    const QByteArray foldedBody = fold(bodyUtf8);
    if (foldedBody.size() == bodyUtf8.size()) {
        memcpy(out, foldedBody.constData(), size_t(foldedBody.size()));
        return text;
    }
    // Folding changed the length: the room reserved is waste.
    release(text);
    FoldedText sized;
    sized.titleSize = text.titleSize;
    sized.descriptionSize = text.descriptionSize;
    sized.textSize = quint32(foldedBody.size());
    out = reserve(footprint(sized), sized);
    memcpy(out, text.bytes, size_t(text.titleSize + text.descriptionSize + 2));
    memcpy(out + text.titleSize + text.descriptionSize + 2, foldedBody.constData(),
           size_t(foldedBody.size()));
    return sized;
}

FoldedText FoldedTexts::copy(const FoldedText& text) {
    FoldedText copied;
    copied.titleSize = text.titleSize;
    copied.descriptionSize = text.descriptionSize;
    copied.textSize = text.textSize;
    if (text.bytes)
        memcpy(reserve(footprint(copied), copied), text.bytes, size_t(footprint(copied)));
    return copied;
}

} // namespace cadrel::app
