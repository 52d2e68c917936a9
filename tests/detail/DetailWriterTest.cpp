// The full update body, and the detail view's writes against SQLite on disk: change and outbox
// operation in one transaction, nothing queued without a payload, nothing shown as saved on failure.
#include "app/detail/DetailWriter.h"
#include "app/detail/DetailPayload.h"
#include "app/detail/ImageFile.h"
#include "core/store/LibraryStore.h"
#include "core/sync/WriteOp.h"

#include <QFile>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace cadrel::test {
namespace {

// The common starting row. Description, model, source link and output are left unset, so a test
// sets just the fields it is about. Later tests compare against the title "Title" and the
// contentUpdatedAt stamp literally, so a change here must be repeated there.
core::CachedPrompt::Attributes attributes(qint64 id) {
    core::CachedPrompt::Attributes a;
    a.id = id;
    a.title = "Title";
    a.promptText = QString("Body {{x}}");
    a.outputTypeRaw = "json";
    a.tagsJSON = R"(["a","b"])";
    a.createdAt = "2026-01-02T03:04:05Z";
    a.contentUpdatedAt = "2026-01-02T03:04:05.000Z";
    return a;
}

// keys() returns the names sorted, which is why the expected list is alphabetical and not in the
// order of insertion. Unset fields are still sent: texts as "", the output as null.
TEST(DetailPayloadTest, ElevenKeysFromTheCachedAttributes) {
    core::CachedPrompt prompt(attributes(7));
    const std::optional<QJsonObject> body = app::DetailPayload::full(prompt);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->keys(), QStringList({"description", "favorite", "isDraft", "model", "nsfw", "output",
                                         "outputType", "prompt", "sourceUrl", "tags", "title"}));
    EXPECT_EQ(body->value("description").toString(), "");
    EXPECT_EQ(body->value("model").toString(), "");
    EXPECT_EQ(body->value("sourceUrl").toString(), "");
    EXPECT_TRUE(body->value("output").isNull());
    EXPECT_EQ(body->value("outputType").toString(), "json");
    // The tags are stored as JSON text but go out as a real array.
    EXPECT_EQ(body->value("tags").toArray(), QJsonArray({"a", "b"}));
    EXPECT_EQ(body->value("favorite").toBool(), false);
}

// The second argument is laid over the stored values. "title" replaces a key that is already there
// and "versionMessage" adds one, so the size is 11 + 1 = 12.
TEST(DetailPayloadTest, StoredValuesOverridesAndUnknownOutputType) {
    core::CachedPrompt::Attributes a = attributes(7);
    a.outputTypeRaw = "hologram"; // unknown to this build: sent as stored, not as "text"
    a.outputJSON = R"({"text":"sample"})";
    a.promptDescription = "Desc";
    a.model = "gpt-4o";
    a.sourceUrl = "https://example.com";
    a.favorite = true;
    a.nsfw = true;
    a.isDraft = true;
    core::CachedPrompt prompt(a);
    const std::optional<QJsonObject> body =
        app::DetailPayload::full(prompt, {{"versionMessage", "edit"}, {"title", "Over"}});
    ASSERT_TRUE(body);
    EXPECT_EQ(body->size(), 12);
    EXPECT_EQ(body->value("outputType").toString(), "hologram");
    // The stored output text is parsed and nested as an object, not sent as a string.
    EXPECT_EQ(body->value("output").toObject().value("text").toString(), "sample");
    EXPECT_EQ(body->value("title").toString(), "Over");
    EXPECT_EQ(body->value("versionMessage").toString(), "edit");
    EXPECT_EQ(body->value("description").toString(), "Desc");
    EXPECT_TRUE(body->value("favorite").toBool() && body->value("nsfw").toBool() &&
                body->value("isDraft").toBool());
}

