#pragma once

#include "core/models/OutputType.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// Reads a prompt's stored sample output leniently: the stored JSON text becomes a decoded value
// (absent when there is none), and each output type's reader turns that value into the items its
// renderer draws. Readers never fail: wrong kinds read as empty, unreadable elements are skipped.
namespace cadrel::core::OutputNormalizer {

using Value = std::optional<QJsonValue>;

struct LinkItem {
    QString url;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> image;
    std::optional<QString> favicon;

    // Google's favicon service address for the link's host; absent unless the link is an http or
    // https address with a host (nothing else is worth asking a third party about).
    std::optional<QString> faviconServiceURL() const;
    // The URL's decoded path; absent when it does not parse or the path is empty or "/".
    std::optional<QString> displayPath() const;

    friend bool operator==(const LinkItem&, const LinkItem&) = default;
};

struct ImageItem {
    QString url;
    QString caption;
    friend bool operator==(const ImageItem&, const ImageItem&) = default;
};

struct GrokImagineItem {
    QString url;
    QString caption;
    friend bool operator==(const GrokImagineItem&, const GrokImagineItem&) = default;
};

struct CodeSample {
    QString language;
    QString code;
    friend bool operator==(const CodeSample&, const CodeSample&) = default;
};

struct MixedBlock {
    enum class Kind { text, markdown, json, code, image, links, grokImagine };

    Kind kind = Kind::text;
    QString text;     // text, markdown, the formatted JSON, or the code
    QString language; // code only
    QList<ImageItem> images;
    QList<LinkItem> links;
    QList<GrokImagineItem> grokItems;

    // Stable for the process: the kind's prefix and the content's hash or URLs.
    QString id() const;

    friend bool operator==(const MixedBlock&, const MixedBlock&) = default;
};

Value jsonObject(const std::optional<QString>& storedText);

QList<LinkItem> links(const Value& value);
QList<ImageItem> images(const Value& value);
QList<GrokImagineItem> grokImagineItems(const Value& value);
CodeSample code(const Value& value);
QString prettyJSON(const Value& value);
QList<MixedBlock> mixedBlocks(const Value& value);
bool hasContent(OutputType type, const Value& value);
// Whether a JSON output formatted by prettyJSON has content (what hasContent answers for json).
bool hasJsonContent(const QString& pretty);

QString normalizedURL(const QString& text);

} // namespace cadrel::core::OutputNormalizer
