// Library export and import against SQLite on disk: the export file's bytes, the round trip, each
// kind of file with its per-file errors, and an outbox that refuses writes.
#include "app/library-tools/LibraryTransferController.h"
#include "core/store/LibraryStore.h"
#include "core/store/WriteOp.h"
#include "core/sync/LocalWrites.h"
#include "core/models/AtomicFileWrite.h"
#include "core/transfer/LibraryExport.h"
#include "core/transfer/LibraryImport.h"
#include "tests/support/DamagedTablePage.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"
#include "tests/transfer/TransferFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace cadrel::test {
namespace {

// Runs export and import through a store on disk and checks both ends: the bytes or file an export
// produces, and the write operations an import queues. Cached prompts go into the store,
// LibraryExport encodes them, the importer reads files back, and each imported prompt appears as
// one queued create whose payload is compared. The engine's drain count shows how often an import
// asked for sending. The later tests go through LibraryTransferController with real windows; where
// a modal dialog blocks the call, a timer started beforehand answers it.
core::CachedPromptPtr cachedPrompt(qint64 id, const QString& title, qint64 minutesAgo) {
    core::CachedPrompt::Attributes a;
    a.id = id;
    a.uuid = QStringLiteral("uuid-%1").arg(id);
    a.title = title;
    a.promptText = QStringLiteral("Body of %1").arg(title);
    a.outputTypeRaw = "markdown";
    a.tagsJSON = R"(["b","a"])";
    a.createdAt = "2026-01-02T03:04:05Z";
    a.localModifiedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
    return std::make_shared<core::CachedPrompt>(a);
}

// Adds a filled library, a reader for the queued creates and a way to make the outbox reject
// inserts.
class LibraryTransferTest : public TransferFixture {
protected:
    // Two live prompts (the archived one changed here most recently), a draft, one in the trash,
    // and two collections, one in the trash.
    void fillLibrary() {
        auto archived = cachedPrompt(1, "Archived", 1);
        archived->setArchived(true);
        // Set so that the export has a source address to leave out; the import then queues an
        // empty one.
        archived->setSourceUrl(QStringLiteral("https://example.com/source"));
        archived->setPinned(true);
        auto draft = cachedPrompt(2, "Draft", 5);
        draft->setIsDraft(true);
        auto trashed = cachedPrompt(3, "Trashed", 2);
        trashed->setDeletedAt(QStringLiteral("2026-02-01T00:00:00Z"));
        for (const auto& p : {archived, draft, trashed})
            store->insert(p);
        core::CachedCollection::Attributes c;
        c.id = 10;
        c.name = "Work";
        c.sortOrder = 1;
        store->insert(std::make_shared<core::CachedCollection>(c));
        // The attributes are reused for the second collection, so whatever is not set again, here
        // the sort order, is the same in both.
        c.id = 11;
        c.name = "Old";
        c.deletedAt = "2026-02-01T00:00:00Z";
        store->insert(std::make_shared<core::CachedCollection>(c));
        store->save();
    }

    // Returns the payloads in the order the store lists the operations. It fails the test if
    // anything but a create is queued, or if a create names a target, since the prompt has no id
    // on the service yet. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value.
    QList<QJsonObject> queuedCreates() const {
        QList<QJsonObject> payloads;
        for (const core::WriteOpPtr& op : store->allWriteOps()) {
            EXPECT_EQ(op->kind(), core::WriteOpKind::promptCreate);
            EXPECT_FALSE(op->targetId().has_value());
            payloads.append(op->payload());
        }
        return payloads;
    }

