#include "core/api/BundleInfo.h"

#include <QtGlobal>

#ifndef CADREL_VERSION
#define CADREL_VERSION "0"
#endif
#ifndef CADREL_BUILD_NUMBER
#define CADREL_BUILD_NUMBER "0"
#endif

namespace cadrel::core {

std::optional<QString> BundleInfo::value(const char* key) {
    if (qEnvironmentVariableIsSet(key))
        return qEnvironmentVariable(key);
    return builtInValue(key);
}

std::optional<QString> BundleInfo::builtInValue(const QByteArray& key) {
    if (key == shortVersionKey)
        return QStringLiteral(CADREL_VERSION);
    if (key == buildVersionKey)
        return QStringLiteral(CADREL_BUILD_NUMBER);
    // The application and the share extension name the same group, so both read one token.
    if (key == sharedAccessGroupKey)
        return QStringLiteral("com.cadrel.shared");
    return std::nullopt;
}

} // namespace cadrel::core
