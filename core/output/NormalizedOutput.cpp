#include "core/output/NormalizedOutput.h"

#include "core/models/TextRules.h"

#include <QCache>

namespace cadrel::core {

NormalizedOutput NormalizedOutput::read(OutputType type, const OutputNormalizer::Value& value) {
    NormalizedOutput out;
    out.type = type;
    out.value = value;
    switch (type) {
    case OutputType::text:
    case OutputType::markdown:
        out.text = value && value->isString() ? value->toString() : QString();
        out.hasContent = !TextRules::trimHorizontal(out.text).isEmpty();
        break;
    case OutputType::json:
        out.text = OutputNormalizer::prettyJSON(value);
        out.hasContent = OutputNormalizer::hasContent(type, value);
        break;
    case OutputType::code:
        out.code = OutputNormalizer::code(value);
        out.hasContent = !TextRules::trimHorizontal(out.code.code).isEmpty();
        break;
    case OutputType::image:
        out.images = OutputNormalizer::images(value);
        out.hasContent = !out.images.isEmpty();
        break;
    case OutputType::links:
        out.links = OutputNormalizer::links(value);
        out.hasContent = !out.links.isEmpty();
        break;
    case OutputType::grokimagine:
        out.grokItems = OutputNormalizer::grokImagineItems(value);
        out.hasContent = !out.grokItems.isEmpty();
        break;
    case OutputType::mixed:
        out.blocks = OutputNormalizer::mixedBlocks(value);
        out.hasContent = !out.blocks.isEmpty();
        break;
    }
    return out;
}

std::shared_ptr<const NormalizedOutput> NormalizedOutput::cached(OutputType type,
                                                                 const std::optional<QString>& storedText) {
    using Entry = std::shared_ptr<const NormalizedOutput>;
    // Keyed by type, a marker for absent text, and the text; costs are the text lengths (chars).
    static QCache<QString, Entry> cache(8 * 1024 * 1024);
    QString key =
        OutputTypes::rawValue(type) + (storedText ? QLatin1Char('+') + *storedText : QStringLiteral("-"));
    if (Entry* hit = cache.object(key))
        return *hit;
    auto entry =
        std::make_shared<const NormalizedOutput>(read(type, OutputNormalizer::jsonObject(storedText)));
    const qsizetype cost = std::max<qsizetype>(1, key.size());
    cache.insert(key, new Entry(entry), cost);
    return entry;
}

} // namespace cadrel::core