    // Plants a trigger through a second connection to the store's file. The trigger is part of the
    // database, so it also stops inserts made by the store's own connection. Call it before the
    // import whose writes should fail.
    void refuseOutbox() const {
        const QString name = "transfer-plant";
        {
            // The connection and the query live in an inner block because Qt wants no object using
            // a connection to be left when removeDatabase is called.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(dir.filePath("Cadrel.store"));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // ABORT undoes the failing statement and reports the given text as the error, which
            // lets a test check that this text does not reach the user.
            ASSERT_TRUE(q.exec("CREATE TRIGGER refuse_outbox BEFORE INSERT ON \"WriteOp\" BEGIN SELECT "
                               "RAISE(ABORT, 'disk full'); END"))
                << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(name);
    }
};

// The 750 milliseconds are there on purpose: the exported time must be cut to 09:15:42Z, neither
// rounded up to 43 nor written with a fraction.
const QDateTime exportMoment(QDate(2025, 3, 1), QTime(9, 15, 42, 750), QTimeZone(QByteArray("UTC")));

TEST_F(LibraryTransferTest, EmptyLibraryExportsTheFourMembersInOrder) {
    // Compared byte by byte, so the two-space indent, the blank before each colon, the member
    // order and the closing line feed are all part of the format.
    EXPECT_EQ(core::LibraryExport::encode(*store, exportMoment),
              QByteArray("{\n"
                         "  \"collections\" : [],\n"
                         "  \"exportVersion\" : 1,\n"
                         "  \"exportedAt\" : \"2025-03-01T09:15:42Z\",\n"
                         "  \"prompts\" : []\n"
                         "}\n"));
}

TEST_F(LibraryTransferTest, ExportHoldsLivePromptsSortedWithoutSourceOrTrash) {
    fillLibrary();
    const QByteArray bytes = core::LibraryExport::encode(*store, exportMoment);
    const QJsonObject file = QJsonDocument::fromJson(bytes).object();
    const QJsonArray prompts = file.value("prompts").toArray();
    // Of the three prompts stored, the trashed one is missing, while the archived prompt and the
    // draft are exported with their flags.
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts.at(0).toObject().value("title").toString(), "Archived");
    EXPECT_TRUE(prompts.at(0).toObject().value("archived").toBool());
    EXPECT_EQ(prompts.at(1).toObject().value("title").toString(), "Draft");
    EXPECT_TRUE(prompts.at(1).toObject().value("isDraft").toBool());
    EXPECT_FALSE(bytes.contains("sourceUrl"));
    EXPECT_FALSE(bytes.contains("Trashed"));
    const QJsonArray collections = file.value("collections").toArray();
    ASSERT_EQ(collections.size(), 1);
    EXPECT_EQ(collections.at(0).toObject().value("name").toString(), "Work");

