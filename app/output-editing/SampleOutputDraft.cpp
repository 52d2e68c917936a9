/*
 * Holds what the user edits in a sample output while moving between output types, and builds the
 * value to save from it. The text-like types share one text field, so m_buffers keeps the text of
 * each type, while image rows are put aside in m_imageStash and mixed blocks stay where they are.
 * begin() fills this state from the stored value, switchType() files the content being left and
 * brings back that of the next type, and buildOutputValue() gathers the content of all types.
 * Content under two or more types is saved together as a mixed output.
 */
#include "app/output-editing/SampleOutputDraft.h"

#include "core/models/TextRules.h"
#include "core/output/JsonFragments.h"
#include "core/output/OutputText.h"

#include <QJsonArray>
#include <QJsonObject>

namespace cadrel::app {

namespace {

using core::OutputType;
using Block = core::MixedBlockDraft::BlockType;
namespace Normalizer = core::OutputNormalizer;

template <typename Items> QString urls(const Items& items) {
    QStringList out;
    for (const auto& item : items)
        out << item.url;
    return out.join(u'\n');
}

// An absent value or one that is not a string gives an empty text.
QString stringOf(const Normalizer::Value& value) {
    return value && value->isString() ? value->toString() : QString();
}

// One type's content in two forms: value is used when it is saved alone, block when it joins a
// mixed output.
struct Item {
    OutputType type;
    QJsonValue value;
    QJsonObject block;
};

// Mixed has no block type, as it is the list that holds blocks; buildOutputValue skips it on the
// empty result.
std::optional<Block> blockType(OutputType type) {
    switch (type) {
    case OutputType::text:
        return Block::text;
    case OutputType::markdown:
        return Block::markdown;
    case OutputType::json:
        return Block::json;
    case OutputType::code:
        return Block::code;
    case OutputType::image:
        return Block::image;
    case OutputType::links:
        return Block::links;
    case OutputType::grokimagine:
        return Block::grokimagine;
    case OutputType::mixed:
        break;
    }
    return std::nullopt;
}

} // namespace

QString SampleOutputDraft::invalidJSONMessage() {
    return QStringLiteral("JSON is not valid \u2014 fix or pick a different output type.");
}

QString SampleOutputDraft::cannotFormatMessage() {
    return QStringLiteral("JSON is not valid \u2014 can't format.");
}

// The text for the shared text field. Image and mixed give an empty string, because they are
// edited as rows and blocks.
QString SampleOutputDraft::editorText(OutputType type, const Normalizer::Value& value) {
    switch (type) {
    case OutputType::text:
    case OutputType::markdown:
        return stringOf(value);
    case OutputType::json:
        return Normalizer::prettyJSON(value);
    case OutputType::code:
        return Normalizer::code(value).code;
    case OutputType::links:
        return urls(Normalizer::links(value));
    case OutputType::grokimagine:
        return urls(Normalizer::grokImagineItems(value));
    case OutputType::image:
    case OutputType::mixed:
        break;
    }
    return QString();
}

// Differs from editorText only for image and mixed, which have no editor text but can be copied:
// image addresses one per line, blocks with an empty line between them.
QString SampleOutputDraft::copyText(OutputType type, const Normalizer::Value& value) {
    switch (type) {
    case OutputType::image:
        return urls(Normalizer::images(value));
    case OutputType::mixed: {
        QStringList parts;
        for (const Normalizer::MixedBlock& block : Normalizer::mixedBlocks(value))
            parts << copyText(block);
        return parts.join(QStringLiteral("\n\n"));
    }
    default:
        return editorText(type, value);
    }
}

QString SampleOutputDraft::copyText(const Normalizer::MixedBlock& block) {
    using Kind = Normalizer::MixedBlock::Kind;
    switch (block.kind) {
    case Kind::image:
        return urls(block.images);
    case Kind::links:
        return urls(block.links);
    case Kind::grokImagine:
        return urls(block.grokItems);
    default:
        return block.text;
    }
}

void SampleOutputDraft::begin(OutputType storedType, Normalizer::Value storedValue) {
    m_storedType = storedType;
    m_storedValue = std::move(storedValue);
    type = storedType;
    text = editorText(storedType, m_storedValue);
    codeLanguage = Normalizer::code(m_storedValue).language;
    blocks = storedType == OutputType::mixed ? core::MixedBlockDraft::drafts(m_storedValue)
                                             : QList<core::MixedBlockDraft>();
    images = storedImages();
    m_imageStash.reset();
    // Text left from an earlier value would come back in switchType and be saved by
    // buildOutputValue, so it goes, as does the image stash above.
    m_buffers.clear();
    m_buffers.insert(storedType, text);
}

QList<core::ImageDraft> SampleOutputDraft::storedImages() const {
    QList<core::ImageDraft> out;
    if (m_storedType != OutputType::image)
        return out;
    for (const Normalizer::ImageItem& item : Normalizer::images(m_storedValue)) {
        core::ImageDraft draft;
        draft.url = item.url;
        draft.caption = item.caption;
        out << draft;
    }
    return out;
}

// from must be the type shown until now, since the current text or rows are filed under it. Going
// from text "a" to JSON files "a" under text; going back finds it there. On a switch to image or
// mixed, text keeps its old content, which buildOutputValue then ignores.
void SampleOutputDraft::switchType(OutputType from, OutputType to) {
    if (from == to)
        return;
    if (from == OutputType::image)
        m_imageStash = images;
    else if (from != OutputType::mixed)
        m_buffers.insert(from, text);
    type = to;
    // An empty stash means the image type was never left, so the stored rows are used. A stash
    // holding an empty list means the user removed all rows, and they stay removed.
    if (to == OutputType::image)
        images = m_imageStash ? *m_imageStash : storedImages();
    else if (to != OutputType::mixed)
        text = m_buffers.contains(to) ? m_buffers.value(to)
               : to == m_storedType   ? editorText(to, m_storedValue)
                                      : QString();
}

std::optional<QString> SampleOutputDraft::formatJSON() {
    const std::optional<QJsonValue> parsed = core::JsonFragments::parse(text.toUtf8());
    if (!parsed)
        return cannotFormatMessage();
    // Only reached after a successful parse, so text that cannot be read stays as typed.
    text = core::JsonFragments::writePretty(*parsed);
    return std::nullopt;
}

std::optional<QString> SampleOutputDraft::checkJSON() const {
    // Blank text passes. Only the type on show is checked; JSON text left behind under another
    // type is not.
    if (type != OutputType::json || core::OutputText::isBlank(text))
        return std::nullopt;
    if (!core::JsonFragments::parse(text.toUtf8()))
        return invalidJSONMessage();
    return std::nullopt;
}

SampleOutputDraft::Saved SampleOutputDraft::buildOutputValue() const {
    // The shown text reaches m_buffers only on a switch, so it is merged into a copy here;
    // otherwise the latest typing would be missing from the save.
    QMap<OutputType, QString> buffers = m_buffers;
    if (type != OutputType::mixed && type != OutputType::image)
        buffers.insert(type, text);
    // The stash is current only while another type is shown. When image was never left, there are
    // no rows to add.
    const QList<core::ImageDraft> shownImages =
        type == OutputType::image ? images : m_imageStash.value_or(QList<core::ImageDraft>());
    const QJsonArray mixed = core::MixedBlockDraft::jsonBlocks(blocks);

    QList<Item> items;
    for (OutputType each : core::OutputTypes::allCases()) {
        const std::optional<Block> kind = blockType(each);
        if (!kind)
            continue;
        core::MixedBlockDraft draft;
        draft.type = *kind;
        draft.text = buffers.value(each);
        draft.language = codeLanguage;
        draft.images = shownImages;
        // A type without a buffer was neither loaded nor left with text, so it adds nothing. Image
        // has rows instead of a buffer and goes on.
        if (each != OutputType::image && !buffers.contains(each))
            continue;
        // The block this content makes inside a mixed output; none when there is no content.
        const std::optional<QJsonObject> block = core::MixedBlockDraft::jsonBlock(draft);
        if (!block)
            continue;
        // For JSON and code the form saved alone differs from the block's content: JSON becomes
        // the parsed value, or a plain string if it cannot be parsed, and code becomes an object
        // with its language.
        QJsonValue value = block->value(QStringLiteral("content"));
        if (each == OutputType::json)
            value = core::JsonFragments::parse(draft.text.toUtf8()).value_or(QJsonValue(draft.text));
        else if (each == OutputType::code)
            value = QJsonObject{{QStringLiteral("language"), block->value(QStringLiteral("language"))},
                                {QStringLiteral("code"), draft.text}};
        items << Item{each, value, *block};
    }

    // The mixed blocks count as one source however many there are. Two blocks and a text give 2,
    // and the result is an array of three.
    const qsizetype n = items.size() + (mixed.isEmpty() ? 0 : 1);
    if (n >= 2) {
        // The mixed blocks come first, then the other types in the order of allCases().
        QJsonArray all = mixed;
        for (const Item& item : items)
            all.append(item.block);
        return {OutputType::mixed, QJsonValue(all)};
    }
    // Blocks alone stay a mixed output, even when there is just one.
    if (n == 1 && !mixed.isEmpty())
        return {OutputType::mixed, QJsonValue(mixed)};
    // The type follows the content and not the one on show: text "a" with an empty JSON editor
    // open is saved as text.
    if (n == 1)
        return {items.front().type, items.front().value};
    // No content at all: the shown type is kept, without a value.
    return {type, std::nullopt};
}

} // namespace cadrel::app
