/*
 * Runs ModelCatalog against a fake server and checks which models it keeps, how it names and sorts
 * them, how long a fetched list is reused and what a failed fetch leaves behind. The fixture gives
 * the catalog a clock callback that reads a plain member, so a test moves time by assigning to it
 * instead of waiting. Each fetch is awaited to its end, and the fake's request count shows whether
 * the server was asked or the cache was used.
 */
#include "core/openrouter/ModelCatalog.h"
#include "core/api/DecodingError.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeOpenRouter.h"

#include <QNetworkAccessManager>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace cadrel;

namespace {

// Reduces models to their slugs so that one comparison checks both membership and order.
QStringList slugs(const QList<core::AvailableModel>& models) {
    QStringList result;
    for (const core::AvailableModel& model : models)
        result << model.slug;
    return result;
}

class ModelCatalogTest : public ::testing::Test {
protected:
    // These members must stay above catalog: it is built from them, and C++ initialises members in
    // declaration order and destroys them in reverse.
    test::FakeOpenRouter fake;
    QNetworkAccessManager network;
    QDateTime now = QDateTime(QDate(2026, 12, 12), QTime(10, 0), QTimeZone::utc());
    // The lambda captures this and not the time, so each call sees the current value of now.
    core::ModelCatalog catalog{network, fake.root(), [this] { return now; }};

    // Waits for the task and returns its result. A failed fetch comes out as an exception, which
    // the failure test relies on.
    QList<core::AvailableModel> fetch(bool force = false) { return test::awaitTask(catalog.fetch(force)); }
};

TEST_F(ModelCatalogTest, KeepsUsableModelsSplitsNamesAndSortsStably) {
    // Models with audio output or an empty modality list are dropped, while a missing or null
    // architecture is accepted. The slugs ending in :nitro, :extended and :floor are dropped too,
    // but :free stays.
    fake.setModelsAnswer(200, R"json({"data":[
        {"id":"b/zeta","name":"Beta: Zeta ","supported_parameters":["temperature"],"top_provider":{"max_completion_tokens":4096},"context_length":8000},
        {"id":"a/alpha:nitro","name":"Alpha Nitro"},
        {"id":"a/alpha:free","name":"Alpha: alpha (free)","architecture":null},
        {"id":"noslash","name":"alpha"},
        {"id":"x/audio","name":"X: Audio","architecture":{"output_modalities":["audio"]}},
        {"id":"x/none","name":"X: None","architecture":{"output_modalities":[]}},
        {"id":"x/pic","name":"X: Pic: Two","architecture":{"output_modalities":["image"]}},
        {"id":"a/alpha","name":"ALPHA","hugging_face_id":null},
        {"id":"a/ext:extended","name":"A: Ext"},
        {"id":"a/floor:floor","name":"A: Floor"}
    ]})json");
    // Sorting uses the full name and not the split label: by label "Pic: Two" would come before
    // "Zeta", yet x/pic is last.
    const QList<core::AvailableModel> models = fetch();
    // "Alpha: alpha (free)", "alpha" and "ALPHA" compare as text ignoring case; equal ones keep server order.
    EXPECT_EQ(slugs(models), QStringList({"noslash", "a/alpha", "a/alpha:free", "b/zeta", "x/pic"}));

    // The name is split at its first colon and trimmed, so "Beta: Zeta " gives Beta and Zeta, and
    // "X: Pic: Two" keeps its second colon in the label.
    const core::AvailableModel& zeta = models[3];
    EXPECT_EQ(zeta.provider, "Beta");
    EXPECT_EQ(zeta.label, "Zeta");
    EXPECT_EQ(zeta.supportedParams, QStringList({"temperature"}));
    // This model sent no architecture, so its output defaults to text.
    EXPECT_EQ(zeta.outputModalities, QStringList({"text"}));
    EXPECT_EQ(zeta.maxCompletionTokens, 4096);
    EXPECT_EQ(zeta.contextLength, 8000);
    // A name without a colon takes its provider from the slug before the slash. The slug noslash
    // has no slash, which leaves "Unknown".
    EXPECT_EQ(models[0].provider, "Unknown");
    EXPECT_EQ(models[0].label, "alpha");
    EXPECT_EQ(models[1].provider, "a");
    EXPECT_EQ(models[1].label, "ALPHA");
    EXPECT_EQ(models[4].label, "Pic: Two");
    EXPECT_EQ(models[4].outputModalities, QStringList({"image"}));
}

TEST_F(ModelCatalogTest, CachesForTenMinutesUnlessForced) {
    fetch();
    EXPECT_EQ(fake.requestCount("/api/v1/models"), 1);
    // One second short of ten minutes, the list is still reused.
    now = now.addSecs(599);
    fetch();
    EXPECT_EQ(fake.requestCount("/api/v1/models"), 1);
    fetch(true);
    EXPECT_EQ(fake.requestCount("/api/v1/models"), 2);
    // A full 600 seconds after the forced fetch, the list counts as expired.
    now = now.addSecs(600);
    fetch();
    EXPECT_EQ(fake.requestCount("/api/v1/models"), 3);
    EXPECT_EQ(fake.requests().last().header("Accept"), "application/json");
}

TEST_F(ModelCatalogTest, AnEmptyResultIsNotACache) {
    // The answer is valid, but its one model is filtered out. The empty list is not reused, so the
    // second fetch asks again although no time has passed.
    fake.setModelsAnswer(
        200, R"({"data":[{"id":"x/audio","name":"X","architecture":{"output_modalities":["audio"]}}]})");
    EXPECT_TRUE(fetch().isEmpty());
    EXPECT_TRUE(fetch().isEmpty());
    EXPECT_EQ(fake.requestCount("/api/v1/models"), 2);
}

TEST_F(ModelCatalogTest, FailuresKeepThePreviousCache) {
    // Fills the cache that must survive. The last check makes sure it is not empty, since
    // comparing two empty lists would prove nothing.
    const QList<core::AvailableModel> first = fetch();
    fake.setModelsAnswer(503, "down");
    try {
        fetch(true);
        // Reached when fetch returns normally; without it, a missing exception would let this part
        // pass.
        FAIL() << "expected a failure";
    } catch (const core::CatalogError& error) {
        EXPECT_STREQ(error.what(), "OpenRouter returned an unexpected response.");
    }
    // A 200 with an unusable body raises DecodingError, while the 503 raised CatalogError. The
    // bodies lack data, lack a model's name, or are not JSON.
    for (const QByteArray& body :
         {QByteArray("{}"), QByteArray(R"({"data":[{"id":"a/b"}]})"), QByteArray("nope")}) {
        fake.setModelsAnswer(200, body);
        EXPECT_THROW(fetch(true), core::DecodingError) << body.toStdString();
    }
    // After four failed forced fetches the stored list is still the first one.
    EXPECT_EQ(catalog.cachedModels(), first);
    EXPECT_FALSE(first.isEmpty());
}

} // namespace