    // Every object's members stand in sorted order in the bytes themselves.
    const QList<QByteArray> promptKeys{"\"archived\"", "\"createdAt\"",  "\"favorite\"", "\"id\"",
                                       "\"isDraft\"",  "\"outputType\"", "\"pinned\"",   "\"prompt\"",
                                       "\"tags\"",     "\"title\"",      "\"uuid\""};
    // The search starts at the prompts member because the collections come before it and their
    // objects may use the same keys.
    qsizetype at = bytes.indexOf("\"prompts\"");
    // Each key is searched from the place of the one before, so a key out of order or absent
    // yields -1 or a later prompt's key. The quotes belong to the search text: without them "id"
    // would be found inside "uuid".
    for (const QByteArray& key : promptKeys) {
        const qsizetype next = bytes.indexOf(key, at);
        EXPECT_GT(next, at) << key.constData();
        at = next;
    }
    EXPECT_LT(bytes.indexOf("\"collections\""), bytes.indexOf("\"exportVersion\""));
    EXPECT_LT(bytes.indexOf("\"exportedAt\""), bytes.indexOf("\"prompts\""));
    EXPECT_TRUE(bytes.contains("\n  \"exportedAt\" : \"2025-03-01T09:15:42Z\",\n"));
}

TEST_F(LibraryTransferTest, FileNameFollowsTheUtcDate) {
    // 23:30 on the 1st in New York is already the 2nd in UTC.
    const QDateTime evening(QDate(2025, 3, 1), QTime(23, 30), QTimeZone("America/New_York"));
    EXPECT_EQ(core::LibraryExport::fileName(evening), "cadrel-export-2025-03-02.json");
    // New York is five hours behind UTC on this date, so 23:30 becomes 04:30 of the next day; the
    // file name and the time inside the file agree on the day.
    EXPECT_EQ(core::LibraryExport::exportedAt(evening), "2025-03-02T04:30:00Z");
}

TEST_F(LibraryTransferTest, ExportThenImportQueuesOneCreatePerPrompt) {
    fillLibrary();
    const QString path = dir.filePath("cadrel-export.json");
    // The write returns an empty string on success and a message otherwise.
    ASSERT_EQ(core::AtomicFileWrite::write(path, core::LibraryExport::encode(*store)), QString());

    const core::ImportResult result = import({path});
    EXPECT_EQ(result.imported, 2);
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(engine.drains, 2) << "one for the slice, one closing the import";
    const QList<QJsonObject> payloads = queuedCreates();
    ASSERT_EQ(payloads.size(), 2);
    // QJsonObject returns its keys sorted, so this list must be alphabetical. It has no archived,
    // pinned, id or uuid although the export holds them: a create carries eleven fields, and the
    // archived prompt is queued without that state.
    const QStringList fullKeys{"description", "favorite", "isDraft",   "model", "nsfw", "output",
                               "outputType",  "prompt",   "sourceUrl", "tags",  "title"};
    EXPECT_EQ(payloads.at(0).keys(), fullKeys);
    EXPECT_EQ(payloads.at(0).value("title").toString(), "Archived");
    // The field is present but empty, because the export dropped the address that fillLibrary had
    // set.
    EXPECT_EQ(payloads.at(0).value("sourceUrl").toString(), "");
    EXPECT_EQ(payloads.at(0).value("tags").toArray(), QJsonArray({"b", "a"}));
    EXPECT_TRUE(payloads.at(1).value("isDraft").toBool());
    // Nothing is cached until the service creates them.
    EXPECT_EQ(store->allPrompts().size(), 2);
}

// The library's texts go out and come back as they are: blanks at either end, no-break spaces,
// tabs, line and paragraph separators, CR LF, accents written either way and joined emoji, in
// titles, descriptions, bodies and tags. An export saved again by an editor that starts the file
// with a UTF-8 byte order mark imports the same.
TEST_F(LibraryTransferTest, ARoundTripKeepsTheTextsAsTheyAre) {
    const QString title = QString::fromUtf8(" \u00a0Tab\tTitle\u2028x \U0001F469\u200D\U0001F4BB ");
    // The accented e appears once as a letter with a combining accent and once as a single
    // character, so any Unicode normalisation on the way would change one of them.
    const QString body = QString::fromUtf8("a\r\nb\u00a0c\u2028d\te  \r\n\r\ncafe\u0301 \u00e9\u2029\n");
    const QString description = QString::fromUtf8("line\r\nnext\u00a0 ");
    auto prompt = cachedPrompt(1, title, 1);
    prompt->setPromptText(body);
    prompt->setPromptDescription(description);
    prompt->setTagsJSON(QString::fromUtf8(R"(["t\u00a0a","\u00c9T\u00c9"," sp "])"));
    store->insert(prompt);
    store->save();
    const QByteArray exported = core::LibraryExport::encode(*store);
    // Both files hold the same export and differ only in the three leading bytes, so two equal
    // payloads are expected.
    const QStringList paths{file("cadrel-export.json", exported),
                            file("edited.json", QByteArray("\xef\xbb\xbf") + exported)};
    const core::ImportResult result = import(paths);
    EXPECT_EQ(result.imported, 2);
    EXPECT_EQ(result.errors, QStringList());
    const QList<QJsonObject> payloads = queuedCreates();
    ASSERT_EQ(payloads.size(), 2);
    for (const QJsonObject& payload : payloads) {
        EXPECT_EQ(payload.value("title").toString(), title);
        EXPECT_EQ(payload.value("prompt").toString(), body);
        EXPECT_EQ(payload.value("description").toString(), description);
        EXPECT_EQ(payload.value("tags").toArray(),
                  QJsonArray({QString::fromUtf8("t\u00a0a"), QString::fromUtf8("\u00c9T\u00c9"), " sp "}));
    }
}

TEST_F(LibraryTransferTest, EachKindOfFileWithItsErrors) {
    // A version other than 1 and a time that is no date are accepted. An export without prompts is
    // no failure either, so this file adds to neither count.
    const QByteArray emptyExport = R"({"exportVersion":7,"exportedAt":"x","prompts":[],"collections":[]})";
    // The prompt has just an id, a title and a creation time; its create still has the full eleven
    // fields.
    const QByteArray oneExport =
        R"({"exportVersion":1,"exportedAt":"x","collections":[],"prompts":[{"id":5,"title":"From export","createdAt":"2026-01-01T00:00:00Z"}]})";
    // Eleven files: five give one prompt each, five fail, and empty.cadrel does neither. The file
    // named backup has no extension and is recognised as an export by its content, while README,
    // also without one, becomes a text prompt.
    const QStringList paths{
        file("NOTES.TXT", "  keep me  \n"),
        file("plan.final.md", "# Plan"),
        file("README", "plain words"),
        file("backup", oneExport),
        file("empty.cadrel", emptyExport),
        file("bad.json", "plain words"),
        file("nocollections.json", R"({"exportVersion":1,"exportedAt":"x","prompts":[]})"),
        file("latin1.txt", QByteArray("caf\xe9")),
        file("latin1.md", QByteArray("\xff\xfe")),
        dir.filePath("missing.txt"),
        file(".txt", "untitled"),
    };
    const core::ImportResult result = import(paths);
    EXPECT_EQ(result.imported, 5);
    EXPECT_EQ(result.failed, 5);
    ASSERT_EQ(result.errors.size(), 5);
    EXPECT_TRUE(
        result.errors.at(0).startsWith("bad.json: this file is not a library export that Cadrel can read"))
        << result.errors.at(0).toStdString();
    EXPECT_TRUE(result.errors.at(1).startsWith(
        "nocollections.json: parts that every library export holds are missing"));
    // A lone 0xE9 at the end is an incomplete UTF-8 sequence, and 0xFF and 0xFE never occur in
    // UTF-8, so both files are refused rather than imported with replacement characters.
    EXPECT_EQ(result.errors.at(2),
              "latin1.txt: its text could not be read (save it as UTF-8 text and try again)");
    EXPECT_EQ(result.errors.at(3),
              "latin1.md: its text could not be read (save it as UTF-8 text and try again)");
    EXPECT_TRUE(result.errors.at(4).startsWith("missing.txt: the file is no longer there"));
    // The reader's and the system's own texts stay in the details.
    EXPECT_EQ(result.details, QStringList({"bad.json: not a library export",
                                           "nocollections.json: \"collections\" is missing or not a list",
                                           "missing.txt: " + QString::fromLocal8Bit(std::strerror(ENOENT))}));
    // Five files stored something and the import closes with one more drain. The five failed files
    // and the empty export add none.
    EXPECT_EQ(engine.drains, 6) << "one per stored file, one closing the import";

    const QList<QJsonObject> payloads = queuedCreates();
    ASSERT_EQ(payloads.size(), 5);
    // A plain file is queued with five fields, not the eleven of an exported prompt. The title is
    // the file name without its extension, and the blanks around the body stay.
    EXPECT_EQ(payloads.at(0), QJsonObject({{"title", "NOTES"},
                                           {"prompt", "  keep me  \n"},
                                           {"outputType", "text"},
                                           {"tags", QJsonArray()},
                                           {"isDraft", false}}));
    // Just the last extension is cut off, so the dot inside the name survives.
    EXPECT_EQ(payloads.at(1).value("title").toString(), "plan.final");
    EXPECT_EQ(payloads.at(1).value("outputType").toString(), "markdown");
    EXPECT_EQ(payloads.at(2).value("title").toString(), "README");
    EXPECT_EQ(payloads.at(2).value("outputType").toString(), "text");
    EXPECT_EQ(payloads.at(3).value("title").toString(), "From export");
    EXPECT_EQ(payloads.at(3).size(), 11);
    // The name .txt leaves nothing once the extension is removed, so a fixed title takes its
    // place.
    EXPECT_EQ(payloads.at(4).value("title").toString(), "Imported prompt");
    // The 19th character is the blank after "prompts", which shows that the summary goes on, here
    // with the failures.
    EXPECT_EQ(result.summary().left(19), "Imported 5 prompts ");
}

// With nothing to read there is no slice and no stored file; the single drain is the one that
// closes the import.
TEST_F(LibraryTransferTest, NoFilesStillDrains) {
    const core::ImportResult result = import({});
    EXPECT_EQ(result.imported, 0);
    EXPECT_EQ(result.failed, 0);
    EXPECT_TRUE(result.errors.isEmpty());
    EXPECT_EQ(engine.drains, 1);
    EXPECT_EQ(result.summary(), "Imported 0 prompts");
}

TEST_F(LibraryTransferTest, RefusedOutboxCountsNothingAsImported) {
    // The trigger has to be in place before the import begins, since a create queued earlier would
    // stay in the outbox.
    refuseOutbox();
    const QByteArray twoPrompts =
        R"({"exportVersion":1,"exportedAt":"x","collections":[],)"
        R"("prompts":[{"id":1,"title":"A","createdAt":"c"},{"id":2,"title":"B","createdAt":"c"}]})";
    const core::ImportResult result = import({file("two.json", twoPrompts), file("one.txt", "text")});
    EXPECT_EQ(result.imported, 0);
    // Failures are counted in prompts while messages are counted in files: two.json adds two
    // failures and one message, one.txt adds one of each.
    EXPECT_EQ(result.failed, 3) << "both prompts of two.json and the text file";
    ASSERT_EQ(result.errors.size(), 2) << "one message per file, not one per prompt";
    EXPECT_TRUE(result.errors.at(0).startsWith("two.json: ")) << result.errors.at(0).toStdString();
    // The store's own failure text stays in the log; the file's message says it in words.
    EXPECT_TRUE(result.errors.at(0).contains("Couldn't save: the library file could not be read or written"))
        << result.errors.at(0).toStdString();
    EXPECT_FALSE(result.errors.at(0).contains("disk full")) << result.errors.at(0).toStdString();
    EXPECT_TRUE(result.errors.at(1).startsWith("one.txt: "));
    EXPECT_TRUE(store->allWriteOps().isEmpty());
    // The number of drains is left open here; the check asks just that a refused outbox does not
    // stop the import from ending with one.
    EXPECT_GE(engine.drains, 1);
    // The summary names the first file only, so the messages of the others have to be found in the
    // details.
    EXPECT_TRUE(result.summary().startsWith(
        QString::fromUtf8("Imported 0 prompts · 3 failed in 2 files, first two.json: ")));
    for (const QString& error : result.errors)
        EXPECT_TRUE(result.detailsText().contains(error)) << "every file's words are in the details";
}

TEST_F(LibraryTransferTest, ManyFilesShowProgressAndOneReport) {
    QStringList paths;
    // Forty good files and one broken export make the total of 41 that the progress label shows.
    for (int i = 0; i < 40; ++i)
        paths.append(file(QStringLiteral("note-%1.txt").arg(i), "text"));
    paths.append(file("broken.json", "{"));
    app::LibraryTransferController controller(*store, *importer);
    QWidget window;
    window.show();
    QStringList reports;
    QStringList labels;
    // The label is read at the moment of each drain, and nothing is added if the dialog is already
    // gone.
    engine.onDrain = [&] {
        if (auto* dialog = window.findChild<QProgressDialog*>())
            labels.append(dialog->labelText());
    };
    controller.importFiles(paths, &window,
                           [&](const QString& text, const QString&) { reports.append(text); });
    EXPECT_TRUE(reports.isEmpty()) << "the import runs on, reading files on a worker thread";
    // The wait turns the event loop, which the import needs to carry on in this thread.
    ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }));
    // One drain per stored file, then the one that closes the import.
    ASSERT_EQ(labels.size(), 41);
    // Index 3 is the fourth drain. The fourth file is stored by then, but the label is not yet
    // updated and still says 3.
    EXPECT_EQ(labels.at(3), QString::fromUtf8("Importing 3 of 41 files…"));
    ASSERT_EQ(reports.size(), 1);
    // With a single failed file the summary leaves out the "in 2 files, first" wording that it
    // uses for several.
    EXPECT_TRUE(reports[0].startsWith(QString::fromUtf8("Imported 40 prompts · 1 failed: broken.json: ")))
        << reports[0].toStdString();
}