// Output that cannot be parsed fails the whole body instead of being sent as null, and the reason
// goes to the error argument.
TEST(DetailPayloadTest, UnreadableStoredOutputGivesNoBody) {
    core::CachedPrompt::Attributes a = attributes(7);
    a.outputJSON = "{not json";
    QString error;
    EXPECT_FALSE(app::DetailPayload::full(core::CachedPrompt(a), {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

// A template uses its own set of five keys, with the text under "promptText" where the update body
// has "prompt". The substitute title is used only for an empty one; three spaces are kept.
TEST(DetailPayloadTest, TemplateBodyAndImageMarkdown) {
    core::CachedPrompt::Attributes a = attributes(7);
    a.title = "";
    const QJsonObject untitled = app::DetailPayload::templateBody(core::CachedPrompt(a));
    EXPECT_EQ(untitled.keys(), QStringList({"description", "outputType", "promptText", "tags", "title"}));
    EXPECT_EQ(untitled.value("title").toString(), "Untitled template");
    EXPECT_EQ(untitled.value("description").toString(), "");
    a.title = "   ";
    EXPECT_EQ(app::DetailPayload::templateBody(core::CachedPrompt(a)).value("title").toString(), "   ");

    using app::DetailPayload::withImage;
    // The image is always added as a line break, the markdown and another line break, whatever the
    // text ends with. "Body\n" therefore gets an empty line before the image and "Body" does not.
    EXPECT_EQ(withImage("", "https://x/a.png"), "\n![](https://x/a.png)\n");
    EXPECT_EQ(withImage("Body\n", "u"), "Body\n\n![](u)\n");
    EXPECT_EQ(withImage("Body", "u"), "Body\n![](u)\n");
}

// Each test gets its own temporary folder with a store on disk that already holds prompt 7. Tests
// act through `store` and `prompt`, then use reread() to see what really reached the file.
class DetailWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<core::LibraryStore>(core::LibraryStoreConfig::onDisk(path()));
        store->insert(std::make_shared<core::CachedPrompt>(attributes(7)));
        // The row has to be on disk before a test plants a failure or opens a second store on the
        // file.
        store->save();
        prompt = store->prompt(7);
    }
    QString path() const { return dir.filePath("Cadrel.store"); }
    // Makes SQLite refuse every write to a table, as a full disk would.
    void failWritesTo(const QString& table, const QString& event = "INSERT") {
        // A connection name of its own keeps this from replacing Qt's default connection.
        const QString name = "plant";
        {
            // The inner block destroys the query and the database handle before removeDatabase is
            // called; Qt warns that the connection is still in use if either is alive then.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(path());
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // The trigger is part of the database file, so it also hits the store's own
            // connection. ABORT undoes only the failing statement and leaves the transaction open,
            // so taking back earlier changes is up to the code that writes.
            ASSERT_TRUE(q.exec(QString("CREATE TRIGGER fail_%1_%2 BEFORE %2 ON \"%1\" BEGIN SELECT "
                                       "RAISE(ABORT, 'planted failure'); END")
                                   .arg(table, event)))
                << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(name);
    }
    // The prompt as a fresh store reads it from disk.
    core::CachedPromptPtr reread() {
        // A second store is opened so that values are not read from the first one's memory. It
        // stays in `reopened`, where tests can also query its operations.
        reopened = std::make_unique<core::LibraryStore>(core::LibraryStoreConfig::onDisk(path()));
        return reopened->prompt(7);
    }

    // Declared first so that it is destroyed last: the stores must be gone before the folder is
    // deleted.
    QTemporaryDir dir;
    std::unique_ptr<core::LibraryStore> store;
    std::unique_ptr<core::LibraryStore> reopened;
    core::CachedPromptPtr prompt;
};

TEST_F(DetailWriterTest, EditQueuesOneFullUpdateWithTheContentStamp) {
    app::DetailWriter writer(*store);
    // Starts from another pending state to show that saveEdit itself sets pendingUpdate.
    prompt->setSyncStateRaw("pendingCreate");
    prompt->setTitle("Edited");
    // Drops the {{x}} of the starting body, so hasVariables must be false on disk at the end.
    prompt->setPromptText("No variables now");
    const app::DetailWriter::Outcome outcome = writer.saveEdit(prompt);
    EXPECT_TRUE(outcome.queued);
    EXPECT_TRUE(outcome.error.isEmpty());
    const QList<core::WriteOpPtr> ops = store->allWriteOps();
    // ASSERT, because ops[0] below would be out of range on an empty list.
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops[0]->kind(), core::WriteOpKind::promptUpdate);
    EXPECT_EQ(ops[0]->targetId(), 7);
    // The operation carries the content stamp of the starting row; the local edit does not change
    // it.
    EXPECT_EQ(ops[0]->lastSeenContentUpdatedAt(), QString("2026-01-02T03:04:05.000Z"));
    EXPECT_EQ(ops[0]->payload().size(), 11);
    EXPECT_EQ(ops[0]->payload().value("title").toString(), "Edited");
    const core::CachedPromptPtr disk = reread();
    EXPECT_EQ(disk->title(), "Edited");
    EXPECT_EQ(disk->syncState(), core::SyncState::pendingUpdate);
    EXPECT_FALSE(disk->hasVariables());
}

TEST_F(DetailWriterTest, NoPayloadQueuesNothingAndKeepsTheEditPending) {
    app::DetailWriter writer(*store);
    // Broken output JSON is what keeps DetailPayload::full from building a body.
    prompt->setOutputJSON(QString("{broken"));
    prompt->setTitle("Edited");
    const app::DetailWriter::Outcome outcome = writer.saveEdit(prompt);
    EXPECT_FALSE(outcome.queued);
    EXPECT_FALSE(outcome.error.isEmpty());
    EXPECT_TRUE(store->allWriteOps().isEmpty()) << "never an empty {} update";
    const core::CachedPromptPtr disk = reread();
    // The edit itself is saved even though nothing was queued, so the typed text is not lost.
    EXPECT_EQ(disk->title(), "Edited");
    EXPECT_EQ(disk->syncState(), core::SyncState::pendingUpdate);
}

TEST_F(DetailWriterTest, StoreFailureStoresNeitherChangeNorOperation) {
    // Only inserts into WriteOp fail; the prompt's own row could still be written. The old title
    // on disk below therefore shows that both belong to one transaction.
    failWritesTo("WriteOp");
    app::DetailWriter writer(*store);
    prompt->setTitle("Edited");
    const app::DetailWriter::Outcome outcome = writer.saveEdit(prompt);
    EXPECT_FALSE(outcome.queued);
    EXPECT_FALSE(outcome.error.isEmpty());
    EXPECT_EQ(reread()->title(), "Title");
    // Reads the store that reread() opened on the line before, so the order of these two lines
    // matters.
    EXPECT_TRUE(reopened->allWriteOps().isEmpty());

    // The trigger is still in place, so a toggle through the same writer has to fail as a whole
    // too.
    const app::DetailWriter::Outcome pin = writer.toggle(prompt, core::WriteOpKind::promptTogglePin);
    EXPECT_FALSE(pin.queued);
    EXPECT_FALSE(reread()->pinned());
}

// Two toggles in a row stay two operations and are not merged. Neither carries fields or a content
// stamp, unlike a full update.
TEST_F(DetailWriterTest, TogglesQueueTheirOwnKindsWithEmptyPayloadAndNoStamp) {
    app::DetailWriter writer(*store);
    EXPECT_TRUE(writer.toggle(prompt, core::WriteOpKind::promptTogglePin).queued);
    EXPECT_TRUE(writer.toggle(prompt, core::WriteOpKind::promptToggleArchive).queued);
    EXPECT_TRUE(prompt->pinned());
    EXPECT_TRUE(prompt->archived());
    const QList<core::WriteOpPtr> ops = store->allWriteOps();
    ASSERT_EQ(ops.size(), 2);
    for (const core::WriteOpPtr& op : ops) {
        EXPECT_TRUE(op->payload().isEmpty());
        EXPECT_FALSE(op->lastSeenContentUpdatedAt());
    }
    EXPECT_EQ(reread()->syncState(), core::SyncState::pendingUpdate);
}

TEST_F(DetailWriterTest, ConflictedPayloadIsTheNewestRejectedUpdate) {
    app::DetailWriter writer(*store);
    // Adds an update for prompt 7 with a chosen status and age. The creation time is set
    // explicitly, so "newest" does not depend on how fast the inserts run.
    const auto op = [&](const QString& title, core::WriteOpStatus status, int ageSeconds) {
        auto w = std::make_shared<core::WriteOp>(QUuid::createUuid(), core::WriteOpKind::promptUpdate, 7,
                                                 QJsonObject{{"title", title}}, QString("stamp"));
        w->setStatus(status);
        w->setCreatedAt(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds));
        store->insert(w);
    };
    EXPECT_FALSE(writer.conflictedPayload(7));
    op("older mine", core::WriteOpStatus::conflict, 60);
    op("newer mine", core::WriteOpStatus::conflict, 10);
    // This is the newest of the three, at one second old, but it is not in conflict and must be
    // passed over.
    op("pending", core::WriteOpStatus::pending, 1);
    store->save();
    ASSERT_TRUE(writer.conflictedPayload(7));
    EXPECT_EQ(writer.conflictedPayload(7)->value("title").toString(), "newer mine");
    // Conflicts of prompt 7 must not turn up for another id.
    EXPECT_FALSE(writer.conflictedPayload(8));

    EXPECT_FALSE(writer.queueOverwrite(7, {}).queued) << "never an empty update";
    EXPECT_TRUE(writer.queueOverwrite(7, {{"title", "x"}}).queued);
}

TEST(ImageFileTest, ChecksBeforeReading) {
    QTemporaryDir dir;
    // Gives the error text, or an empty string when the file was read, so a failed check prints
    // something readable.
    const auto message = [](const std::variant<QByteArray, QString>& r) {
        return std::holds_alternative<QString>(r) ? std::get<QString>(r) : QString();
    };
    // The upper-case extension must be accepted as well.
    QFile small(dir.filePath("ok.PNG"));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write("\x89PNG");
    small.close();
    // Four bytes are no complete PNG, yet they are returned: the file is accepted by its name, not
    // its content. std::get throws if read returned a message, which fails the test.
    EXPECT_EQ(std::get<QByteArray>(app::ImageFile::read(small.fileName())), QByteArray("\x89PNG"));

    // A sparse file: its size is checked, its bytes are never read.
    QFile big(dir.filePath("big.png"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(app::ImageFile::maximumBytes + 1));
    big.close();
    EXPECT_EQ(message(app::ImageFile::read(big.fileName())), "Images must be under 10 MB.");

    // The limit is inclusive: exactly maximumBytes is read, one byte more is refused above.
    QFile exact(dir.filePath("exact.png"));
    ASSERT_TRUE(exact.open(QIODevice::WriteOnly));
    ASSERT_TRUE(exact.resize(app::ImageFile::maximumBytes));
    exact.close();
    EXPECT_TRUE(std::holds_alternative<QByteArray>(app::ImageFile::read(exact.fileName())));

    // No such file exists yet, so any message will do here. The exact wording is checked at the
    // end, once the file has been created.
    EXPECT_EQ(message(app::ImageFile::read(dir.filePath("notes.txt"))).isEmpty(), false);
    // The image extension gets the folder past the name check, so the refusal comes from the file
    // type.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
    EXPECT_TRUE(message(app::ImageFile::read(dir.filePath("folder.png"))).contains("not a regular file"));
    const QByteArray fifo = QFile::encodeName(dir.filePath("pipe.png"));
    // Opening a pipe for reading normally blocks until something writes to it, and nothing does
    // here. The type must be checked first, or this test would hang.
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    EXPECT_TRUE(message(app::ImageFile::read(dir.filePath("pipe.png"))).contains("not a regular file"));
    QFile text(dir.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    EXPECT_EQ(message(app::ImageFile::read(text.fileName())),
              "Only PNG, JPEG, GIF, BMP, and WebP are supported.");
}

} // namespace
} // namespace cadrel::test
