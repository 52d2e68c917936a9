/*
 * Drives the fake service over its HTTP API and checks collections, share links, stitches, prompt
 * versions, templates and the seeded demo library. The fixture gives its client the token of one
 * signed-in account, so its requests act as that user; other callers get clients of their own.
 * Data is set up either by requests or directly on the service object, and several checks compare
 * the two views, so a good answer that left the wrong state behind is caught. Ids and tokens from
 * one answer feed the next request, which is why the steps that create things use ASSERT and end
 * the test when they fail.
 */
#include "tests/fakeservice/FakeServiceTestHelpers.h"
#include "tests/support/FakeDemoLibrary.h"

#include <gtest/gtest.h>

using cadrel::test::FakeDemoLibrary;
using cadrel::test::FakeService;

namespace {

struct FakeServiceRecords : ::testing::Test {
    // Members are initialised in the order declared, so the service has to stay first: the account
    // is created on it, and the client reads its port while being constructed.
    FakeService service;
    FakeService::Account account = service.addSignedInUser();
    FakeClient client{service};

    void SetUp() override { client.setToken(account.token); }

    // Joins the parts with no separator, so callers write the slashes: at("/api/collections/", 7,
    // "/prompts") gives "/api/collections/7/prompts".
    static std::string at(const char* prefix, qint64 id, const char* suffix = "") {
        return prefix + std::to_string(id) + suffix;
    }
};

} // namespace

TEST_F(FakeServiceRecords, CollectionTreeRefusesCyclesAndTrashesSubtrees) {
    const Answer parent = client.post("/api/collections", QJsonObject{{"name", "Parent"}});
    ASSERT_EQ(parent.status, 201);
    const qint64 parentId = parent.object().value("id").toInteger();
    const Answer child = client.post("/api/collections",
                                     QJsonObject{{"name", "Child"}, {"parentId", parentId}, {"icon", "📁"}});
    ASSERT_EQ(child.status, 201);
    const qint64 childId = child.object().value("id").toInteger();

    // Parent already holds Child, so filing Parent under Child would close a loop; the change is
    // refused.
    EXPECT_EQ(client.patch(at("/api/collections/", parentId), QJsonObject{{"parentId", childId}}).status,
              400);
    // A reorder entry can carry a parentId too, so the rule is checked on this route as well, with
    // the shortest loop: a collection as its own parent.
    EXPECT_EQ(client
                  .put("/api/collections/reorder",
                       QJsonArray{QJsonObject{{"id", parentId}, {"parentId", parentId}}})
                  .status,
              400);
    // This entry names no parentId, and the child has to stay where it is: deleting the parent
    // below must still take it along. The 5 is read back after the restore.
    ASSERT_EQ(
        client.put("/api/collections/reorder", QJsonArray{QJsonObject{{"id", childId}, {"sortOrder", 5}}})
            .status,
        200);

    const qint64 promptId = service.addPrompt(account.userId, QJsonObject{{"title", "Filed"}});
    ASSERT_EQ(
        client.post(at("/api/collections/", childId, "/prompts"), QJsonObject{{"promptId", promptId}}).status,
        200);
    // The filing went in by HTTP; it is read back from the service's own state and then through
    // the API.
    EXPECT_EQ(service.collectionPromptIds(account.userId, childId), QList<qint64>{promptId});
    EXPECT_EQ(client.get(at("/api/collections/", childId, "/prompts")).array().size(), 1);

    // Only the parent is named, yet the live list empties and the trash holds two, because the
    // child goes with it. Restoring the parent likewise brings back both.
    ASSERT_EQ(client.del(at("/api/collections/", parentId)).status, 200);
    EXPECT_TRUE(client.get("/api/collections").array().isEmpty());
    EXPECT_EQ(client.get("/api/collections/deleted").array().size(), 2);
    ASSERT_EQ(client.post(at("/api/collections/", parentId, "/restore")).status, 200);
    const QJsonArray live = client.get("/api/collections").array();
    ASSERT_EQ(live.size(), 2);
    // The second entry is the child, known by the sortOrder 5 given above. Its promptCount of 1
    // shows that a trip through the trash keeps prompts filed.
    EXPECT_EQ(live[1].toObject().value("sortOrder").toInt(), 5);
    EXPECT_EQ(live[1].toObject().value("promptCount").toInt(), 1);

    // The collections are live again at this point, so a permanent delete does not need them to be
    // in the trash first. It takes the child too.
    ASSERT_EQ(client.del(at("/api/collections/", parentId, "/permanent")).status, 200);
    EXPECT_TRUE(service.collections(account.userId).isEmpty());
    EXPECT_TRUE(service.prompt(account.userId, promptId).has_value()) << "prompts outlive their collections";
}

