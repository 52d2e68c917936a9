#include "core/models/ContentLimits.h"

#include <QString>

namespace cadrel::core {

qint64 ContentLimits::utf8Bytes(std::initializer_list<QStringView> texts) {
    qint64 bytes = 0;
    for (const QStringView text : texts) {
        for (const QChar c : text) {
            const char16_t unit = c.unicode();
            // A surrogate pair is one four-byte character: two bytes for each half.
            bytes += unit < 0x80 ? 1 : unit < 0x800 || QChar::isSurrogate(unit) ? 2 : 3;
        }
    }
    return bytes;
}

QString ContentLimits::promptSizeText() {
    return QStringLiteral("%1 MB").arg(promptBytes / (1024 * 1024));
}

} // namespace cadrel::core
