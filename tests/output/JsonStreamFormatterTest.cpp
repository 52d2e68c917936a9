/*
 * Checks a formatter that goes from JSON text to indented text against the longer route of parsing
 * the value and writing it prettily. Where both accept a text, the two results must be identical;
 * texts that are not one object or array must be refused. The parser serves as the reference, so
 * few expected strings are spelled out here.
 */
#include "core/output/JsonStreamFormatter.h"
#include "core/output/JsonFragments.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using cadrel::core::JsonStreamFormatter;
namespace JsonFragments = cadrel::core::JsonFragments;

TEST(JsonStreamFormatter, FormatsAsTheParsedValueIsFormatted) {
    // Enough records to make a long text with nested objects and mixed types. The scores run 0,
    // 0.25, 0.5, 0.75, 1, so whole and fractional numbers both occur.
    QJsonArray records;
    for (int i = 0; i < 300; ++i)
        records.append(
            QJsonObject{{"name", QStringLiteral("Record %1").arg(i)},
                        {"id", i},
                        {"detail", QJsonObject{{"score", i * 0.25}, {"tags", QJsonArray{"a", i % 2 == 0}}}}});
    // Parsed objects keep their keys sorted, so b, a, c must come out as a, b, c. The key a
    // written three times, once as an escape, has to be resolved as the parser resolves it.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so number printing has to
    // agree there too.
    const QString cases[] = {
        QStringLiteral(R"({"b": 1, "a": [true, {}], "c": {"z": null, "y": []}})"),
        QStringLiteral(" \r\n\t[ 1 , [ [ ] ] , { } , \"x\" ]\n "),
        QStringLiteral(R"({"a": 1, "a": 2, "\u0061": 3, "b": {"k": 1, "k": [2]}})"),
        QStringLiteral(R"({"B": 1, "b": 2, "é": 3, "\u00e9x": 4, "z": 5, "😀": 6, "": 7})"),
        QStringLiteral(
            R"(["plain", "tab\there", "quote \" and \\ and \/", "\u00e9\u4e2d\ud83d\ude00", "\b\f\n\r", "\u0001\u001f"])"),
        QStringLiteral("[\"raw\tcontrol\x01\", \"中文 😀 é\", \"\x7f\"]"),
        QStringLiteral(
            R"([0, -0, 7, -12, 1.0, 0.1, -2.50, 1e3, 1E300, 1.5e-7, 12345678901234567890, 9007199254740993, 100000000000000000000])"),
        QStringLiteral(R"([true, false, null, {"t": true}])"),
        // What Qt's parser lets pass.
        QStringLiteral(R"(["odd \x escape", 1., -3.])"),
        QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact)),
        QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Indented)),
    };
    for (const QString& text : cases) {
        // If the reference itself refused the text there would be nothing to compare, so the test
        // stops here and prints the start of the text.
        const std::optional<QJsonValue> parsed = JsonFragments::parse(text.toUtf8());
        ASSERT_TRUE(parsed) << text.left(80).toStdString();
        const std::optional<QByteArray> formatted = JsonStreamFormatter::format(text);
        ASSERT_TRUE(formatted) << text.left(80).toStdString();
        EXPECT_EQ(QString::fromUtf8(*formatted), JsonFragments::writePretty(*parsed))
            << text.left(80).toStdString();
    }
}

// A refusal is an empty optional, not an empty byte array. The scalars 42 and "a" are valid JSON
// values and are refused only because they are not containers.
TEST(JsonStreamFormatter, RefusesWhatIsNotOneObjectOrArray) {
    // Left to the parser of the value: nothing, or a single scalar.
    for (const QString& text :
         {QString(), QStringLiteral("  "), QStringLiteral("42"), QStringLiteral(R"("a")")})
        EXPECT_FALSE(JsonStreamFormatter::format(text)) << text.toStdString();

    // Broken texts, which Qt's parser refuses as well.
    const QString broken[] = {
        QStringLiteral("[1, 2,]"),
        QStringLiteral(R"({"a" 1})"),
        QStringLiteral(R"({"a": 1,})"),
        QStringLiteral(R"({a: 1})"),
        QStringLiteral(R"(["unterminated])"),
        QStringLiteral(R"(["\u12"])"),
        QStringLiteral("[01]"),
        QStringLiteral("[-]"),
        QStringLiteral("[1e]"),
        QStringLiteral("[1e999]"),
        QStringLiteral("[tru]"),
        QStringLiteral("[1] [2]"),
        QStringLiteral("[1] x"),
        QStringLiteral(R"({"a": [1})"),
        QString(2000, QLatin1Char('[')) + QString(2000, QLatin1Char(']')),
    };
    // Both routes must refuse, otherwise a text could be formatted by one and rejected by the
    // other. 1e999 is well formed but too large for a double, and 2000 nested arrays are deeper
    // than Qt's parser goes.
    for (const QString& text : broken) {
        EXPECT_FALSE(JsonStreamFormatter::format(text)) << text.left(80).toStdString();
        EXPECT_FALSE(JsonFragments::parse(text.toUtf8())) << text.left(80).toStdString();
    }
}
