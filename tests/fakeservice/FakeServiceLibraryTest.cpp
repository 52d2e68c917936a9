/*
 * Checks the fake service's prompt library: updates guarded by a content stamp, the paged change
 * feed, route matching and purged records. Tests act as one signed-in client, and call the service
 * object directly for some changes made elsewhere. In the feed tests a cursor leads from one page
 * to the next and the last page's since value starts a later pull, so the order in which prompts
 * are created, edited and deleted decides the expected result.
 */
#include "tests/fakeservice/FakeServiceTestHelpers.h"

#include <QUrl>

#include <gtest/gtest.h>

using cadrel::test::FakeService;

namespace {

// GoogleTest builds a new fixture for each test, so none sees another's prompts. The service must
// be declared first, as the account and the client are made from it.
struct FakeServiceLibrary : ::testing::Test {
    FakeService service;
    FakeService::Account account = service.addSignedInUser();
    FakeClient client{service};

    void SetUp() override { client.setToken(account.token); }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; if the answer
    // holds no id, the result is 0.
    qint64 create(const QString& title) {
        const Answer answer =
            client.post("/api/prompts", QJsonObject{{"title", title}, {"prompt", "Say {{x}}"}});
        EXPECT_EQ(answer.status, 201);
        return answer.object().value("id").toInteger();
    }

    // Encodes the value only, so a "+" in a stamp becomes %2B; the name must need no encoding. The
    // encoded form is plain ASCII, so the Latin-1 conversion loses nothing.
    static std::string query(const QString& name, const QString& value) {
        return (name + "=" + QString::fromLatin1(QUrl::toPercentEncoding(value))).toStdString();
    }
};

} // namespace

TEST_F(FakeServiceLibrary, UpdatesCheckTheLastSeenContentStamp) {
    const qint64 id = create("First");
    const std::string path = "/api/prompts/" + std::to_string(id);
    // The stamp is treated as opaque text and sent back exactly as received.
    const QString seen = client.get(path).object().value("content_updated_at").toString();
    ASSERT_FALSE(seen.isEmpty());

    const Answer updated =
        client.put(path, QJsonObject{{"title", "Second"}}, {{"If-Unmodified-Since", seen.toStdString()}});
    ASSERT_EQ(updated.status, 200);
    const QString current = updated.object().value("content_updated_at").toString();
    EXPECT_NE(current, seen);
    // Creating the prompt made version 1 and the new title version 2.
    EXPECT_EQ(updated.object().value("versionCount").toInt(), 2);

    // Another device still holding the first stamp is refused, and nothing changes.
    const Answer stale =
        client.put(path, QJsonObject{{"title", "Third"}}, {{"If-Unmodified-Since", seen.toStdString()}});
    EXPECT_EQ(stale.status, 409);
    EXPECT_EQ(stale.object().value("code").toString(), "CONFLICT");
    EXPECT_FALSE(stale.object().value("error").toString().isEmpty());
    EXPECT_EQ(service.prompt(account.userId, id)->value("title").toString(), "Second");

    // An edit made elsewhere makes the stamp this client holds stale as well.
    ASSERT_TRUE(service.updatePrompt(account.userId, id, QJsonObject{{"prompt", "elsewhere"}}).has_value());
    EXPECT_EQ(
        client.put(path, QJsonObject{{"title", "Fourth"}}, {{"If-Unmodified-Since", current.toStdString()}})
            .status,
        409);

    // Without the header the write is unconditional.
    EXPECT_EQ(client.put(path, QJsonObject{{"favorite", true}}).status, 200);
    EXPECT_EQ(client.put("/api/prompts/99999", QJsonObject{{"title", "x"}}).status, 404);
}

