/*
 * Checks how a User derives its initials and display name, and how User and MeResponse move to and
 * from JSON. Both derived strings fall back to the username when there is no name. Decoding is
 * strict about types: one wrong member rejects the user, and a MeResponse fails together with the
 * user nested in it.
 */
#include "core/models/User.h"
#include "core/models/MeResponse.h"
#include "tests/support/JsonFixture.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace cadrel::core;
using cadrel::test::json;

namespace {

// Builds a User without JSON, so that name and username alone vary between cases.
User named(std::optional<QString> name, QString username = "alice") {
    return User(1, std::move(username), std::move(name), std::nullopt, std::nullopt, std::nullopt,
                std::nullopt);
}

} // namespace

TEST(User, Initials) {
    struct Case {
        std::optional<QString> name;
        QString initials;
    };
    // Names split at spaces, and empty parts are skipped. Two or more words give one character
    // from each of the first two, so Mary Ann Lee is MA, not ML. A single word gives its first two
    // characters, taken from the untrimmed name: " bob" becomes " B". Tabs and no-break spaces do
    // not split. Characters are picked before uppercasing, which may lengthen them: "ßa" becomes
    // "SSA".
    const QList<Case> cases = {
        {QString("Jane Doe"), "JD"},
        {QString("Mary Ann Lee"), "MA"},
        {std::nullopt, "AL"},
        {QString(""), ""},
        {QString("x"), "X"},
        {QString(" bob"), " B"},
        {QString("Jane  Doe"), "JD"},
        {QString::fromUtf16(u"\u00DFara"), "SSA"},
        {QString("ab\tcd"), "AB"},
        {QString::fromUtf16(u"ab\u00A0cd"), "AB"},
        // e + combining acute is one character, and so is a flag made of two regional indicators.
        {QString::fromUtf16(u"e\u0301mile zola"), QString::fromUtf16(u"E\u0301Z")},
        {QString::fromUtf16(u"e\u0301x"), QString::fromUtf16(u"E\u0301X")},
        {QString::fromUtf16(u"\U0001F1EB\U0001F1F7 fan"), QString::fromUtf16(u"\U0001F1EB\U0001F1F7F")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(named(c.name).initials(), c.initials) << c.name.value_or("<none>").toStdString();
}

TEST(User, DisplayName) {
    // The username stands in for a missing name; a present name is used as it is.
    EXPECT_EQ(named(std::nullopt).displayName(), "alice");
    EXPECT_EQ(named(QString("")).displayName(), "");
    EXPECT_EQ(named(QString("Al")).displayName(), "Al");
}

TEST(User, DecodingIsStrict) {
    // Booleans are not read from 1 or "true" here, unlike the isSystem member of Template, which
    // accepts whole numbers. The last text is valid JSON but not an object.
    const char* failing[] = {
        R"({"username":"a"})",
        R"({"id":1})",
        R"({"id":"1","username":"a"})",
        R"({"id":1,"username":null})",
        R"({"id":1,"username":"a","emailVerified":1})",
        R"({"id":1,"username":"a","emailVerified":"true"})",
        R"({"id":1,"username":"a","name":2})",
        R"({"id":1,"username":"a","email":[]})",
        R"({"id":1,"username":"a","authProvider":{}})",
        R"({"id":1,"username":"a","tokenVersion":"3"})",
        R"("user")",
    };
    for (const char* text : failing)
        EXPECT_FALSE(User::fromJson(json(text))) << text;

    // A null name is read as absent, and the unknown extra member is ignored.
    const std::optional<User> u = User::fromJson(json(R"({"id":1,"username":"a","name":null,"extra":1})"));
    ASSERT_TRUE(u);
    EXPECT_FALSE(u->name || u->email || u->emailVerified || u->authProvider || u->tokenVersion);
    // Neither the null name nor extra may come back when encoding. Sorting makes the comparison
    // independent of key order.
    QStringList keys = u->toJson().keys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"id", "username"}));
}

TEST(User, RoundTrip) {
    const QJsonValue full = json(R"({"id":9,"username":"u","name":"N","email":"e@x","emailVerified":false,
        "authProvider":"google","tokenVersion":4})");
    const std::optional<User> u = User::fromJson(full);
    ASSERT_TRUE(u);
    // An empty optional is not equal to false, so this tells a decoded false from a missing value.
    EXPECT_EQ(u->emailVerified, false);
    EXPECT_EQ(u->tokenVersion, 4);
    EXPECT_EQ(u->toJson(), full.toObject());
}

TEST(MeResponse, WrapsOneUser) {
    const std::optional<MeResponse> me = MeResponse::fromJson(json(R"({"user":{"id":1,"username":"a"}})"));
    ASSERT_TRUE(me);
    EXPECT_EQ(me->user.username, "a");
    EXPECT_EQ(me->toJson(), json(R"({"user":{"id":1,"username":"a"}})").toObject());

    QString error;
    // A user that lacks its username, or has a number for emailVerified, fails the wrapper just as
    // a missing or null user does.
    for (const char* text : {"{}", R"({"user":null})", R"({"user":{"id":1}})",
                             R"({"user":{"id":1,"username":"a","emailVerified":0}})", "[]"}) {
        EXPECT_FALSE(MeResponse::fromJson(json(text), &error)) << text;
        EXPECT_FALSE(error.isEmpty());
    }
}
