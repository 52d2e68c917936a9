#pragma once

#include <QString>

#include <optional>

namespace cadrel::core {

// The program's information values (service address override, keyring group, versions). Each is
// compiled in by the build and may be overridden by an environment variable of the same name,
// e.g. CRAPIBaseURL=http://127.0.0.1:8787 to talk to a local service. Read afresh at every call.
class BundleInfo {
public:
    static constexpr const char* apiBaseURLKey = "CRAPIBaseURL";
    static constexpr const char* sharedAccessGroupKey = "CRKeychainSharedAccessGroup";
    static constexpr const char* shortVersionKey = "CFBundleShortVersionString";
    static constexpr const char* buildVersionKey = "CFBundleVersion";
    // The group whose folder holds the library (LibraryStore::defaultLocations), shared by the
    // application and the share program.
    static inline const QString appGroupIdentifier = QStringLiteral("group.app.cadrel");

    // The environment's value when the variable is set (even when empty), else the built-in one,
    // else absent.
    static std::optional<QString> value(const char* key);

private:
    static std::optional<QString> builtInValue(const QByteArray& key);
};

} // namespace cadrel::core
