/*
 * Checks APIError as a value and as a thrown exception: a table built from its factory functions
 * fixes description and optional HTTP status, and a throw caught as std::exception shows that kind
 * and equality survive the trip.
 */
#include "core/api/APIError.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace cadrel::core;

TEST(APIError, DescriptionsAndStatusCodes) {
    struct Case {
        APIError error;
        QString description;
        std::optional<int> status;
    };
    // conflict() and unauthorized() supply 409 and 401 themselves and serverError() passes on the
    // status it is given, while networkError() and invalidURL() leave it empty.
    const Case cases[] = {
        {APIError::networkError("Invalid response"), "Invalid response", std::nullopt},
        {APIError::serverError("Request failed (503)", 503), "Request failed (503)", 503},
        {APIError::serverError("Bad token", 401), "Bad token", 401},
        {APIError::conflict("Changed elsewhere"), "Changed elsewhere", 409},
        {APIError::invalidURL(), "Invalid URL", std::nullopt},
        {APIError::unauthorized(), "Session expired", 401},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.errorDescription(), c.description);
        EXPECT_EQ(QString::fromUtf8(c.error.what()), c.description);
        EXPECT_EQ(c.error.statusCode(), c.status) << c.description.toStdString();
    }
}

TEST(APIError, TravelsAsAnExceptionWithItsKind) {
    try {
        throw APIError::conflict("x");
    } catch (const std::exception& caught) {
        const auto* error = dynamic_cast<const APIError*>(&caught);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->kind(), APIError::Kind::conflict);
        EXPECT_EQ(*error, APIError::conflict("x"));
    }
}