TEST_F(LibraryTransferTest, ExportWritesAtomicallyAndReportsFailures) {
    fillLibrary();
    app::LibraryTransferController controller(*store, *importer);
    // The target already exists, so the export has to replace the earlier content and not just
    // create a file.
    const QString target = file("library.json", "previous export");
    QString proposed;
    // exportTo takes the file dialog as a function: it receives the proposed name and returns the
    // chosen path. An empty failure text means that nothing went wrong.
    EXPECT_EQ(controller
                  .exportTo(nullptr,
                            [&](QWidget*, const QString& name) {
                                proposed = name;
                                return target;
                            })
                  .text,
              QString());
    EXPECT_TRUE(proposed.startsWith("cadrel-export-"));
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("{\n  \"collections\""));

    // A write that fails says why in the user's words; the system's own are the message's details.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.json"));
    // Each case pairs a path that cannot be written with the words for the user and the system's
    // words expected in the detail.
    const struct {
        QString path;
        QString words;
        QString system;
    } failures[] = {
        {dir.filePath("no-such-folder/library.json"), "the folder does not exist",
         "No such file or directory"},
        {dir.filePath("taken.json"), "a folder of that name is there", ""},
    };
    for (const auto& c : failures) {
        const app::LibraryTransferController::Failure failure =
            controller.exportTo(nullptr, [&](QWidget*, const QString&) { return c.path; });
        // The path is shown with the platform's own separators, and the reason is put between a
        // colon and a full stop.
        EXPECT_EQ(failure.text, "The export could not be written to " + QDir::toNativeSeparators(c.path) +
                                    ": " + c.words + ".");
        EXPECT_FALSE(failure.detail.isEmpty()) << c.words.toStdString();
        EXPECT_TRUE(failure.detail.contains(c.system)) << failure.detail.toStdString();
    }
    // A failed export leaves the disk as it was: no missing folder is created for it, and the
    // folder that blocks the name is still a folder.
    EXPECT_FALSE(QFile::exists(failures[0].path));
    EXPECT_TRUE(QFileInfo(failures[1].path).isDir());

    // Cancelling the dialog is no failure and writes nothing.
    EXPECT_EQ(controller.exportTo(nullptr, [](QWidget*, const QString&) { return QString(); }).text,
              QString());
}

