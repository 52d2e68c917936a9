#include "core/api/TransportError.h"

namespace cadrel::core {

TransportError::TransportError(QNetworkReply::NetworkError code, const QString& description)
    : m_code(code), m_description(description), m_what(description.toUtf8()) {}

} // namespace cadrel::core
