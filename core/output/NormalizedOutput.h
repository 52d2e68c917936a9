#pragma once

#include "core/models/OutputType.h"
#include "core/output/LineIndex.h"
#include "core/output/LinkList.h"
#include "core/output/OutputNormalizer.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace cadrel::core {

// One stored sample output read for its output type: what the renderer of that type draws and
// whether there is anything to draw. Only the reader of the type runs.
struct NormalizedOutput {
    OutputType type = OutputType::text;
    // The decoded value; absent for a text, markdown or links read from a stored text (only what
    // they show is kept).
    OutputNormalizer::Value value;
    bool hasContent = false;

    QString text; // text and markdown: the string; json given as a value: the formatted text
    // json read from a stored object or array: the formatted text in UTF-8 and where its lines
    // start, made as the text is read (no parsed value is built or kept).
    QByteArray formattedJson;
    LineIndex formattedLines;
    OutputNormalizer::CodeSample code;
    QList<OutputNormalizer::ImageItem> images;
    LinkList links;
    QList<OutputNormalizer::GrokImagineItem> grokItems;
    QList<OutputNormalizer::MixedBlock> blocks;

    static NormalizedOutput read(OutputType type, const OutputNormalizer::Value& value);

    // Decodes and reads a stored JSON text, remembering recent results per (type, text) so that
    // redrawing the same prompt reads nothing again. Main thread only.
    static std::shared_ptr<const NormalizedOutput> cached(OutputType type,
                                                          const std::optional<QString>& storedText);
    // The remembered result for (type, text), or null; and remembering one read elsewhere (a long
    // text read on a worker thread with readStored). Main thread only.
    static std::shared_ptr<const NormalizedOutput> lookup(OutputType type,
                                                          const std::optional<QString>& storedText);
    static void remember(OutputType type, const std::optional<QString>& storedText,
                         std::shared_ptr<const NormalizedOutput> entry);
    // Decodes and reads a stored JSON text without the cache (any thread).
    static std::shared_ptr<const NormalizedOutput> readStored(OutputType type,
                                                              const std::optional<QString>& storedText);
};

} // namespace cadrel::core