// An export chosen in the save dialog reports where it went; a cancelled one reports nothing.
TEST_F(LibraryTransferTest, AnExportSaysWhereItWent) {
    fillLibrary();
    app::LibraryTransferController controller(*store, *importer);
    QWidget window;
    const QString target = dir.filePath("my-library.json");
    // The order matters: the first pass writes the file and the second cancels, so the file found
    // after the second pass is the one from the first.
    for (const bool choose : {true, false}) {
        SCOPED_TRACE(choose ? "chosen" : "cancelled");
        QStringList reports;
        // exportLibrary does not return while the save dialog is open, so the answer has to come
        // from a timer that runs in the dialog's own event loop.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Ticks that come before the dialog is up do nothing, and the next one tries again.
            if (!dialog || !dialog->isVisible())
                return;
            if (!choose) {
                dialog->reject();
                return;
            }
            // Typed, as the user does: the whole path into the name field, then Save.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(target);
            // Called by name through the meta-object because QFileDialog makes accept protected.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        answer.start(20);
        controller.exportLibrary(&window, [&](const QString& text, const QString&) { reports << text; });
        answer.stop();
        EXPECT_EQ(reports,
                  choose ? QStringList{QString::fromUtf8("Library exported to \u201cmy-library.json\u201d")}
                         : QStringList{});
        EXPECT_EQ(QFile::exists(target), true);
    }
}