TEST_F(FakeServiceRecords, ShareLinksHonourPasswordsAndOwnership) {
    const qint64 promptId =
        service.addPrompt(account.userId, QJsonObject{{"title", "Secret"}, {"prompt", "p"}});
    const Answer shared =
        client.post(at("/api/prompts/", promptId, "/share"), QJsonObject{{"password", "pw"}});
    ASSERT_EQ(shared.status, 200);
    const std::string token = shared.object().value("shareToken").toString().toStdString();
    EXPECT_TRUE(service.prompt(account.userId, promptId)->value("sharePasswordProtected").toBool());

    FakeClient anonymous(service);
    // Without the password a reader learns the title and that a password is wanted, but the
    // prompt's text is left out of the answer.
    const Answer locked = anonymous.get("/api/share/" + token);
    EXPECT_EQ(locked.object().value("passwordRequired"), true);
    EXPECT_EQ(locked.object().value("title").toString(), "Secret");
    EXPECT_FALSE(locked.object().contains("prompt"));
    EXPECT_EQ(anonymous.post("/api/share/" + token, QJsonObject{{"password", "nope"}}).status, 403);
    // The password travels in a POST body to the same path, and the right one returns the prompt
    // itself.
    EXPECT_EQ(anonymous.post("/api/share/" + token, QJsonObject{{"password", "pw"}})
                  .object()
                  .value("id")
                  .toInteger(),
              promptId);
    // The context describes the caller's relation to the prompt, so a request with no token gets
    // 401 even though the link itself can be opened anonymously.
    EXPECT_EQ(anonymous.get("/api/share/" + token + "/context").status, 401);

    const auto other = service.addSignedInUser("other");
    FakeClient otherClient(service);
    otherClient.setToken(other.token);
    EXPECT_EQ(otherClient.get("/api/share/" + token + "/context").object(),
              (QJsonObject{{"isOwner", false}, {"alreadySaved", false}}));
    // Saving puts a prompt in the second user's own library, which held none before. The original
    // id still answers 404 for them, so holding the link gives no access to the owner's record.
    const Answer saved = otherClient.post("/api/share/" + token + "/save");
    ASSERT_EQ(saved.status, 200) << saved.body.constData();
    EXPECT_EQ(otherClient.get("/api/share/" + token + "/context").object().value("alreadySaved"), true);
    EXPECT_EQ(service.prompts(other.userId).size(), 1);
    EXPECT_EQ(otherClient.get(at("/api/prompts/", promptId)).status, 404) << "another user's prompt";

    // The owner's client ends the sharing, and the token that worked until now is no longer found.
    ASSERT_EQ(client.del(at("/api/prompts/", promptId, "/share")).status, 200);
    EXPECT_EQ(anonymous.get("/api/share/" + token).status, 404);
}

