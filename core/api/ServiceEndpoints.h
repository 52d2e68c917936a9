#pragma once

#include <QString>
#include <QUrl>

namespace cadrel::core {

// Where the program talks to the service and how it introduces itself. Each reads BundleInfo
// afresh at every call and never fails: malformed or missing values fall back as documented.

inline constexpr const char* builtInAPIEndpoint = "https://api.cadrel.app";
inline constexpr const char* builtInDashboardEndpoint = "https://dashboard.cadrel.app";

// CRAPIBaseURL when it is a non-empty text that parses as a URL (kept unchanged), else the
// built-in API endpoint.
QUrl resolveAPIBaseURL();

// The API URL's scheme (https when it has none), host with every "api." replaced by "dashboard."
// and port; no path. The built-in dashboard endpoint when CRAPIBaseURL is unusable or has no host.
QUrl resolveDashboardURL();

// "CadrelMac/<short version> (build <build>; <system> <major>.<minor>)", "0" for missing versions.
QString makeUserAgent();

// The short version, or "unknown" when the program carries none.
QString appVersionString();

// The running system's name and major.minor version for the user agent, e.g. "Linux 6.1".
QString operatingSystemDescription();

} // namespace cadrel::core