// A library whose file was damaged while open: the export's message says so in the user's words,
// asks for no file, and keeps SQLite's and Qt's own words for its details.
TEST_F(LibraryTransferTest, AnUnreadableLibrarySaysSoInWordsAndKeepsTheDetail) {
    fillLibrary();
    // Opened again, so the prompts are read from the file at the export.
    const QString path = dir.filePath("Cadrel.store");
    // The store is released after the two objects that work with it. openStore has to build the
    // importer again, since the controller below uses it.
    importer.reset();
    writes.reset();
    store.reset();
    openStore(path);
    ASSERT_TRUE(damageTablePage(path, "CachedPrompt"));
    app::LibraryTransferController controller(*store, *importer);
    QWidget window;
    QString shown;
    QString details;
    bool askedForAFile = false;
    QTimer answer;
    // Watches for both kinds of dialog: a file dialog is noted as a mistake, and a message box is
    // read and then closed so that the export call can return.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            askedForAFile = true;
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // The texts are copied before accept, since the box may be gone once the export call has
        // returned.
        shown = box->text();
        details = box->detailedText();
        box->accept();
    });
    answer.start(20);
    // No report function is given: this failure is expected in the message box.
    controller.exportLibrary(&window, {});
    answer.stop();
    EXPECT_FALSE(askedForAFile);
    EXPECT_EQ(shown, "The library could not be exported: the library file is damaged.");
    // The comparison ignores case, so "Database" at the start of a sentence would be caught as
    // well. These words are barred from the main text alone.
    for (const char* technical : {"malformed", "Unable to", "SQLite", "database"})
        EXPECT_FALSE(shown.contains(technical, Qt::CaseInsensitive)) << technical;
    // This is SQLite's standard message for a corrupt file, which shows that the detail keeps the
    // original words beside the plain ones.
    EXPECT_TRUE(details.contains("database disk image is malformed")) << details.toStdString();
}

} // namespace
} // namespace cadrel::test
