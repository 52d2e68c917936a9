#include "app/playground/SaveRunAsPrompt.h"
#include "core/sync/OnlineCreate.h"
#include "tests/playground/PlaygroundFixture.h"
#include "tests/support/AwaitTask.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace cadrel;
using app::PlaygroundHistoryEntry;
using app::SaveRunAsPrompt;

namespace {

class SaveRunAsPromptTest : public test::PlaygroundFixture {
protected:
    // The user message starts with two blank lines, so the suggested title comes from the third
    // one, trimmed: "Write a haiku about rain". The word "more" on the last line is not used.
    PlaygroundHistoryEntry run(const QString& response,
                               QList<PlaygroundHistoryEntry::StoredImage> images = {}) {
        PlaygroundHistoryEntry e;
        e.id = QUuid::createUuid();
        e.systemMessage = "  ";
        e.userMessage = "\n  \t\n  Write a haiku about rain  \nmore";
        e.model = "openai/gpt-4o-mini";
        e.responseText = response;
        e.images = std::move(images);
        return e;
    }
    // Keeps the order within one path but loses the order between paths, which is why the first
    // test builds its own list of all requests.
    QList<test::FakeRequest> serviceRequests(const QByteArray& path) {
        QList<test::FakeRequest> matching;
        for (const test::FakeRequest& request : service.requests()) {
            if (request.path == path)
                matching << request;
        }
        return matching;
    }
};

TEST_F(SaveRunAsPromptTest, ImagesAreUploadedOneAtATimeThenThePromptIsCreatedAndStored) {
    SaveRunAsPrompt save(run("Rain on the roof", {{"image/png", "aGk="}, {"image/jpeg", "b2s="}}), api,
                         writes, network);
    EXPECT_EQ(save.title(), "Write a haiku about rain");
    // The blanks must be gone by the time the title is sent: the payload and the stored prompt
    // both say "Haiku".
    save.setTitle("  Haiku  ");
    QSignalSpy saved(&save, &SaveRunAsPrompt::saved);
    test::awaitTask(save.save());
    ASSERT_EQ(saved.size(), 1) << save.error().value_or("").toStdString();

    QStringList order;
    for (const test::FakeRequest& request : service.requests())
        order << QString::fromUtf8(request.method + " " + request.path);
    EXPECT_EQ(order, QStringList({"POST /api/upload", "POST /api/upload", "POST /api/prompts"}));

    const QList<test::FakeRequest> uploads = serviceRequests("/api/upload");
    const QJsonObject first = uploads[0].json().toObject();
    EXPECT_EQ(first.value("base64").toString(), "aGk=");
    EXPECT_EQ(first.value("contentType").toString(), "image/png");
    EXPECT_TRUE(first.value("filename").toString().startsWith("playground-"));
    // The name ends with the position of the image and an extension taken from its type: the
    // first, image/png, gives "-0.png" and the second, image/jpeg, gives "-1.jpeg".
    EXPECT_TRUE(first.value("filename").toString().endsWith("-0.png"));
    EXPECT_TRUE(uploads[1].json().toObject().value("filename").toString().endsWith("-1.jpeg"));
    EXPECT_EQ(uploads[0].header("Authorization"), "Bearer " + account.token.toUtf8());

    const QJsonObject payload = serviceRequests("/api/prompts").first().json().toObject();
    const QString base = service.baseUrl().toString();
    const QString uploaded = base + QStringLiteral("/uploads/%1/").arg(account.userId);
    const QString output = payload.value("output").toString();
    // A blank line parts the response from the first link, and each link points to the folder of
    // the signed-in user.
    EXPECT_TRUE(output.startsWith("Rain on the roof\n\n![](" + uploaded));
    EXPECT_EQ(output.count("![]("), 2);
    EXPECT_TRUE(output.endsWith(".jpeg)\n"));
    EXPECT_EQ(payload.value("title").toString(), "Haiku");
    // The description is the run's system message, sent as it is: unlike the title, its blanks are
    // kept.
    EXPECT_EQ(payload.value("description").toString(), "  ");
    EXPECT_EQ(payload.value("outputType").toString(), "markdown");
    EXPECT_EQ(payload.value("tags").toArray().size(), 0);
    // The default of true makes a missing field fail: the request has to say that this is no
    // draft.
    EXPECT_FALSE(payload.value("isDraft").toBool(true));

    const qint64 id = saved.at(0).at(0).toLongLong();
    ASSERT_TRUE(store.prompt(id));
    EXPECT_EQ(store.prompt(id)->title(), "Haiku");
}

TEST_F(SaveRunAsPromptTest, ARunWithoutImagesSendsTheResponseExactly) {
    // Leading blanks and the closing line break have to survive, so the response is neither
    // trimmed nor added to when there are no links.
    SaveRunAsPrompt save(run("  exact\n"), api, writes, network);
    test::awaitTask(save.save());
    EXPECT_TRUE(serviceRequests("/api/upload").isEmpty());
    EXPECT_EQ(serviceRequests("/api/prompts").first().json().toObject().value("output").toString(),
              "  exact\n");
    EXPECT_EQ(SaveRunAsPrompt::sampleOutput("", {"u"}), "![](u)\n");
}

TEST_F(SaveRunAsPromptTest, UploadFailuresStopBeforeTheCreate) {
    // The detail shown depends on the body. In the 413 answer "error" is an object and not a text,
    // so "message" is used. The 400 answer is no JSON, so its raw text is shown, cut from 400
    // characters to 300. The 200 answer has a number for its url, which counts as missing.
    const struct {
        int status;
        QByteArray body;
        QString message;
    } cases[] = {
        {500, "", "Image upload failed (500) — no error body"},
        {413, R"({"error":{"code":1},"message":"Too large"})", "Image upload failed (413) — Too large"},
        {400, QByteArray(400, 'z'), "Image upload failed (400) — " + QString(300, u'z')},
        {200, R"({"url":5})", "Upload response missing url (status 200)"},
    };
    for (const auto& c : cases) {
        // The cases share one service, so earlier requests are dropped and the check for a create
        // covers the current case alone.
        service.clearRequests();
        service.answerNext(1, c.status, c.body);
        SaveRunAsPrompt save(run("r", {{"image/png", "aGk="}}), api, writes, network);
        test::awaitTask(save.save());
        EXPECT_EQ(save.error(), c.message);
        EXPECT_FALSE(save.isSaving());
        EXPECT_TRUE(serviceRequests("/api/prompts").isEmpty());
    }
}

TEST_F(SaveRunAsPromptTest, WithoutATokenNothingIsSent) {
    api.setToken(std::nullopt);
    SaveRunAsPrompt save(run("r", {{"image/png", "aGk="}}), api, writes, network);
    test::awaitTask(save.save());
    EXPECT_EQ(save.error(), "Session expired");
    // The missing token is noticed before the first upload, not when the service refuses it.
    EXPECT_EQ(service.requestCount(), 0);
}

// The service made the prompt but the library could not take its answer: the save is not a failure
// the user would answer with a second Save; it is said to be confirmed by the outbox, and is never
// sent again.
TEST_F(SaveRunAsPromptTest, OnceCreatedTheSaveHasSucceededAndIsNeverRepeated) {
    SaveRunAsPrompt save(run("r"), api, writes, network);
    QSignalSpy saved(&save, &SaveRunAsPrompt::saved);
    {
        QSqlDatabase planter = QSqlDatabase::addDatabase("QSQLITE", "planter");
        planter.setDatabaseName(dir.filePath("Cadrel.store"));
        ASSERT_TRUE(planter.open());
        QSqlQuery plant(planter);
        // From here on each insert into the prompt table is aborted. The create still succeeds on
        // the service, and storing its answer is what fails.
        ASSERT_TRUE(plant.exec("CREATE TRIGGER fail_insert BEFORE INSERT ON \"CachedPrompt\" BEGIN SELECT "
                               "RAISE(ABORT, 'planted'); END"));
        planter.close();
    }
    QSqlDatabase::removeDatabase("planter");
    test::awaitTask(save.save());
    EXPECT_FALSE(save.error().has_value()) << save.error().value_or(QString()).toStdString();
    EXPECT_EQ(save.note(), core::OnlineCreate::confirmingText());
    EXPECT_FALSE(save.canSave());
    // A second save after the create must do nothing, or the service would hold the prompt twice;
    // the count of one create below proves it.
    test::awaitTask(save.save());
    EXPECT_EQ(serviceRequests("/api/prompts").size(), 1);
    // Without a stored prompt the signal is not sent, although the save shows no error.
    EXPECT_TRUE(saved.isEmpty());
}

TEST(SaveRunAsPromptUnit, TitlesExtensionsAndDetails) {
    PlaygroundHistoryEntry e;
    e.userMessage = QString(100, u'x');
    // A title is cut at 60 characters, so 60 of the 100 remain.
    EXPECT_EQ(SaveRunAsPrompt::suggestedTitle(e), QString(60, u'x'));
    e.userMessage = " \n\t";
    EXPECT_EQ(SaveRunAsPrompt::suggestedTitle(e), "");
    EXPECT_EQ(SaveRunAsPrompt::fileExtension("image/jpeg"), "jpeg");
    EXPECT_EQ(SaveRunAsPrompt::fileExtension("webp"), "webp");
    // There is nothing usable behind the slash, so the extension falls back to png.
    EXPECT_EQ(SaveRunAsPrompt::fileExtension("//"), "png");
    EXPECT_EQ(SaveRunAsPrompt::fileExtension(""), "png");
    // When both fields are texts, "error" comes before "message".
    EXPECT_EQ(SaveRunAsPrompt::uploadErrorDetail(R"({"error":"e","message":"m"})"), "e");
    // Valid JSON, but an array and not an object, so it has no detail to offer.
    EXPECT_EQ(SaveRunAsPrompt::uploadErrorDetail("[1]"), std::nullopt);
}

} // namespace
