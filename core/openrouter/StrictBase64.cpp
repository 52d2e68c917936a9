/*
 * Accepts or refuses the text by its own checks on length, alphabet and padding, then leaves the
 * decoding to Qt; a failure at either step gives an absent result.
 */
#include "core/openrouter/StrictBase64.h"

namespace cadrel::core {
namespace {

bool inAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

} // namespace

std::optional<QByteArray> StrictBase64::decode(const QString& text) {
    // Refused before toLatin1(), which cannot represent every character.
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    return decode(text.toLatin1());
}

std::optional<QByteArray> StrictBase64::decode(const QByteArray& text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    // Only two signs can count as padding: a third "=" stays in the checked part and is refused
    // there.
    while (padding < 2 && padding < text.size() && text.at(text.size() - 1 - padding) == '=')
        ++padding;
    for (qsizetype i = 0; i < text.size() - padding; ++i) {
        if (!inAlphabet(text.at(i)))
            return std::nullopt;
    }
    const auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

} // namespace cadrel::core
