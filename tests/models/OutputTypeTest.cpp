/*
 * Pins the fixed names of the output types: raw values, JSON decoding, and the labels and marks
 * shown for them. Both ways in, fromRawValue for text and decode for JSON, must refuse anything
 * but an exact raw value.
 */
#include "core/models/OutputType.h"
#include "tests/support/JsonFixture.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace cadrel::core;
using cadrel::test::json;

TEST(OutputType, RawValuesAreExactAndRoundTrip) {
    // A new type changes this count, and one added at either end also breaks the first and last
    // checks.
    ASSERT_EQ(OutputTypes::allCases().size(), 8);
    EXPECT_EQ(OutputTypes::allCases().first(), OutputType::text);
    EXPECT_EQ(OutputTypes::allCases().last(), OutputType::mixed);
    for (OutputType type : OutputTypes::allCases())
        EXPECT_EQ(OutputTypes::decode(OutputTypes::encode(type)), type);

    EXPECT_EQ(OutputTypes::fromRawValue("grokimagine"), OutputType::grokimagine);
    // Near misses: wrong case, the display label instead of the raw value, a leading space.
    for (const char* raw : {"Text", "Grok Imagine", " text", "", "MD"})
        EXPECT_FALSE(OutputTypes::fromRawValue(raw).has_value()) << raw;
}

TEST(OutputType, DecodingIsStrict) {
    EXPECT_EQ(OutputTypes::decode(json("\"mixed\"")), OutputType::mixed);
    for (const char* text : {"1", "\"MD\"", "\"\"", "null", "true", "[\"text\"]"})
        EXPECT_FALSE(OutputTypes::decode(json(text)).has_value()) << text;
}

TEST(OutputType, ShortMarksAreOneToThreeCharacters) {
    EXPECT_EQ(OutputTypes::emoji(OutputType::text), QString(QChar(0x00B6)));
    // This mark lies beyond 16 bits, so it cannot be built from one QChar like the mark above.
    EXPECT_EQ(OutputTypes::emoji(OutputType::links), QString::fromUcs4(U"\U0001F517"));
    EXPECT_EQ(OutputTypes::label(OutputType::grokimagine), "Grok Imagine");
    EXPECT_EQ(OutputTypes::sfSymbol(OutputType::code), "chevron.left.forwardslash.chevron.right");
}
