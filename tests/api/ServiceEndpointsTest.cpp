/*
 * Checks how the service addresses, the user agent and the Keychain names follow from built-in
 * values and environment overrides. The address tests set the base URL through a scoped override
 * and then resolve the API and the dashboard address from it. The environment belongs to the whole
 * process, so a variable left set here would change what later tests see.
 */
#include "core/api/ServiceEndpoints.h"
#include "core/api/BundleInfo.h"
#include "core/api/KeychainHelper.h"
#include "tests/support/QtPrinters.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace cadrel::core;

namespace {

// Sets (or unsets, for a null value) CRAPIBaseURL for one test and restores it afterwards.
class APIBaseURLOverride {
public:
    // Null and "" are different inputs: null removes the variable, "" leaves it set to an empty
    // value.
    explicit APIBaseURLOverride(const char* value) {
        if (value)
            qputenv(BundleInfo::apiBaseURLKey, value);
        else
            qunsetenv(BundleInfo::apiBaseURLKey);
    }
    ~APIBaseURLOverride() { qunsetenv(BundleInfo::apiBaseURLKey); }
};

} // namespace

TEST(ServiceEndpoints, BuiltInEndpointsDifferOnlyInTheFirstLabel) {
    const QUrl api(QString::fromLatin1(builtInAPIEndpoint));
    const QUrl dashboard(QString::fromLatin1(builtInDashboardEndpoint));
    EXPECT_EQ(api.scheme(), "https");
    EXPECT_EQ(dashboard.scheme(), "https");
    // Must hold before the next check, whose mid(4) cuts off exactly the four characters of
    // "api.".
    ASSERT_TRUE(api.host().startsWith("api."));
    EXPECT_EQ(dashboard.host(), "dashboard." + api.host().mid(4));
}

struct EndpointCase {
    const char* override;
    QString apiURL;
    QString dashboardURL;
};

TEST(ServiceEndpoints, BaseAndDashboardURLFromTheOverride) {
    const QString builtInAPI = QString::fromLatin1(builtInAPIEndpoint);
    const QString builtInDashboard = QString::fromLatin1(builtInDashboardEndpoint);
    const EndpointCase cases[] = {
        {nullptr, builtInAPI, builtInDashboard},
        {"", builtInAPI, builtInDashboard},
        {"http://exa mple.com/%zz", builtInAPI, builtInDashboard},
        // A relative reference is a URL for the client but has no host for the dashboard.
        {"relative/path", "relative/path", builtInDashboard},
        {"http://127.0.0.1:8787", "http://127.0.0.1:8787", "http://127.0.0.1:8787"},
        {"https://api.example.com/v2/base?x=1", "https://api.example.com/v2/base?x=1",
         "https://dashboard.example.com"},
        {"https://api.example.api.net:8443", "https://api.example.api.net:8443",
         "https://dashboard.example.dashboard.net:8443"},
        // Hosts are case-insensitive and kept in lower case.
        {"https://API.example.com", "https://api.example.com", "https://dashboard.example.com"},
    };
    for (const EndpointCase& c : cases) {
        // Lives for one row, so the variable is cleared before the next override is set.
        APIBaseURLOverride env(c.override);
        EXPECT_EQ(resolveAPIBaseURL().toString(), c.apiURL) << (c.override ? c.override : "(unset)");
        EXPECT_EQ(resolveDashboardURL().toString(), c.dashboardURL) << (c.override ? c.override : "(unset)");
    }
}

TEST(ServiceEndpoints, UserAgentReportsVersionBuildAndRunningSystem) {
    const QString agent = makeUserAgent();
    // The anchors make the pattern cover the whole text, for example "CadrelMac/9.8.7 (build 42;
    // Linux 6.8)": version, build, system name, then the system's major and minor number.
    const QRegularExpression form(QStringLiteral(R"(^CadrelMac/(\S+) \(build (\S+); (\S+) (\d+)\.(\d+)\)$)"));
    const auto match = form.match(agent);
    ASSERT_TRUE(match.hasMatch()) << agent.toStdString();
    EXPECT_EQ(match.captured(1), QStringLiteral(CADREL_VERSION));
    EXPECT_EQ(match.captured(2), QStringLiteral(CADREL_BUILD_NUMBER));
    // The build number is its own value, not the version's digits run together ("010").
    EXPECT_NE(match.captured(2), QStringLiteral(CADREL_VERSION).remove(QLatin1Char('.')));
    EXPECT_EQ(match.captured(3), "Linux");
    EXPECT_EQ(appVersionString(), QStringLiteral(CADREL_VERSION));
}

TEST(ServiceEndpoints, EveryInfoValueIsOverriddenByTheEnvironment) {
    qputenv(BundleInfo::shortVersionKey, "9.8.7");
    qputenv(BundleInfo::buildVersionKey, "42");
    EXPECT_EQ(appVersionString(), "9.8.7");
    EXPECT_TRUE(makeUserAgent().startsWith("CadrelMac/9.8.7 (build 42; "));
    qunsetenv(BundleInfo::shortVersionKey);
    qunsetenv(BundleInfo::buildVersionKey);
    // The built-in version is back at once, so the value is looked up on each call and not cached.
    EXPECT_EQ(appVersionString(), QStringLiteral(CADREL_VERSION));
    EXPECT_EQ(BundleInfo::value("CRNoSuchKey"), std::nullopt);
}

TEST(KeychainGroup, OnlyAUsableInfoValueNamesAGroup) {
    EXPECT_EQ(KeychainHelper::accessGroupFrom(std::nullopt), std::nullopt);
    EXPECT_EQ(KeychainHelper::accessGroupFrom(QString()), std::nullopt);
    // A value that still holds an unexpanded $(...) build variable counts as no group.
    EXPECT_EQ(KeychainHelper::accessGroupFrom(QStringLiteral("$(AppIdentifierPrefix)com.cadrel")),
              std::nullopt);
    EXPECT_EQ(KeychainHelper::accessGroupFrom(QStringLiteral("team.com.cadrel")), "team.com.cadrel");
    EXPECT_EQ(KeychainHelper::serviceName(std::nullopt), "com.cadrel");
    // The group becomes part of the service name, which keeps entries with and without a group
    // apart.
    EXPECT_EQ(KeychainHelper::serviceName(QStringLiteral("g")), "com.cadrel/g");
}
