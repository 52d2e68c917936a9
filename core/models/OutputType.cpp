/*
 * Maps each output type to its raw value, label, emoji and symbol through one constant table.
 * Lookups by type index the table directly, while fromRawValue searches it, and allCases lists the
 * types in table order.
 */
#include "core/models/OutputType.h"

#include <array>

namespace cadrel::core::OutputTypes {
namespace {

struct Info {
    OutputType type;
    const char* raw;
    const char* label;
    const char16_t* emoji;
    const char* symbol;
};

// Rows must stand in the order of the enum, because info and rawValue use the enum's number as the
// index: code is 3 and so reads the fourth row. A new type needs its row at the same position and
// a larger array size.
constexpr std::array<Info, 8> kInfo{{
    {OutputType::text, "text", "Text", u"\u00B6", "doc.plaintext"},
    {OutputType::markdown, "markdown", "Markdown", u"MD", "doc.richtext"},
    {OutputType::json, "json", "JSON", u"{}", "curlybraces"},
    {OutputType::code, "code", "Code", u"</>", "chevron.left.forwardslash.chevron.right"},
    {OutputType::image, "image", "Image", u"IMG", "photo"},
    {OutputType::links, "links", "Links", u"\U0001F517", "link"},
    {OutputType::grokimagine, "grokimagine", "Grok Imagine", u"\U0001F3AC", "wand.and.stars"},
    {OutputType::mixed, "mixed", "Mixed", u"\u26A1", "square.stack.3d.up"},
}};

const Info& info(OutputType type) {
    return kInfo[static_cast<size_t>(type)];
}

} // namespace

const QList<OutputType>& allCases() {
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const QList<OutputType> cases = [] {
        QList<OutputType> list;
        for (const Info& i : kInfo)
            list.append(i.type);
        return list;
    }();
    return cases;
}

std::optional<OutputType> fromRawValue(const QString& raw) {
    for (const Info& i : kInfo) {
        if (raw == QLatin1String(i.raw))
            return i.type;
    }
    return std::nullopt;
}

QString rawValue(OutputType type) {
    // One copy that every prompt storing the type shares.
    static const std::array<QString, kInfo.size()> values = [] {
        std::array<QString, kInfo.size()> texts;
        for (size_t i = 0; i < kInfo.size(); ++i)
            texts[i] = QString::fromLatin1(kInfo[i].raw);
        return texts;
    }();
    return values[static_cast<size_t>(type)];
}
QString label(OutputType type) {
    return QString::fromLatin1(info(type).label);
}
QString emoji(OutputType type) {
    return QString::fromUtf16(info(type).emoji);
}
QString sfSymbol(OutputType type) {
    return QString::fromLatin1(info(type).symbol);
}

// A number or null is refused here; a string such as "JSON" fails in fromRawValue, which wants
// "json".
std::optional<OutputType> decode(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    return fromRawValue(value.toString());
}

} // namespace cadrel::core::OutputTypes
