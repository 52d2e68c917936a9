#pragma once

#include <QByteArrayView>

#include <memory>

namespace cadrel::app {

// One prompt's searchable texts, folded as core::TextRules::searchFolded does, as UTF-8, laid end to end in a
// shared buffer (FoldedTexts): title, a NUL, description, a NUL, body. A byte search finds exactly the
// substrings a search of the folded strings would. Holding it keeps its bytes alive.
struct FoldedText {
    std::shared_ptr<const char[]> chunk;
    const char* bytes = nullptr;
    quint32 titleSize = 0;
    quint32 descriptionSize = 0;
    quint32 textSize = 0;

    QByteArrayView title() const { return {bytes, qsizetype(titleSize)}; }
    QByteArrayView description() const { return {bytes + titleSize + 1, qsizetype(descriptionSize)}; }
    QByteArrayView text() const { return {bytes + titleSize + descriptionSize + 2, qsizetype(textSize)}; }
    // The three texts with their separators.
    QByteArrayView all() const { return {bytes, size()}; }
    qsizetype size() const { return bytes ? qsizetype(titleSize) + descriptionSize + textSize + 2 : 0; }
};

} // namespace cadrel::app