TEST_F(FakeServiceLibrary, FeedPagesNeverExceedTheLimitAndResumeBySince) {
    QList<qint64> ids;
    for (int i = 0; i < 5; ++i)
        ids.append(create(QString("P%1").arg(i)));
    // A prompt edited twice appears once, at its latest change.
    ASSERT_EQ(client.put("/api/prompts/" + std::to_string(ids[0]), QJsonObject{{"title", "P0b"}}).status,
              200);

    QList<qint64> seen;
    QString cursor;
    QString nextSince;
    int pages = 0;
    // The first request has no cursor; each later one passes on the cursor of the page before.
    do {
        std::string path = "/api/sync/changes?limit=2";
        if (!cursor.isEmpty())
            path += "&" + query("cursor", cursor);
        const Answer page = client.get(path);
        ASSERT_EQ(page.status, 200);
        const QJsonArray items = page.object().value("items").toArray();
        EXPECT_LE(items.size(), 2);
        for (const QJsonValue& item : items) {
            EXPECT_EQ(item.toObject().value("kind").toString(), "prompt");
            EXPECT_FALSE(item.toObject().value("deleted").toBool());
            seen.append(item.toObject().value("id").toInteger());
        }
        cursor = page.object().value("cursor").toString();
        nextSince = page.object().value("nextSince").toString();
        // The two isEmpty() results must differ, so exactly one of the values is present.
        EXPECT_NE(cursor.isEmpty(), nextSince.isEmpty())
            << "a page carries either a cursor or the next since";
        ++pages;
    } while (!cursor.isEmpty() && pages < 10);
    // Five prompts at two per page give pages of 2, 2 and 1.
    EXPECT_EQ(pages, 3);
    // The feed runs in order of latest change, so ids[0], created first but edited last, comes at
    // the end.
    EXPECT_EQ(seen, (QList<qint64>{ids[1], ids[2], ids[3], ids[4], ids[0]}));

    // The next pull sees only what changed after the since value, deletions and purges included.
    ASSERT_EQ(client.del("/api/prompts/" + std::to_string(ids[1])).status, 200);
    // This one is purged rather than marked deleted, so the pull below has one record of each
    // kind.
    ASSERT_TRUE(service.deletePrompt(account.userId, ids[2], true));
    const Answer later = client.get("/api/sync/changes?" + query("since", nextSince) + "&limit=200");
    ASSERT_EQ(later.status, 200);
    const QJsonArray items = later.object().value("items").toArray();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toObject().value("id").toInteger(), ids[1]);
    EXPECT_TRUE(items[0].toObject().value("deleted").toBool());
    EXPECT_FALSE(items[0].toObject().value("content_updated_at").toString().isEmpty());
    EXPECT_EQ(items[1].toObject().value("id").toInteger(), ids[2]);
    EXPECT_TRUE(items[1].toObject().value("purged").toBool());

    // A since value whose "+" was not encoded reads as a space, as on any web server.
    ASSERT_TRUE(nextSince.contains('+'));
    EXPECT_EQ(client.get("/api/sync/changes?since=" + nextSince.toStdString()).status, 400);
}

TEST_F(FakeServiceLibrary, LiteralRoutesWinOverIdRoutes) {
    const qint64 id = create("Pinned one");
    ASSERT_EQ(client.post("/api/prompts/" + std::to_string(id) + "/pin").object().value("pinned"), true);
    // "counts" and "deleted" sit where an id would in the path, so the fixed routes have to be
    // matched before the id route.
    const Answer counts = client.get("/api/prompts/counts");
    ASSERT_EQ(counts.status, 200);
    EXPECT_EQ(counts.object().value("pinned").toInt(), 1);
    EXPECT_EQ(client.get("/api/prompts/deleted").array().size(), 0);
    EXPECT_EQ(client.get("/api/collections/deleted").status, 200);
}

// A pull that stopped on a page asks for it again with the same cursor; a record purged meanwhile
// must come back as purged, or the pull would fail on fetching it for ever.
TEST_F(FakeServiceLibrary, ARepeatedPageReportsRecordsPurgedSinceItWasFirstServed) {
    const qint64 first = create("first");
    const qint64 second = create("second");
    // With two prompts and a limit of 1, this page holds the first and its cursor leads to the
    // second.
    const Answer page1 = client.get("/api/sync/changes?limit=1");
    const QString cursor = page1.object().value("cursor").toString();
    ASSERT_FALSE(cursor.isEmpty());
    EXPECT_EQ(page1.object().value("items").toArray()[0].toObject().value("id").toInteger(), first);

    // The purge falls between the two pages, after the cursor was given out.
    ASSERT_EQ(client.del("/api/prompts/" + std::to_string(second) + "/permanent").status, 200);
    const Answer page2 = client.get("/api/sync/changes?limit=1&" + query("cursor", cursor));
    ASSERT_EQ(page2.status, 200);
    const QJsonObject item = page2.object().value("items").toArray()[0].toObject();
    EXPECT_EQ(item.value("id").toInteger(), second);
    EXPECT_TRUE(item.value("purged").toBool());
    // The cursor must be an explicit JSON null, as isNull() is false for a missing key. It also
    // shows that the purge added no further page.
    EXPECT_TRUE(page2.object().value("cursor").isNull());
}
