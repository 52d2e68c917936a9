/*
 * Checks that a JSON value boxed in AnyCodable keeps its kind and comes back out as the same JSON.
 * Text goes through the json helper into decode or fromJson, the box is inspected through kind,
 * value and the typed getters, and toJson output is compared as compact text. The cases centre on
 * the borders between kinds: integer against double, null against missing, and variants with no
 * JSON form. The tests share no state.
 */
#include "core/models/AnyCodable.h"
#include "tests/support/JsonFixture.h"
#include "tests/support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

using namespace cadrel::core;
using cadrel::test::json;
using Kind = AnyCodable::Kind;

namespace {

// QJsonDocument holds only an array or object at the top, so the value is wrapped in a one-element
// array and the two brackets are cut off again: 3 is written as [3] and returned as 3.
QByteArray compact(const QJsonValue& value) {
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

} // namespace

TEST(AnyCodable, DecodesEachKindInOrder) {
    struct Case {
        const char* text;
        Kind kind;
    };
    // The long numbers sit on the edge of the signed 64-bit range: 9223372036854775807 is still an
    // integer, one more is a double.
    const Case cases[] = {
        {"null", Kind::null},
        {"true", Kind::boolean},
        {"false", Kind::boolean},
        {"3", Kind::integer},
        {"-9223372036854775808", Kind::integer},
        {"9223372036854775807", Kind::integer},
        {"3.5", Kind::double_},
        {"9223372036854775808", Kind::double_},
        {"1e300", Kind::double_},
        {"\"3\"", Kind::string},
        {"[]", Kind::list},
        {"{}", Kind::object},
    };
    for (const Case& c : cases) {
        const std::optional<AnyCodable> box = AnyCodable::fromJson(json(c.text));
        ASSERT_TRUE(box.has_value()) << c.text;
        EXPECT_EQ(box->kind(), c.kind) << c.text;
    }
}

TEST(AnyCodable, KeepsBooleansIntegersAndDoublesApart) {
    const AnyCodable t = AnyCodable::decode(json("true"));
    EXPECT_EQ(t.value().typeId(), QMetaType::Bool);
    EXPECT_TRUE(t.toBool());

    const AnyCodable three = AnyCodable::decode(json("3"));
    EXPECT_EQ(three.value().typeId(), QMetaType::LongLong);
    EXPECT_EQ(three.toInteger(), 3);

    const AnyCodable half = AnyCodable::decode(json("3.5"));
    EXPECT_EQ(half.value().typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(half.toDouble(), 3.5);

    // 2^63 does not fit a qint64, but as a power of two it is exact as a double, so nothing is
    // lost here.
    const AnyCodable big = AnyCodable::decode(json("9223372036854775808"));
    EXPECT_DOUBLE_EQ(big.toDouble(), 9223372036854775808.0);

    EXPECT_EQ(compact(t.toJson()), "true");
    EXPECT_EQ(compact(three.toJson()), "3");
    EXPECT_EQ(compact(half.toJson()), "3.5");
}

// Elements are read with the static kindOf because toList gives bare variants, not nested boxes.
// The size checks use ASSERT since the indexing after them would be out of range on a short list.
TEST(AnyCodable, NestedValuesArePlainAllTheWayDown) {
    const AnyCodable box = AnyCodable::decode(json(R"([1, "a", null, [true]])"));
    ASSERT_EQ(box.kind(), Kind::list);
    const QVariantList list = box.toList();
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(AnyCodable::kindOf(list[0]), Kind::integer);
    EXPECT_EQ(AnyCodable::kindOf(list[1]), Kind::string);
    EXPECT_EQ(AnyCodable::kindOf(list[2]), Kind::null);
    ASSERT_EQ(AnyCodable::kindOf(list[3]), Kind::list);
    ASSERT_EQ(list[3].toList().size(), 1);
    EXPECT_EQ(AnyCodable::kindOf(list[3].toList()[0]), Kind::boolean);
    EXPECT_EQ(compact(box.toJson()), R"([1,"a",null,[true]])");
}

// The texts are compared byte for byte, so they must be compact and have their keys in sorted
// order, which is how QJsonObject writes them.
TEST(AnyCodable, NullMembersAndEmptyContainersSurviveARoundTrip) {
    for (const char* text : {R"({"a":null,"b":{"c":[]}})", "[]", "{}", R"([{"x":2.25,"y":"z"}])"}) {
        const AnyCodable box = AnyCodable::decode(json(text));
        EXPECT_EQ(compact(box.toJson()), QByteArray(text)) << text;
    }
    const AnyCodable box = AnyCodable::decode(json(R"({"a":null})"));
    ASSERT_TRUE(box.toMap().contains("a"));
    EXPECT_EQ(AnyCodable::kindOf(box.toMap().value("a")), Kind::null);
}

TEST(AnyCodable, ValueOfNoJsonKindEncodesAsNull) {
    EXPECT_TRUE(AnyCodable(QVariant(QUrl("https://example.com"))).toJson().isNull());
    EXPECT_TRUE(AnyCodable(QVariant()).toJson().isNull());
    EXPECT_TRUE(AnyCodable().toJson().isNull());
    EXPECT_EQ(AnyCodable().kind(), Kind::null);
    // An unsupported value nested inside a list becomes null in its place.
    const AnyCodable nested(QVariantList{1, QVariant(QUrl("x")), QStringLiteral("s")});
    EXPECT_EQ(compact(nested.toJson()), R"([1,null,"s"])");
}

TEST(AnyCodable, WholeNumbersWrittenWithAFractionReadAsIntegers) {
    // Qt's JSON reader keeps no trace of how a number was written: a whole number that fits in
    // 64 bits is an integer whether it was written 3, 3.0 or 3e0.
    for (const char* text : {"3.0", "3e0", "0.0", "-0.0", "1e3"})
        EXPECT_EQ(AnyCodable::decode(json(text)).kind(), Kind::integer) << text;
    EXPECT_EQ(AnyCodable::decode(json("1e3")).toInteger(), 1000);
}

// Qt's parser refuses nesting beyond 1024 levels, so 1000 is close to the deepest text that can be
// read; raising depth past that would test the parser instead.
TEST(AnyCodable, DeeplyNestedValuesDecodeAndEncode) {
    const int depth = 1000;
    const QByteArray text = QByteArray(depth, '[') + "1" + QByteArray(depth, ']');
    const AnyCodable box = AnyCodable::decode(json(text));
    EXPECT_EQ(compact(box.toJson()), text);
}

TEST(AnyCodable, UndefinedReadsAsNull) {
    EXPECT_EQ(AnyCodable::decode(QJsonValue(QJsonValue::Undefined)).kind(), Kind::null);
}
