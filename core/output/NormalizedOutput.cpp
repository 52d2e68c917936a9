#include "core/output/NormalizedOutput.h"

#include "core/models/TextRules.h"
#include "core/output/JsonFragments.h"
#include "core/output/JsonStreamFormatter.h"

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
        out.hasContent = !TextRules::isHorizontalBlank(out.text);
        break;
    case OutputType::json:
        out.text = OutputNormalizer::prettyJSON(value);
        out.hasContent = OutputNormalizer::hasJsonContent(out.text);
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

namespace {

using Entry = std::shared_ptr<const NormalizedOutput>;

// Keyed by type, a marker for absent text, and the text; costs are the text lengths (chars).
QCache<QString, Entry>& cache() {
    static QCache<QString, Entry> entries(8 * 1024 * 1024);
    return entries;
}

QString cacheKey(OutputType type, const std::optional<QString>& storedText) {
    return OutputTypes::rawValue(type) + (storedText ? QLatin1Char('+') + *storedText : QStringLiteral("-"));
}

// Long texts are remembered apart, the last few of them, compared with the text itself: a key made
// of a long text would copy and hash it on every lookup.
constexpr qsizetype kLongText = 256 * 1024;
constexpr qsizetype kLongEntries = 2;

struct LongEntry {
    OutputType type;
    QString text;
    Entry entry;
};

QList<LongEntry>& longEntries() {
    static QList<LongEntry> entries;
    return entries;
}

bool isLong(const std::optional<QString>& storedText) {
    return storedText && storedText->size() >= kLongText;
}

} // namespace

std::shared_ptr<const NormalizedOutput>
NormalizedOutput::readStored(OutputType type, const std::optional<QString>& storedText) {
    if (type == OutputType::json && storedText) {
        // Formatted straight from the text: a long output is never held as a parsed tree, nor as
        // a UTF-16 copy of its formatted text.
        if (std::optional<QByteArray> formatted = JsonStreamFormatter::format(*storedText)) {
            auto out = std::make_shared<NormalizedOutput>();
            out->type = type;
            out->hasContent = *formatted != "{}" && *formatted != "[]";
            out->formattedLines = LineIndex::of(*formatted);
            out->formattedJson = std::move(*formatted);
            return out;
        }
    }
    if ((type == OutputType::text || type == OutputType::markdown) && storedText) {
        // Decoded straight to its text: a long one is never held as UTF-8 or as a parsed value too.
        if (std::optional<QString> text = JsonFragments::parseString(*storedText)) {
            auto out = std::make_shared<NormalizedOutput>();
            out->type = type;
            out->text = std::move(*text);
            out->hasContent = !TextRules::isHorizontalBlank(out->text);
            return out;
        }
    }
    if (type == OutputType::links && storedText) {
        // An array of addresses, the usual long form, read straight into the compact list: an
        // address written as it reads (no escapes, nothing to complete) stays a place in the text.
        LinkList links(*storedText);
        const bool read = JsonFragments::parseStringArray(
            *storedText, [&links](const QString& element, qsizetype start, qsizetype length) {
                const QString url = OutputNormalizer::normalizedURL(element);
                if (url.isEmpty())
                    return true;
                if (element.size() == length && url == element)
                    links.appendSlice(start, length);
                else
                    links.append(url);
                return true;
            });
        if (read) {
            auto out = std::make_shared<NormalizedOutput>();
            out->type = type;
            out->links = std::move(links);
            out->hasContent = !out->links.isEmpty();
            return out;
        }
    }
    if (type == OutputType::links) {
        NormalizedOutput out = read(type, OutputNormalizer::jsonObject(storedText));
        out.value.reset();
        return std::make_shared<const NormalizedOutput>(std::move(out));
    }
    return std::make_shared<const NormalizedOutput>(read(type, OutputNormalizer::jsonObject(storedText)));
}

std::shared_ptr<const NormalizedOutput> NormalizedOutput::lookup(OutputType type,
                                                                 const std::optional<QString>& storedText) {
    if (isLong(storedText)) {
        for (const LongEntry& known : longEntries())
            if (known.type == type && (known.text.isSharedWith(*storedText) || known.text == *storedText))
                return known.entry;
        return nullptr;
    }
    const Entry* hit = cache().object(cacheKey(type, storedText));
    return hit ? *hit : nullptr;
}

void NormalizedOutput::remember(OutputType type, const std::optional<QString>& storedText, Entry entry) {
    if (isLong(storedText)) {
        QList<LongEntry>& entries = longEntries();
        entries.prepend({type, *storedText, std::move(entry)});
        if (entries.size() > kLongEntries)
            entries.removeLast();
        return;
    }
    QString key = cacheKey(type, storedText);
    const qsizetype cost = std::max<qsizetype>(1, key.size());
    cache().insert(key, new Entry(std::move(entry)), cost);
}

std::shared_ptr<const NormalizedOutput> NormalizedOutput::cached(OutputType type,
                                                                 const std::optional<QString>& storedText) {
    if (Entry hit = lookup(type, storedText))
        return hit;
    Entry entry = readStored(type, storedText);
    remember(type, storedText, entry);
    return entry;
}

} // namespace cadrel::core
