/*
 * Formats the error text once, as UTF-8 bytes the object owns, so the pointer from what() stays
 * valid while the error lives.
 */
#include "core/api/DecodingError.h"

namespace cadrel::core {

DecodingError::DecodingError(const QString& detail)
    : m_detail(detail),
      m_what(QStringLiteral("The data couldn't be read because it isn't in the correct format. (%1)")
                 .arg(detail)
                 .toUtf8()) {}

DecodingError::DecodingError(const QString& detail, const QString& words)
    : m_detail(detail), m_what(words.toUtf8()) {}

} // namespace cadrel::core
