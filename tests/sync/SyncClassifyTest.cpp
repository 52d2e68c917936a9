/*
 * Checks how OutcomeClassifier::classify turns a caught error into an OpOutcome. A table of cases
 * feeds one parameterised test, which compares the outcome's kind and message. The plain tests
 * after it cover what the table leaves out: the refusedContent and mayHaveArrived flags, and the
 * text of a decoding error. Errors are built in memory and handed over as exception pointers, so
 * no service or store takes part and the tests need no order.
 */
#include "core/api/APIError.h"
#include "core/api/DecodingError.h"
#include "core/api/TransportError.h"
#include "core/store/StoreError.h"
#include "core/sync/OutcomeClassifier.h"

#include <gtest/gtest.h>

namespace cadrel::core {
namespace {

using Kind = OpOutcome::Kind;

// One row of the table. The exception_ptr lets unrelated error types share a column, and the name
// is used both as a failure label and as the source of the generated test's name.
struct ClassifyCase {
    const char* name;
    std::exception_ptr error;
    Kind kind;
    QString message;
};

class SyncClassifyTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(SyncClassifyTest, MapsErrorToOutcome) {
    const ClassifyCase& c = GetParam();
    const OpOutcome outcome = OutcomeClassifier::classify(c.error);
    EXPECT_EQ(outcome.kind, c.kind) << c.name;
    EXPECT_EQ(outcome.message, c.message) << c.name;
}

// The exception is copied as the static type E, so pass the concrete error: through a reference to
// a base class it would be sliced, and classified as that base.
template <typename E> std::exception_ptr error(const E& e) {
    return std::make_exception_ptr(e);
}

// The same text goes in and is expected back, so these rows also check that the service's message
// comes through unchanged whatever the status.
ClassifyCase serverCase(const char* name, int status, Kind kind) {
    return {name, error(APIError::serverError(QStringLiteral("boom"), status)), kind, QStringLiteral("boom")};
}

// The statuses sit on both sides of the 5xx range: 500 and 599 are retried, 499 and 600 fail. 0
// and 401 lie outside it and are retried all the same.
INSTANTIATE_TEST_SUITE_P(
    Table, SyncClassifyTest,
    ::testing::Values(
        ClassifyCase{"conflict", error(APIError::conflict(QStringLiteral("stale"))), Kind::conflict,
                     QStringLiteral("stale")},
        ClassifyCase{"networkError", error(APIError::networkError(QStringLiteral("Invalid response"))),
                     Kind::retryLater, QStringLiteral("Invalid response")},
        serverCase("status 0", 0, Kind::retryLater), serverCase("status 500", 500, Kind::retryLater),
        serverCase("status 503", 503, Kind::retryLater), serverCase("status 599", 599, Kind::retryLater),
        serverCase("status 400", 400, Kind::failed), serverCase("status 404", 404, Kind::failed),
        serverCase("status 499", 499, Kind::failed), serverCase("status 600", 600, Kind::failed),
        // The session ended: the write itself was not refused, it waits for the next sign-in.
        serverCase("status 401", 401, Kind::retryLater),
        ClassifyCase{"unauthorized", error(APIError::unauthorized()), Kind::retryLater,
                     QStringLiteral("Session expired")},
        ClassifyCase{"invalidURL", error(APIError::invalidURL()), Kind::retryLater,
                     QStringLiteral("Invalid URL")},
        ClassifyCase{"transport",
                     error(TransportError(QNetworkReply::ConnectionRefusedError,
                                          QStringLiteral("Connection refused"))),
                     Kind::retryLater,
                     QStringLiteral("Can't reach the Cadrel service. Check your connection and try again.")},
        // A store failure is said as a save that failed, in words before SQLite's own.
        ClassifyCase{"store", error(StoreError(QStringLiteral("disk I/O error"))), Kind::retryLater,
                     QStringLiteral("Couldn't save: disk I/O error")}),
    [](const ::testing::TestParamInfo<ClassifyCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here and needs each name to be
        // unique, so "status 500" becomes "status_500". Two row names that differ only in
        // punctuation would collide.
        std::string name = info.param.name;
        // The cast matters because isalnum is undefined for negative values, which a signed char
        // can hold.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// Only a refusal of what the change carries keeps the user's edit for them to settle; a record
// gone (404), a forbidden one or a status outside the known ones is a plain failure.
TEST(SyncClassifyRefusals, OnlyARefusalOfTheContentKeepsTheEdit) {
    for (const int status : {400, 413, 422})
        EXPECT_TRUE(OutcomeClassifier::classify(error(APIError::serverError(QStringLiteral("no"), status)))
                        .refusedContent)
            << status;
    // The table gives 400 and 404 the same kind, failed, so this flag is what tells them apart.
    for (const int status : {403, 404, 410, 499, 600})
        EXPECT_FALSE(OutcomeClassifier::classify(error(APIError::serverError(QStringLiteral("no"), status)))
                         .refusedContent)
            << status;
}

// The expected message is read from what(), so the wording can change in DecodingError without
// breaking this test.
TEST(SyncClassify, DecodingErrorIsRetriedWithItsText) {
    const DecodingError decoding(QStringLiteral("missing key"));
    const OpOutcome outcome = OutcomeClassifier::classify(error(decoding));
    EXPECT_EQ(outcome.kind, Kind::retryLater);
    EXPECT_EQ(outcome.message, QString::fromUtf8(decoding.what()));
}

// A broken or timed-out transfer may have delivered the request before it failed; a refused or
// unresolved one cannot have.
TEST(SyncClassify, BrokenTransfersMayHaveDeliveredTheRequest) {
    const QList<std::pair<QNetworkReply::NetworkError, bool>> cases{
        {QNetworkReply::RemoteHostClosedError, true},  {QNetworkReply::TimeoutError, true},
        {QNetworkReply::OperationCanceledError, true}, {QNetworkReply::ConnectionRefusedError, false},
        {QNetworkReply::HostNotFoundError, false},
    };
    for (const auto& [code, mayHaveArrived] : cases) {
        SCOPED_TRACE(int(code));
        const OpOutcome outcome =
            OutcomeClassifier::classify(error(TransportError(code, QStringLiteral("x"))));
        // The kind is the same for all five codes; only the flag differs.
        EXPECT_EQ(outcome.kind, Kind::retryLater);
        EXPECT_EQ(outcome.mayHaveArrived, mayHaveArrived);
    }
    // A 503 is retried too, but it is an answer from the service, so the flag stays false: being
    // retried does not by itself set it.
    EXPECT_FALSE(OutcomeClassifier::classify(error(APIError::serverError(QStringLiteral("boom"), 503)))
                     .mayHaveArrived);
}

} // namespace
} // namespace cadrel::core
