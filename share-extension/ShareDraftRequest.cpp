#include "share-extension/ShareDraftRequest.h"

#include "core/api/BundleInfo.h"
#include "core/api/ServiceEndpoints.h"

#include <algorithm>

namespace cadrel::app {
namespace {

// Writes `text` as a JSON string's contents, UTF-8 with the escapes JSON needs, at `out` when it
// is given; returns the number of bytes either way, so that the buffer can be sized first. A lone
// surrogate (not text any decoder produces) is written as U+FFFD, as the UTF-8 codec does.
qsizetype writeEscaped(const QString& text, char* out) {
    static constexpr char hex[] = "0123456789abcdef";
    qsizetype size = 0;
    const auto put = [&](char byte) {
        if (out)
            out[size] = byte;
        ++size;
    };
    const auto putCodePoint = [&](char32_t code) {
        if (code < 0x800) {
            put(char(0xc0 | (code >> 6)));
        } else if (code < 0x10000) {
            put(char(0xe0 | (code >> 12)));
            put(char(0x80 | ((code >> 6) & 0x3f)));
        } else {
            put(char(0xf0 | (code >> 18)));
            put(char(0x80 | ((code >> 12) & 0x3f)));
            put(char(0x80 | ((code >> 6) & 0x3f)));
        }
        put(char(0x80 | (code & 0x3f)));
    };
    const QChar* chars = text.constData();
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = chars[i].unicode();
        if (c < 0x80) {
            if (c == u'"' || c == u'\\') {
                put('\\');
                put(char(c));
            } else if (c >= 0x20) {
                put(char(c));
            } else if (c == u'\n') {
                put('\\');
                put('n');
            } else if (c == u'\t') {
                put('\\');
                put('t');
            } else if (c == u'\r') {
                put('\\');
                put('r');
            } else {
                for (const char byte : {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xf]})
                    put(byte);
            }
        } else if (QChar::isHighSurrogate(c) && i + 1 < length && chars[i + 1].isLowSurrogate()) {
            putCodePoint(QChar::surrogateToUcs4(c, chars[++i].unicode()));
        } else {
            putCodePoint(QChar::isSurrogate(c) ? char32_t(QChar::ReplacementCharacter) : char32_t(c));
        }
    }
    return size;
}

} // namespace

QByteArray ShareDraftRequest::body(const QString& title, const QString& text) {
    const QByteArray start = R"({"isDraft":true,"outputType":"text","prompt":")";
    const QByteArray middle = R"(","title":")";
    const QByteArray end = R"("})";
    const qsizetype textBytes = writeEscaped(text, nullptr);
    const qsizetype titleBytes = writeEscaped(title, nullptr);
    QByteArray json(start.size() + textBytes + middle.size() + titleBytes + end.size(), Qt::Uninitialized);
    char* out = json.data();
    out = std::copy(start.begin(), start.end(), out);
    out += writeEscaped(text, out);
    out = std::copy(middle.begin(), middle.end(), out);
    out += writeEscaped(title, out);
    std::copy(end.begin(), end.end(), out);
    return json;
}

core::APIClientConfig ShareDraftRequest::clientConfig() {
    return clientConfig(core::resolveAPIBaseURL(),
                        core::BundleInfo::value(core::BundleInfo::shortVersionKey));
}

core::APIClientConfig ShareDraftRequest::clientConfig(const QUrl& baseURL,
                                                      const std::optional<QString>& shortVersion) {
    // The service tells its clients apart by the platform value; it stays the designed one.
    return {baseURL, QStringLiteral("macos"), userAgent(shortVersion),
            shortVersion.value_or(QStringLiteral("unknown"))};
}

QString ShareDraftRequest::userAgent(const std::optional<QString>& shortVersion) {
    return QStringLiteral("CadrelMacShareExtension/") + shortVersion.value_or(QStringLiteral("0"));
}

} // namespace cadrel::app
