/*
 * Feeds hand-written JSON pages through SyncDelta::fromJson, checks the resulting items and
 * final-page state, then encodes them again to see what survives. Decoding is all or nothing: one
 * bad item rejects the page and fills the error string. The last test covers the mapping between
 * SyncKind cases and raw strings, which must match exactly. A page item keeps its kind as plain
 * text instead, so "widget", which SyncKinds does not know, still decodes.
 */
#include "core/models/SyncDelta.h"
#include "core/models/SyncKind.h"
#include "tests/support/JsonFixture.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace cadrel::core;
using cadrel::test::json;

TEST(SyncDelta, PagesAndFinality) {
    const std::optional<SyncDelta> empty = SyncDelta::fromJson(json(R"({"items":[]})"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->items.isEmpty());
    // Having no items does not make a page final. This one carries neither cursor nor nextSince.
    EXPECT_FALSE(empty->isFinalPage());
    // Absent members must stay absent when encoded and not turn into null.
    EXPECT_EQ(empty->toJson(), json(R"({"items":[]})").toObject());

    const std::optional<SyncDelta> last =
        SyncDelta::fromJson(json(R"({"items":[],"cursor":"c","nextSince":"n"})"));
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->isFinalPage());
    EXPECT_EQ(last->cursor, "c");
}

TEST(SyncDelta, ItemsDecodeStrictlyAndFailThePage) {
    // The second item has a null purged, the third sets the optional members in snake case, and
    // the fourth uses a camel-case key, which is ignored as unknown.
    const QJsonValue page = json(R"({"items":[
        {"kind":"prompt","id":1,"deleted":false},
        {"kind":"template","id":2,"deleted":true,"purged":null},
        {"kind":"widget","id":3,"deleted":true,"purged":true,"content_updated_at":"cu","purged_at":"pa"},
        {"kind":"collection","id":4,"deleted":false,"contentUpdatedAt":"ignored"}],"extra":1})");
    const std::optional<SyncDelta> delta = SyncDelta::fromJson(page);
    ASSERT_TRUE(delta);
    ASSERT_EQ(delta->items.size(), 4);
    EXPECT_FALSE(delta->items[1].purged);
    EXPECT_EQ(delta->items[2].kind, "widget");
    EXPECT_EQ(delta->items[2].purged, true);
    EXPECT_EQ(delta->items[2].contentUpdatedAt, "cu");
    EXPECT_EQ(delta->items[2].purgedAt, "pa");
    EXPECT_FALSE(delta->items[3].contentUpdatedAt);

    // Two encoded forms are compared instead of the input text, so this shows that encoding and
    // decoding agree, not that the input is reproduced.
    const std::optional<SyncDelta> again = SyncDelta::fromJson(delta->toJson());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->toJson(), delta->toJson());
    EXPECT_EQ(delta->items[2].toJson(),
              json(R"({"kind":"widget","id":3,"deleted":true,"purged":true,"content_updated_at":"cu",
                       "purged_at":"pa"})")
                  .toObject());

    // A null deleted fails the page, while a null purged was accepted above. The last entry but
    // one starts with a valid item, and the page still fails instead of coming back shorter.
    const char* failing[] = {
        R"({})",
        R"({"items":null})",
        R"({"items":{}})",
        R"({"items":[],"cursor":1})",
        R"({"items":[],"nextSince":false})",
        R"({"items":[{"kind":"prompt","id":1,"deleted":1}]})",
        R"({"items":[{"kind":"prompt","id":1}]})",
        R"({"items":[{"kind":"prompt","id":1,"deleted":null}]})",
        R"({"items":[{"id":1,"deleted":false}]})",
        R"({"items":[{"kind":1,"id":1,"deleted":false}]})",
        R"({"items":[{"kind":"prompt","id":"1","deleted":false}]})",
        R"({"items":[{"kind":"prompt","id":1,"deleted":false,"purged":0}]})",
        R"({"items":[{"kind":"prompt","id":1,"deleted":false,"purged_at":1}]})",
        R"({"items":[{"kind":"prompt","id":1,"deleted":false},{"kind":"prompt","id":2,"deleted":1}]})",
        R"({"items":[1]})",
    };
    for (const char* text : failing) {
        // Declared inside the loop so that a message left by an earlier case cannot satisfy the
        // check.
        QString error;
        EXPECT_FALSE(SyncDelta::fromJson(json(text), &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}

TEST(SyncKind, RawValues) {
    // A new or reordered kind has to be reflected here, since size, first and last are pinned.
    ASSERT_EQ(SyncKinds::allCases().size(), 4);
    EXPECT_EQ(SyncKinds::allCases().first(), SyncKind::prompt);
    EXPECT_EQ(SyncKinds::allCases().last(), SyncKind::stitch);
    for (SyncKind kind : SyncKinds::allCases())
        EXPECT_EQ(SyncKinds::fromRawValue(SyncKinds::rawValue(kind)), kind);
    // template is a C++ keyword, hence the underscore in the enum case; the raw string has none.
    EXPECT_EQ(SyncKinds::fromRawValue("template"), SyncKind::template_);
    EXPECT_EQ(SyncKinds::rawValue(SyncKind::template_), "template");
    // Lookup neither folds case nor trims: "Prompt" and " prompt" are both unknown.
    for (const char* raw : {"Prompt", "widget", "", " prompt"})
        EXPECT_FALSE(SyncKinds::fromRawValue(raw)) << raw;
}