TEST_F(FakeServiceRecords, StitchesVersionsAndTemplates) {
    const qint64 a = service.addPrompt(account.userId, QJsonObject{{"title", "A"}, {"prompt", "one {{x}}"}});
    const qint64 b = service.addPrompt(account.userId, QJsonObject{{"title", "B"}, {"prompt", "two"}});
    // The ids are given as b, a, the reverse of the order of creation, so the checks on the chain
    // prove that it follows the request and not the ids.
    const Answer stitch = client.post("/api/stitches", QJsonObject{{"promptIds", QJsonArray{b, a}}});
    ASSERT_EQ(stitch.status, 201);
    const qint64 stitchId = stitch.object().value("id").toInteger();
    const QJsonArray chain = stitch.object().value("prompts").toArray();
    ASSERT_EQ(chain.size(), 2);
    EXPECT_EQ(chain[0].toObject().value("id").toInteger(), b);
    EXPECT_EQ(chain[1].toObject().value("promptText").toString(), "one {{x}}");
    EXPECT_EQ(client.post("/api/stitches", QJsonObject{{"promptIds", QJsonArray{999}}}).status, 400);
    EXPECT_EQ(client.put(at("/api/stitches/", stitchId), QJsonObject{}).status, 200);
    // The list sent replaces the whole chain: b, a becomes just a, so the size drops from 2 to 1.
    EXPECT_EQ(
        client.put(at("/api/stitches/", stitchId, "/prompts"), QJsonObject{{"promptIds", QJsonArray{a}}})
            .object()
            .value("prompts")
            .toArray()
            .size(),
        1);
    EXPECT_EQ(client.get("/api/stitches").array()[0].toObject().value("promptCount").toInt(), 1);

    // The edit leaves two versions, the first text and the changed one, listed newest first; index
    // 1 is therefore the original.
    ASSERT_EQ(client.put(at("/api/prompts/", a), QJsonObject{{"prompt", "changed"}}).status, 200);
    const QJsonArray versions = client.get(at("/api/prompts/", a, "/versions")).array();
    ASSERT_EQ(versions.size(), 2);
    const qint64 first = versions[1].toObject().value("id").toInteger();
    // A restore is recorded as a further version and does not rewind the history, so the count
    // goes from 2 to 3. The path holds two ids, and at() places only one.
    const Answer restored =
        client.post(at("/api/prompts/", a, "/versions/") + std::to_string(first) + "/restore",
                    QJsonObject{{"fields", QJsonArray{"prompt"}}});
    ASSERT_EQ(restored.status, 200);
    EXPECT_EQ(restored.object().value("prompt").toString(), "one {{x}}");
    EXPECT_EQ(restored.object().value("versionCount").toInt(), 3);

    // System templates are seeded before the user's own is posted, so the list holds both kinds
    // and the last entry is the user's, with isSystem 0.
    FakeDemoLibrary::seedTemplates(service);
    ASSERT_EQ(
        client.post("/api/templates", QJsonObject{{"title", "Mine"}, {"prompt", "p"}, {"tags", QJsonArray{}}})
            .status,
        201);
    const QJsonArray templates = client.get("/api/templates").array();
    EXPECT_EQ(templates.size(), service.templates(account.userId).size());
    EXPECT_EQ(templates.last().toObject().value("isSystem").toInt(), 0);
}

TEST(FakeServiceDemo, DemoAccountSignsInToAPopulatedLibrary) {
    FakeService service;
    const auto demo = FakeDemoLibrary::seed(service);
    FakeClient client(service);
    // The token comes from the real login route with the seeded credentials, which proves that the
    // demo account can sign in.
    const Answer login =
        client.post("/api/auth/login", QJsonObject{{"identifier", demo.email}, {"password", demo.password}});
    ASSERT_EQ(login.status, 200);
    client.setToken(login.object().value("token").toString());
    // Lower bounds let the demo library grow without breaking the test; the single stitch is
    // exact.
    EXPECT_GE(client.get("/api/prompts").array().size(), 15);
    EXPECT_GE(client.get("/api/collections").array().size(), 6);
    EXPECT_EQ(client.get("/api/stitches").array().size(), 1);

    // The whole library arrives through the feed in pages of 200.
    const Answer feed = client.get("/api/sync/changes?limit=200");
    ASSERT_EQ(feed.status, 200);
    EXPECT_FALSE(feed.object().value("nextSince").toString().isEmpty());
    // The feed mixes kinds, so only prompts are counted, each match adding 1. Just one page is
    // read, so the counts agree only while the whole demo library fits in 200 items.
    int prompts = 0;
    for (const QJsonValue& item : feed.object().value("items").toArray())
        prompts += item.toObject().value("kind") == "prompt";
    EXPECT_EQ(prompts, service.prompts(demo.userId).size());
}
