/*
 * Checks how a collection record is read from JSON, written back and compared. Most tests build
 * records through decoded, which reports a bad fixture, while refusals are tested on fromJson
 * directly. Two rules run through the cases: the counts forgive bad values where other fields do
 * not, and equality covers fewer fields than the JSON does.
 */
#include "core/models/PromptCollection.h"
#include "core/models/JsonCoding.h"
#include "tests/support/JsonFixture.h"
#include "tests/support/QtPrinters.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace cadrel::core;
using cadrel::test::json;

namespace {

PromptCollection decoded(const QByteArray& text) {
    QString error;
    const std::optional<PromptCollection> c = PromptCollection::fromJson(json(text), &error);
    EXPECT_TRUE(c.has_value()) << text.constData() << ": " << error.toStdString();
    // The EXPECT above does not stop the test, so a default record is returned to keep callers
    // from reading an empty optional.
    return c.value_or(PromptCollection{});
}

} // namespace

// sortOrder and promptCount fall back to 0 when missing, null, fractional or of the wrong type, so
// even "4" counts as 0.
TEST(PromptCollection, TolerantCountsAndStrictRest) {
    for (const char* text :
         {R"({"id":1,"name":"n"})", R"({"id":1,"name":"n","sortOrder":null,"promptCount":"4"})",
          R"({"id":1,"name":"n","sortOrder":1.5,"promptCount":[]})"}) {
        const PromptCollection c = decoded(text);
        EXPECT_EQ(c.sortOrder, 0) << text;
        EXPECT_EQ(c.promptCount, 0) << text;
    }
    const PromptCollection full = decoded(R"({"id":3,"name":"n","icon":"","parentId":2,"sortOrder":5,
        "promptCount":6,"shareToken":"s","createdAt":"c","deletedAt":"d","content_updated_at":"cu"})");
    EXPECT_EQ(full.parentId, 2);
    EXPECT_EQ(full.sortOrder, 5);
    EXPECT_EQ(full.promptCount, 6);
    EXPECT_EQ(full.contentUpdatedAt, "cu");

    // Nearly every entry has a single fault, so a failure names the field that became too lenient.
    // A parentId of 2.5 is refused, while a sortOrder of 1.5 above was read as 0.
    const char* failing[] = {
        R"({"name":"n"})",
        R"({"id":1})",
        R"({"id":1,"name":null})",
        R"({"id":"1","name":"n"})",
        R"({"id":1,"name":"n","icon":1})",
        R"({"id":1,"name":"n","parentId":"2"})",
        R"({"id":1,"name":"n","parentId":2.5})",
        R"({"id":1,"name":"n","shareToken":false})",
        R"({"id":1,"name":"n","createdAt":1})",
        R"({"id":1,"name":"n","deletedAt":[]})",
        R"({"id":1,"name":"n","content_updated_at":{}})",
        R"([1])",
    };
    for (const char* text : failing)
        EXPECT_FALSE(PromptCollection::fromJson(json(text))) << text;
}

TEST(PromptCollection, SnakeCaseTimestampOnly) {
    // The camelCase spelling is ignored as an unknown key, not treated as an error.
    const PromptCollection c = decoded(R"({"id":1,"name":"n","contentUpdatedAt":"x"})");
    EXPECT_FALSE(c.contentUpdatedAt);
    PromptCollection d = c;
    d.contentUpdatedAt = "t";
    EXPECT_EQ(d.toJson().value("content_updated_at"), QJsonValue("t"));
    EXPECT_FALSE(d.toJson().contains("contentUpdatedAt"));
}

TEST(PromptCollection, EncodingAndRoundTrip) {
    // Absent optional fields are left out instead of being written as null, but the two counts are
    // written even when the input had none.
    const PromptCollection bare = decoded(R"({"id":1,"name":"n"})");
    QStringList keys = bare.toJson().keys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"id", "name", "promptCount", "sortOrder"}));

    const QByteArray full = R"({"id":3,"name":"n","icon":"x","parentId":2,"sortOrder":5,"promptCount":6,
        "shareToken":"","createdAt":"c","deletedAt":"d","content_updated_at":"cu"})";
    const PromptCollection c = decoded(full);
    // JSON is compared here because operator== skips the share token and timestamps and would not
    // notice their loss.
    EXPECT_EQ(c.toJson(), json(full).toObject());
    EXPECT_EQ(PromptCollection::fromJson(c.toJson())->toJson(), c.toJson());
}

TEST(PromptCollection, DerivedProperties) {
    // Only a missing icon gets the folder emoji; an empty string is kept. The share token follows
    // the same rule: empty still counts as shared, null does not.
    EXPECT_EQ(decoded(R"({"id":1,"name":"n","icon":""})").displayIcon(), "");
    EXPECT_EQ(decoded(R"({"id":1,"name":"n"})").displayIcon(), QString::fromUtf8("\xF0\x9F\x93\x81"));
    EXPECT_TRUE(decoded(R"({"id":1,"name":"n","shareToken":""})").isShared());
    EXPECT_FALSE(decoded(R"({"id":1,"name":"n","shareToken":null})").isShared());
}

TEST(PromptCollection, EqualityIgnoresShareAndTimestamps) {
    const PromptCollection a = decoded(R"({"id":1,"name":"n","icon":"i","parentId":2,"deletedAt":"d"})");
    const PromptCollection b = decoded(R"({"id":1,"name":"n","icon":"i","parentId":2,"shareToken":"s"})");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // The set merges the two only if both the hash and operator== agree.
    EXPECT_EQ(QSet<PromptCollection>({a, b}).size(), 1);
    for (const char* other :
         {R"({"id":1,"name":"m","icon":"i","parentId":2})", R"({"id":1,"name":"n","parentId":2})",
          R"({"id":1,"name":"n","icon":"i"})", R"({"id":1,"name":"n","icon":"i","parentId":2,"sortOrder":1})",
          R"({"id":1,"name":"n","icon":"i","parentId":2,"promptCount":1})"}) {
        const PromptCollection c = decoded(other);
        EXPECT_NE(a, c) << other;
        // Records that differ in name, icon, parentId or a count must still hash alike, so the
        // hash may not draw on those fields. Such collisions are allowed; operator== tells the
        // records apart.
        EXPECT_EQ(qHash(a), qHash(c)) << other;
    }
}

TEST(PromptCollection, CanonicallyEquivalentNamesAreEqual) {
    PromptCollection a = decoded(R"({"id":1,"name":"x"})");
    PromptCollection b = a;
    // The same word in two spellings: a single é of one unit, or e followed by a combining accent.
    // They differ in length, so a plain QString comparison would call them unequal.
    a.name = QString::fromUtf16(u"Caf\u00E9");
    b.name = QString::fromUtf16(u"Cafe\u0301");
    EXPECT_EQ(a, b);
    b.name = "Cafe";
    EXPECT_NE(a, b);
    a.icon = QString::fromUtf16(u"\u00C5");
    // Copying a again undoes the changed name, leaving the icon as the only difference.
    b = a;
    b.icon = QString::fromUtf16(u"A\u030A");
    EXPECT_EQ(a, b);
}

TEST(PromptCollection, ListFailsAsAWhole) {
    EXPECT_EQ(decodeList<PromptCollection>(json(R"([{"id":1,"name":"a"},{"id":2,"name":"b"}])"))->size(), 2);
    // The second element lacks its name, and that alone makes the whole list fail; the valid first
    // element is not returned.
    EXPECT_FALSE(decodeList<PromptCollection>(json(R"([{"id":1,"name":"a"},{"id":2}])")));
}
