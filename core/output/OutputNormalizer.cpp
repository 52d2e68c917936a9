/*
 * Turns a stored JSON text into a value and then into the items to draw for one output type.
 * jsonObject decodes first; links, images, grokImagineItems, code and prettyJSON each take that
 * value and build fresh lists or text from it. mixedBlocks runs these same readers on the content
 * of its elements, and hasContent runs them to see whether anything is left, so what a reader
 * drops also counts as absent there. normalizedURL completes link addresses only; image URLs are
 * merely trimmed.
 */
#include "core/output/OutputNormalizer.h"

#include "core/models/TextRules.h"
#include "core/output/JsonFragments.h"
#include "core/output/OutputText.h"
#include "core/output/OutputUrl.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace cadrel::core::OutputNormalizer {
namespace {

using TextRules::trimHorizontal;

const QString kFaviconServiceOrigin = QStringLiteral("https://www.google.com");

std::optional<QString> stringAt(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QString> nonEmptyStringAt(const QJsonObject& object, const QString& key) {
    std::optional<QString> text = stringAt(object, key);
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

// Key order is the priority. The first key holding a string wins even when that string is empty,
// so {"url": "", "href": "a.com"} reads as empty and href is not tried, whereas a numeric url is
// passed over.
QString firstUrlKey(const QJsonObject& object) {
    for (const char* key : {"url", "href", "link", "value"}) {
        if (std::optional<QString> text = stringAt(object, QLatin1String(key)))
            return *text;
    }
    return {};
}

// An empty array counts too, so {"links": [], "url": "a.com"} is taken as a container of no links,
// and its own url is not read.
bool holdsLinksArray(const QJsonObject& object) {
    return object.value(QLatin1String("links")).isArray();
}

// The url is expected to be normalized and non-empty already. keepEmptyFields is true for a single
// top-level object and false for array elements: with "title": "", the former keeps an empty title
// and the latter has none.
LinkItem linkFromObject(const QJsonObject& object, const QString& url, bool keepEmptyFields) {
    auto field = [&](const char* key) {
        return keepEmptyFields ? stringAt(object, QLatin1String(key))
                               : nonEmptyStringAt(object, QLatin1String(key));
    };
    return LinkItem{url, field("title"), field("description"), field("image"), field("favicon")};
}

void appendLinksFromArray(const QJsonArray& array, QList<LinkItem>& out) {
    for (const QJsonValue& element : array) {
        if (element.isString()) {
            const QString url = normalizedURL(element.toString());
            if (!url.isEmpty())
                out.append(LinkItem{url, {}, {}, {}, {}});
        } else if (element.isObject()) {
            const QJsonObject object = element.toObject();
            // A nested container is flattened recursively where it stands, so [a, {"links": [b,
            // c]}, d] comes out as a, b, c, d.
            if (holdsLinksArray(object)) {
                appendLinksFromArray(object.value(QLatin1String("links")).toArray(), out);
                continue;
            }
            const QString url = normalizedURL(trimHorizontal(firstUrlKey(object)));
            if (!url.isEmpty())
                out.append(linkFromObject(object, url, false));
        }
    }
}

QString hashText(const QString& text) {
    return QString::number(qHash(text, size_t(0)));
}

template <class Item> QString joinedUrls(const QList<Item>& items) {
    QString out;
    for (const Item& item : items)
        out += item.url;
    return out;
}

std::optional<MixedBlock> mixedBlockFrom(const QJsonObject& object) {
    const QString kind = stringAt(object, QStringLiteral("type")).value_or(QString());
    const QJsonValue contentValue = object.value(QLatin1String("content"));
    const Value content = contentValue.isUndefined() ? Value() : Value(contentValue);
    const QString contentText = contentValue.isString() ? contentValue.toString() : QString();
    MixedBlock block;
    if (kind == QLatin1String("text") || kind == QLatin1String("markdown")) {
        block.kind = kind == QLatin1String("text") ? MixedBlock::Kind::text : MixedBlock::Kind::markdown;
        block.text = contentText;
        // Text is tested untrimmed, unlike code and json below: a block of two spaces is kept here
        // but dropped as code.
        return block.text.isEmpty() ? std::nullopt : std::optional(block);
    }
    if (kind == QLatin1String("json")) {
        block.kind = MixedBlock::Kind::json;
        block.text = prettyJSON(content);
        return trimHorizontal(block.text).isEmpty() ? std::nullopt : std::optional(block);
    }
    if (kind == QLatin1String("code")) {
        block.kind = MixedBlock::Kind::code;
        block.language = stringAt(object, QStringLiteral("language")).value_or(QStringLiteral("plaintext"));
        block.text = contentText;
        return trimHorizontal(block.text).isEmpty() ? std::nullopt : std::optional(block);
    }
    if (kind == QLatin1String("image")) {
        block.kind = MixedBlock::Kind::image;
        block.images = images(content);
        return block.images.isEmpty() ? std::nullopt : std::optional(block);
    }
    if (kind == QLatin1String("links")) {
        block.kind = MixedBlock::Kind::links;
        block.links = links(content);
        return block.links.isEmpty() ? std::nullopt : std::optional(block);
    }
    if (kind == QLatin1String("grokimagine")) {
        block.kind = MixedBlock::Kind::grokImagine;
        block.grokItems = grokImagineItems(content);
        return block.grokItems.isEmpty() ? std::nullopt : std::optional(block);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> LinkItem::faviconServiceURL() const {
    const std::optional<QUrl> parsed = OutputUrl::openable(url);
    if (!parsed)
        return std::nullopt;
    // The host-allowed set: unreserved, sub-delimiters, ':' and the brackets stay as they are.
    const QByteArray encoded = QUrl::toPercentEncoding(parsed->host(), "!$&'()*+,;=:[]");
    return kFaviconServiceOrigin + QStringLiteral("/s2/favicons?domain=") + QString::fromLatin1(encoded) +
           QStringLiteral("&sz=32");
}

std::optional<QString> LinkItem::displayPath() const {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || url.isEmpty())
        return std::nullopt;
    // FullyDecoded is for display: "/a%20b" comes out as "/a b". The result must not be put back
    // into a URL, because an escaped percent sign has lost its escape.
    const QString path = parsed.path(QUrl::FullyDecoded);
    if (path.isEmpty() || path == QLatin1String("/"))
        return std::nullopt;
    return path;
}

QString MixedBlock::id() const {
    switch (kind) {
    case Kind::text:
        return QStringLiteral("t-") + hashText(text);
    case Kind::markdown:
        return QStringLiteral("m-") + hashText(text);
    case Kind::json:
        return QStringLiteral("j-") + hashText(text);
    case Kind::code:
        return QStringLiteral("c-") + language + QLatin1Char('-') + hashText(text);
    case Kind::image:
        return QStringLiteral("i-") + joinedUrls(images);
    case Kind::links:
        return QStringLiteral("l-") + joinedUrls(links);
    case Kind::grokImagine:
        return QStringLiteral("g-") + joinedUrls(grokItems);
    }
    return {};
}

// Decides between no output and an output. Missing, empty and exactly "null" texts are absent
// without parsing; a text that the parser turns down ends up absent as well, since its empty
// result is passed on.
Value jsonObject(const std::optional<QString>& storedText) {
    if (!storedText || storedText->isEmpty() || *storedText == QLatin1String("null"))
        return std::nullopt;
    return JsonFragments::parse(storedText->toUtf8());
}

QString normalizedURL(const QString& text) {
    static const QRegularExpression scheme(QStringLiteral("^https?://"),
                                           QRegularExpression::CaseInsensitiveOption);
    // (*ANY): every Unicode line terminator ends a line for "$" and ".", as the links reader expects.
    static const QRegularExpression bareDomain(QStringLiteral("(*ANY)^[\\w.-]+\\.[a-z]{2,}([/?#:].*)?$"),
                                               QRegularExpression::CaseInsensitiveOption |
                                                   QRegularExpression::UseUnicodePropertiesOption);
    const QString trimmed = trimHorizontal(text);
    if (trimmed.isEmpty())
        return trimmed;
    if (scheme.match(trimmed).hasMatch())
        return trimmed;
    if (bareDomain.match(trimmed).hasMatch())
        return QStringLiteral("https://") + trimmed;
    return trimmed;
}

QList<LinkItem> links(const Value& value) {
    QList<LinkItem> out;
    if (!value)
        return out;
    if (value->isString()) {
        // Commas separate as line breaks do: "a.com, b.org" followed by a line "c.net" gives three
        // links. A comma inside an address splits it too. Pieces are non-empty after trimming, so
        // no emptiness test is needed.
        for (const QString& piece : OutputText::nonEmptyLines(value->toString(), QLatin1Char(',')))
            out.append(LinkItem{normalizedURL(piece), {}, {}, {}, {}});
    } else if (value->isArray()) {
        appendLinksFromArray(value->toArray(), out);
    } else if (value->isObject()) {
        const QJsonObject object = value->toObject();
        if (holdsLinksArray(object)) {
            appendLinksFromArray(object.value(QLatin1String("links")).toArray(), out);
            return out;
        }
        const QString url = trimHorizontal(firstUrlKey(object));
        if (!url.isEmpty())
            out.append(linkFromObject(object, normalizedURL(url), true));
    }
    return out;
}

QList<ImageItem> images(const Value& value) {
    QList<ImageItem> out;
    if (!value)
        return out;
    // A lone string or object is wrapped so that one loop serves "u", {"url": "u"} and ["u"]
    // alike; a lone number or null is wrapped as well and then matches neither branch.
    const QJsonArray candidates = value->isArray() ? value->toArray() : QJsonArray{*value};
    for (const QJsonValue& candidate : candidates) {
        if (candidate.isString()) {
            const QString url = trimHorizontal(candidate.toString());
            if (!url.isEmpty())
                out.append(ImageItem{url, QString()});
        } else if (candidate.isObject()) {
            const QJsonObject object = candidate.toObject();
            const QString url = trimHorizontal(stringAt(object, QStringLiteral("url")).value_or(QString()));
            if (!url.isEmpty())
                out.append(ImageItem{url, stringAt(object, QStringLiteral("caption")).value_or(QString())});
        }
    }
    return out;
}

QList<GrokImagineItem> grokImagineItems(const Value& value) {
    QList<GrokImagineItem> out;
    // Stricter than images: a lone object reads as empty, and string elements inside the array are
    // skipped, since only objects carry an item here.
    if (!value || !value->isArray())
        return out;
    for (const QJsonValue& element : value->toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        const QString url = trimHorizontal(stringAt(object, QStringLiteral("url")).value_or(QString()));
        if (!url.isEmpty())
            out.append(GrokImagineItem{url, stringAt(object, QStringLiteral("caption")).value_or(QString())});
    }
    return out;
}

CodeSample code(const Value& value) {
    const QString plaintext = QStringLiteral("plaintext");
    // Each field falls back on its own: {"code": "x"} gives plaintext and x, {"language": "cpp"}
    // gives cpp and an empty code. A bare string is all code, and other kinds give an empty
    // sample.
    if (value && value->isObject()) {
        const QJsonObject object = value->toObject();
        return CodeSample{stringAt(object, QStringLiteral("language")).value_or(plaintext),
                          stringAt(object, QStringLiteral("code")).value_or(QString())};
    }
    if (value && value->isString())
        return CodeSample{plaintext, value->toString()};
    return CodeSample{plaintext, QString()};
}

QString prettyJSON(const Value& value) {
    if (!value)
        return {};
    // The value may be a string that itself holds JSON text; it is parsed once more so that the
    // string {"a":1} is formatted as an object. A string that does not parse is returned as it is,
    // without quotes.
    if (value->isString()) {
        const std::optional<QJsonValue> parsed = JsonFragments::parse(value->toString().toUtf8());
        return parsed ? JsonFragments::writePretty(*parsed) : value->toString();
    }
    return JsonFragments::writePretty(*value);
}

QList<MixedBlock> mixedBlocks(const Value& value) {
    QList<MixedBlock> out;
    if (!value || !value->isArray())
        return out;
    for (const QJsonValue& element : value->toArray()) {
        if (!element.isObject())
            continue;
        if (std::optional<MixedBlock> block = mixedBlockFrom(element.toObject()))
            out.append(std::move(*block));
    }
    return out;
}

bool hasJsonContent(const QString& pretty) {
    const QString trimmed = trimHorizontal(pretty);
    return !trimmed.isEmpty() && trimmed != QLatin1String("{}") && trimmed != QLatin1String("[]");
}

bool hasContent(OutputType type, const Value& value) {
    switch (type) {
    case OutputType::text:
    case OutputType::markdown:
        // Line breaks survive trimHorizontal, so a text made only of newlines counts as content,
        // while spaces and tabs alone do not.
        return value && value->isString() && !trimHorizontal(value->toString()).isEmpty();
    case OutputType::json:
        return hasJsonContent(prettyJSON(value));
    case OutputType::code:
        return !trimHorizontal(code(value).code).isEmpty();
    case OutputType::image:
        return !images(value).isEmpty();
    case OutputType::links:
        return !links(value).isEmpty();
    case OutputType::grokimagine:
        return !grokImagineItems(value).isEmpty();
    case OutputType::mixed:
        return !mixedBlocks(value).isEmpty();
    }
    return false;
}

} // namespace cadrel::core::OutputNormalizer
