#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace cadrel::core {

// Standard Base64 read strictly: only the alphabet, padding to a multiple of four, "=" only at the
// end, no line breaks or spaces. Anything else is absent rather than partly decoded.
class StrictBase64 {
public:
    static std::optional<QByteArray> decode(const QString& text);
    static std::optional<QByteArray> decode(const QByteArray& text);
};

} // namespace cadrel::core
