#pragma once

#include <QString>

#include <optional>

namespace cadrel::core::URLEncoding {

// A query value percent-encoded as UTF-8 with upper-case hex digits. Letters, digits and
// - . _ ~ ! $ ' ( ) * , ; : @ / ? stay as they are; "&", "=", "+" and "#" are encoded too, so a
// value can neither add parameters nor have its "+" read back as a space.
QString queryValue(const QString& value);

// A value the caller passes through unencoded (list order, draft filter), with only the four
// characters that would change the query's structure encoded.
QString queryDelimitersOnly(const QString& value);

// The text as exactly one path segment: everything but letters, digits and - . _ ~ is encoded.
// "", "." and ".." cannot be one segment and give no result.
std::optional<QString> pathSegment(const QString& value);

} // namespace cadrel::core::URLEncoding
