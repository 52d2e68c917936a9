/*
 * Checks that text from users can't change the structure of a request address. Query values and
 * path segments are encoded one at a time, and PromptsParams joins such values into a query
 * string.
 */
#include "core/api/URLEncoding.h"
#include "core/api/PromptsParams.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace cadrel::core;

// A plus sign has to become %2B because form decoding reads a bare one as a space. Characters that
// a query may hold literally, such as ":" and "/", stay readable.
TEST(URLEncoding, QueryValuesEncodeStructuralCharacters) {
    const std::pair<QString, QString> cases[] = {
        {"a b", "a%20b"},
        {"100%", "100%25"},
        {"a&b=c", "a%26b%3Dc"},
        {"2024-05-01T10:00:00+02:00", "2024-05-01T10:00:00%2B02:00"},
        {"tag#1", "tag%231"},
        {"-._~!$'()*,;:@/?", "-._~!$'()*,;:@/?"},
        {QString::fromUtf8("caf\u00e9"), "caf%C3%A9"},
    };
    for (const auto& [value, encoded] : cases)
        EXPECT_EQ(URLEncoding::queryValue(value), encoded) << value.toStdString();
}

TEST(URLEncoding, PathSegmentKeepsATokenInOneSegment) {
    EXPECT_EQ(URLEncoding::pathSegment("abc-123_x.y~z"), "abc-123_x.y~z");
    EXPECT_EQ(URLEncoding::pathSegment("../prompts/5/restore"), "..%2Fprompts%2F5%2Frestore");
    EXPECT_EQ(URLEncoding::pathSegment("a?b#c d"), "a%3Fb%23c%20d");
    EXPECT_EQ(URLEncoding::pathSegment("..."), "...");
    // URL resolution removes "." and ".." even when they stand alone, and an empty segment names
    // nothing, so these have no encoded form.
    for (const char* dot : {"", ".", ".."})
        EXPECT_EQ(URLEncoding::pathSegment(dot), std::nullopt) << dot;
}

TEST(PromptsParams, QueryStringTable) {
    PromptsParams everything;
    everything.query = "a b";
    everything.favorites = true;
    everything.tags = {"x", "y"};
    everything.sort = "newest";
    everything.archived = true;

    PromptsParams sortAndDrafts;
    sortAndDrafts.sort = "title";
    sortAndDrafts.drafts = "only";

    PromptsParams emptyValues;
    emptyValues.query = "";
    emptyValues.sort = "";
    emptyValues.drafts = "";

    PromptsParams injected;
    injected.query = "a&fav=1+2#x";
    injected.shared = true;
    injected.tags = {"c++", "q&a"};
    injected.sort = "title&archived=1";

    // The sort "newest" is left out while "title" is written. An empty query is dropped, but an
    // empty sort or drafts value is kept. Tags are encoded singly and joined by a bare comma.
    const std::pair<PromptsParams, QString> cases[] = {
        {PromptsParams{}, ""},
        {everything, "?q=a%20b&fav=1&tags=x,y&archived=1"},
        {sortAndDrafts, "?sort=title&drafts=only"},
        {emptyValues, "?sort=&drafts="},
        {injected, "?q=a%26fav%3D1%2B2%23x&shared=1&tags=c%2B%2B,q%26a&sort=title%26archived%3D1"},
    };
    for (const auto& [params, expected] : cases)
        EXPECT_EQ(params.queryString(), expected);
}
