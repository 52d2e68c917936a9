/*
 * Turns a JSON array of typed blocks into drafts and back, and supplies the word, label and glyph
 * of each block type. drafts() reads through draftFrom() and jsonBlocks() writes through
 * jsonBlock(); both leave out entries they cannot use. The words from rawValue() tie the two
 * directions together. A trip through a draft is not exact: link lists become lines of addresses,
 * and JSON content comes back as a string.
 */
#include "core/output/MixedBlockDraft.h"

#include "core/models/TextRules.h"
#include "core/output/JsonFragments.h"
#include "core/output/OutputText.h"

namespace cadrel::core {
namespace {

using BlockType = MixedBlockDraft::BlockType;

QJsonArray urlObjects(const QStringList& urls) {
    QJsonArray out;
    for (const QString& url : urls)
        out.append(QJsonObject{{QStringLiteral("url"), url}});
    return out;
}

// Works for any item type with a url member. Only the addresses go into the draft, so a link's
// title, description or picture is not there when the block is written again.
template <class Item> QString joinedUrlLines(const QList<Item>& items) {
    QStringList urls;
    for (const Item& item : items)
        urls.append(item.url);
    return urls.join(QLatin1Char('\n'));
}

QString jsonDraftText(const QJsonValue& content) {
    if (content.isUndefined())
        return {};
    // jsonBlock() writes a JSON draft's text as a string, so a string is taken as it is here;
    // printing it as JSON would add a new layer of quotes on each trip.
    if (content.isString())
        return content.toString();
    return JsonFragments::writePretty(content);
}

std::optional<MixedBlockDraft> draftFrom(const QJsonObject& object) {
    const QJsonValue typeValue = object.value(QLatin1String("type"));
    // Only a missing or unknown type rejects the block. Content of the wrong kind still gives a
    // draft, with empty text.
    if (!typeValue.isString())
        return std::nullopt;
    const std::optional<BlockType> type = MixedBlockDraft::typeFromRawValue(typeValue.toString());
    if (!type)
        return std::nullopt;
    const QJsonValue content = object.value(QLatin1String("content"));
    // Missing content becomes an empty Value, while a JSON null is passed on as a value.
    const OutputNormalizer::Value value = content.isUndefined() ? OutputNormalizer::Value() : content;
    MixedBlockDraft draft;
    draft.type = *type;
    switch (*type) {
    case BlockType::text:
    case BlockType::markdown:
        draft.text = content.isString() ? content.toString() : QString();
        break;
    case BlockType::json:
        draft.text = jsonDraftText(content);
        break;
    case BlockType::code: {
        const QJsonValue language = object.value(QLatin1String("language"));
        if (language.isString())
            draft.language = language.toString();
        draft.text = content.isString() ? content.toString() : QString();
        break;
    }
    case BlockType::image:
        // The ids are new on each read and are not written back, so reading the same array twice
        // gives drafts with different ids.
        for (const OutputNormalizer::ImageItem& item : OutputNormalizer::images(value))
            draft.images.append(ImageDraft{QUuid::createUuid(), item.url, item.caption});
        break;
    case BlockType::links:
        draft.text = joinedUrlLines(OutputNormalizer::links(value));
        break;
    case BlockType::grokimagine:
        draft.text = joinedUrlLines(OutputNormalizer::grokImagineItems(value));
        break;
    }
    return draft;
}

} // namespace

const QList<BlockType>& MixedBlockDraft::allTypes() {
    // typeFromRawValue() searches this list, so a type left out of it cannot be read from JSON
    // even if it has a word below.
    static const QList<BlockType> types{BlockType::text,       BlockType::markdown, BlockType::code,
                                        BlockType::json,       BlockType::image,    BlockType::links,
                                        BlockType::grokimagine};
    return types;
}

// These words are what the JSON holds. Changing one makes blocks written with the old word
// unreadable, and drafts() then skips them.
QString MixedBlockDraft::rawValue(BlockType type) {
    switch (type) {
    case BlockType::text:
        return QStringLiteral("text");
    case BlockType::markdown:
        return QStringLiteral("markdown");
    case BlockType::code:
        return QStringLiteral("code");
    case BlockType::json:
        return QStringLiteral("json");
    case BlockType::image:
        return QStringLiteral("image");
    case BlockType::links:
        return QStringLiteral("links");
    case BlockType::grokimagine:
        return QStringLiteral("grokimagine");
    }
    return {};
}

std::optional<BlockType> MixedBlockDraft::typeFromRawValue(const QString& raw) {
    for (BlockType type : allTypes()) {
        // The comparison is exact and case counts: "json" is found, "JSON" is not.
        if (rawValue(type) == raw)
            return type;
    }
    return std::nullopt;
}

// Nothing here reads a label back, so its wording can change without touching the JSON.
QString MixedBlockDraft::label(BlockType type) {
    switch (type) {
    case BlockType::text:
        return QStringLiteral("Text");
    case BlockType::markdown:
        return QStringLiteral("Markdown");
    case BlockType::code:
        return QStringLiteral("Code");
    case BlockType::json:
        return QStringLiteral("JSON");
    case BlockType::image:
        return QStringLiteral("Image");
    case BlockType::links:
        return QStringLiteral("Links");
    case BlockType::grokimagine:
        return QStringLiteral("Grok Imagine");
    }
    return {};
}

// Some glyphs are several characters, and the pictures take two UTF-16 units each, so a glyph has
// to be handled as a string, not as one QChar.
QString MixedBlockDraft::glyph(BlockType type) {
    switch (type) {
    case BlockType::text:
        return QStringLiteral("\u00B6");
    case BlockType::markdown:
        return QStringLiteral("MD");
    case BlockType::code:
        return QStringLiteral("</>");
    case BlockType::json:
        return QStringLiteral("{}");
    case BlockType::image:
        return QStringLiteral("\U0001F5BC");
    case BlockType::links:
        return QStringLiteral("\U0001F517");
    case BlockType::grokimagine:
        return QStringLiteral("\U0001F3AC");
    }
    return {};
}

QList<MixedBlockDraft> MixedBlockDraft::drafts(const OutputNormalizer::Value& value) {
    QList<MixedBlockDraft> out;
    if (!value || !value->isArray())
        return out;
    for (const QJsonValue& element : value->toArray()) {
        // Skipped elements leave no gap: if the second of three is a number, the third becomes
        // draft 1. A draft's index is therefore not always its place in the array.
        if (!element.isObject())
            continue;
        if (std::optional<MixedBlockDraft> draft = draftFrom(element.toObject()))
            out.append(std::move(*draft));
    }
    return out;
}

std::optional<QJsonObject> MixedBlockDraft::jsonBlock(const MixedBlockDraft& draft) {
    const QString type = rawValue(draft.type);
    const QString typeKey = QStringLiteral("type");
    const QString contentKey = QStringLiteral("content");
    // Images are handled before the blank test below, because draftFrom() leaves an image draft's
    // text unset and the test would drop it.
    if (draft.type == BlockType::image) {
        QJsonArray images;
        for (const ImageDraft& image : draft.images) {
            const QString url = TextRules::trimHorizontal(image.url);
            // An image without an address is left out along with its caption; if none remains,
            // there is no block.
            if (!url.isEmpty())
                images.append(
                    QJsonObject{{QStringLiteral("url"), url}, {QStringLiteral("caption"), image.caption}});
        }
        if (images.isEmpty())
            return std::nullopt;
        return QJsonObject{{typeKey, type}, {contentKey, images}};
    }
    // The text is only tested here, not trimmed, so spaces around code or markdown are written as
    // they were entered.
    if (OutputText::isBlank(draft.text))
        return std::nullopt;
    switch (draft.type) {
    case BlockType::links:
    case BlockType::grokimagine: {
        // The reverse of joinedUrlLines(): two lines become two objects, each with a url alone.
        const QStringList lines = nonEmptyLines(draft.text);
        if (lines.isEmpty())
            return std::nullopt;
        return QJsonObject{{typeKey, type}, {contentKey, urlObjects(lines)}};
    }
    case BlockType::code: {
        QString language = TextRules::trimHorizontal(draft.language);
        // The same word that MarkdownBlock::language() gives for a fence that names no language.
        if (language.isEmpty())
            language = QStringLiteral("plaintext");
        return QJsonObject{{typeKey, type}, {QStringLiteral("language"), language}, {contentKey, draft.text}};
    }
    default:
        return QJsonObject{{typeKey, type}, {contentKey, draft.text}};
    }
}

QJsonArray MixedBlockDraft::jsonBlocks(const QList<MixedBlockDraft>& drafts) {
    QJsonArray out;
    for (const MixedBlockDraft& draft : drafts) {
        // Drafts with nothing to write are dropped, so the array can be shorter than the list.
        if (std::optional<QJsonObject> block = jsonBlock(draft))
            out.append(*block);
    }
    return out;
}

// jsonBlock() splits its address lists through this as well, so a caller using it sees the same
// lines that are written.
QStringList MixedBlockDraft::nonEmptyLines(const QString& text) {
    return OutputText::nonEmptyLines(text);
}

} // namespace cadrel::core
