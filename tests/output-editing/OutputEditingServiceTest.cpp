// Sample output editing against the fake service over HTTP: image uploads, upload runs, and the
// online save of a sample output with its conflict.
#include "app/common/LibraryIndex.h"
#include "app/output-editing/ImageListEditor.h"
#include "app/output-editing/ImageUploader.h"
#include "app/output-editing/OutputEditingSession.h"
#include "app/output-editing/SampleOutputView.h"
#include "app/outputs/OutputView.h"
#include "app/outputs/RemoteImageLoader.h"
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/api/TokenStore.h"
#include "core/store/LibraryStore.h"
#include "core/store/PromptPayload.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/DesktopOpenerSpy.h"
#include "tests/support/FakeService.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SignedInClient.h"
#include "tests/support/WaitUntil.h"
#include "theme/LongTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace cadrel::test {
namespace {

// In milliseconds. Waits end as soon as their condition holds, so the length matters only when a
// test is failing.
constexpr int kWaitMs = 10000;

// The PNG signature padded with x up to the size: enough for a check of the first bytes, though it
// is no picture that would decode. A size under eight would cut the signature itself.
QByteArray png(qsizetype size = 16) {
    QByteArray bytes = QByteArray::fromHex("89504E470D0A1A0A");
    bytes.resize(size, 'x');
    return bytes;
}

// Signs a user in at a fake HTTP service, pulls one markdown prompt into a store on disk and
// builds the editing objects on top of it. The tests then compare three places: the requests
// received, the service's own record and the local store.
class OutputEditingServiceTest : public ::testing::Test {
protected:
    // The order matters. The prompt must be at the service before the pull, and the store and
    // coordinator must exist before the objects that take references to them. The setup's own
    // requests are cleared last, so that a test counts only its own.
    void SetUp() override {
        account = fake.addSignedInUser();
        prompt = fake.addPrompt(account.userId, {{"title", "Release notes"},
                                                 {"prompt", "Write release notes"},
                                                 {"outputType", "markdown"},
                                                 {"output", "# Old notes"}});
        store = std::make_unique<core::LibraryStore>(
            core::LibraryStoreConfig::onDisk(dir.filePath("Cadrel.store")));
        api = signedInClient(fake, account.token);
        sync = std::make_unique<core::SyncCoordinator>(api.get(), store.get());
        ASSERT_TRUE(cadrel::test::awaitTask(sync->prepareForUser(account.userId)));
        QCoro::waitFor(sync->pullDeltas());
        ASSERT_TRUE(store->prompt(prompt));
        index = std::make_unique<app::LibraryIndex>(store.get());
        loader = std::make_unique<app::RemoteImageLoader>(&network, dir.filePath("images"));
        writes = std::make_unique<core::LocalWrites>(*store, *sync);
        session = std::make_unique<app::OutputEditingSession>(*api, *writes, network);
        fake.clearRequests();
    }

    // Copies the matching requests in the order they are listed. The whole path must match.
    QList<FakeRequest> received(const QByteArray& method, const QByteArray& path) {
        QList<FakeRequest> matching;
        for (const FakeRequest& r : fake.requests())
            if (r.method == method && r.path == path)
                matching.append(r);
        return matching;
    }
    // The view gets the prompt as the store holds it at this moment, so a change made at the
    // service must be pulled first if the view is meant to show it.
    std::unique_ptr<app::SampleOutputView> makeView() {
        auto view = std::make_unique<app::SampleOutputView>(
            app::OutputEditingServices{{*loader}, *index, *session}, store->prompt(prompt));
        view->resize(800, 700);
        view->show();
        return view;
    }
    // True means that the save ended, not that it succeeded; saveError tells that. The spy is
    // created before the call and its count is read before waiting, because a save refused on the
    // spot may emit at once, and waiting for a second signal would run into the time limit.
    bool save(app::SampleOutputView& view) {
        QSignalSpy finished(&view, &app::SampleOutputView::saveFinished);
        view.save();
        return finished.count() > 0 || finished.wait(kWaitMs);
    }
    // Drops a slash at the end, so that a path beginning with one can be appended.
    QString serviceBase() {
        const QString base = fake.baseUrl().toString();
        return base.endsWith('/') ? base.chopped(1) : base;
    }

    // The order of these members is also the order of their lifetimes. They are destroyed from the
    // last to the first, so the session goes before the client and writes it uses, and the store
    // and network outlive what was built on them.
    FakeService fake;
    FakeService::Account account;
    qint64 prompt = 0;
    QTemporaryDir dir;
    QNetworkAccessManager network;
    std::unique_ptr<core::LibraryStore> store;
    std::unique_ptr<core::APIClient> api;
    std::unique_ptr<core::SyncCoordinator> sync;
    std::unique_ptr<core::LocalWrites> writes;
    std::unique_ptr<app::LibraryIndex> index;
    std::unique_ptr<app::RemoteImageLoader> loader;
    std::unique_ptr<app::OutputEditingSession> session;
};

TEST_F(OutputEditingServiceTest, UploadsRoundTripAndLimits) {
    const app::ImageUploader::Outcome ok = QCoro::waitFor(session->upload(png(), "shot one.png"));
    ASSERT_TRUE(ok.url) << ok.error.toStdString();
    // The service answers with a path without a host and with the space in the name encoded. The
    // session hands that on unchanged; it is the image list that makes it a full address.
    EXPECT_EQ(*ok.url, "/uploads/" + QString::number(account.userId) + "/shot%20one.png");
    QList<FakeRequest> uploads = received("POST", "/api/upload");
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].header("Authorization"), "Bearer " + account.token.toUtf8());
    EXPECT_EQ(uploads[0].header("Content-Type"), "application/json");
    const QJsonObject body = uploads[0].json().toObject();
    EXPECT_EQ(QByteArray::fromBase64(body.value("base64").toString().toLatin1()), png());
    EXPECT_EQ(body.value("contentType").toString(), "image/png");

    // The limit is inclusive and checked before anything else.
    fake.clearRequests();
    EXPECT_TRUE(QCoro::waitFor(session->upload(png(app::ImageUploader::maximumBytes), "exact.png")).url);
    // The content is no image either, so getting the size message shows that the size is checked
    // before the format.
    const app::ImageUploader::Outcome over =
        QCoro::waitFor(session->upload(QByteArray(app::ImageUploader::maximumBytes + 1, 'x'), "over.txt"));
    EXPECT_EQ(over.error, "Images must be under 10 MB.");
    EXPECT_EQ(QCoro::waitFor(session->upload("", "empty.png")).error,
              "Only PNG, JPEG, GIF, BMP, and WebP are supported.");
    // Only exact.png got as far as a request. The oversize and the empty image were refused on
    // this side.
    EXPECT_EQ(received("POST", "/api/upload").size(), 1);

    // The service's messages; a 401 does not sign anyone out.
    fake.answerNext(1, 401, R"({"error":"Invalid or expired token"})");
    EXPECT_EQ(QCoro::waitFor(session->upload(png(), "a.png")).error, "Invalid or expired token");
    EXPECT_TRUE(api->currentToken());
    fake.answerNext(1, 502, "<html>bad gateway</html>");
    EXPECT_EQ(QCoro::waitFor(session->upload(png(), "a.png")).error, "Upload failed");

    // The token never follows a redirect to another origin.
    FakeService elsewhere;
    // A 307 asks the client to repeat the same POST at the new address, so a redirect that was
    // followed would show up as a request at the second service.
    fake.answerNext(1, 307, "", {{"Location", elsewhere.baseUrl().toString().toUtf8() + "/api/upload"}});
    EXPECT_FALSE(QCoro::waitFor(session->upload(png(), "a.png")).url);
    EXPECT_TRUE(elsewhere.requests().isEmpty());

    // Signed out: nothing is sent.
    fake.clearRequests();
    api->setToken(std::nullopt);
    EXPECT_EQ(QCoro::waitFor(session->upload(png(), "a.png")).error, "Session expired");
    EXPECT_TRUE(received("POST", "/api/upload").isEmpty());
}

TEST_F(OutputEditingServiceTest, AnUploadRunAddsRowsInOrderAndReportsFailuresInPlace) {
    QFile big(dir.filePath("big.png"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(app::ImageUploader::maximumBytes + 1));
    big.close();
    // The oversize file comes back as a value that carries a failure text instead of data, and the
    // run has to report it without sending it.
    const std::optional<app::PastedImage> bigImage = app::ImageUploader::readFile(big.fileName());
    ASSERT_TRUE(bigImage);

    app::ImageListEditor editor(*session, *loader);
    QSignalSpy finished(&editor, &app::ImageListEditor::uploadRunFinished);
    // Four images: one that has failed already, two good ones of the same name and a text file.
    // Both good ones are sent, hence two requests, and they get the same address, hence one row.
    // The two failures are joined in the order of the list, and neither stops the rest.
    editor.uploadAll({*bigImage, app::PastedImage{png(), "one.png", {}},
                      app::PastedImage{"text", "notes.txt", {}}, app::PastedImage{png(), "one.png", {}}});
    ASSERT_TRUE(finished.wait(kWaitMs));
    ASSERT_EQ(editor.images().size(), 1) << "the same address is listed once";
    // The path from the answer has been joined to the service's base before it became a row.
    EXPECT_EQ(editor.images()[0].url,
              serviceBase() + "/uploads/" + QString::number(account.userId) + "/one.png");
    EXPECT_EQ(editor.uploadError(),
              "big.png: Images must be under 10 MB.  \u00B7  notes.txt: unsupported format");
    EXPECT_EQ(received("POST", "/api/upload").size(), 2);
    EXPECT_FALSE(editor.isUploading());

    // Paste: URL text goes to the bulk road; nothing usable is reported.
    QApplication::clipboard()->setText("https://a.com/x.png https://b.com/y.png");
    editor.pasteFromClipboard();
    // The two pasted addresses join the uploaded one.
    EXPECT_EQ(editor.images().size(), 3);
    EXPECT_TRUE(editor.bulkField()->text().isEmpty());
    // Blank text holds neither an image nor an address, so it gets the message and adds no row.
    QApplication::clipboard()->setText(" ");
    editor.pasteFromClipboard();
    EXPECT_EQ(editor.uploadError(), "No image or URL on the clipboard.");
}

TEST_F(OutputEditingServiceTest, EditAndSaveAMarkdownOutput) {
    auto view = makeView();
    EXPECT_TRUE(view->outputView()->isVisibleTo(view.get()));
    // Taken before editing starts. The save must send this very stamp, by which the service can
    // tell whether the prompt has changed since.
    const QByteArray stamp = store->prompt(prompt)->contentUpdatedAt().value_or(QString()).toUtf8();
    view->beginEditing();
    ASSERT_TRUE(view->isEditing());
    EXPECT_EQ(view->textBox()->toPlainText(), "# Old notes");
    view->textBox()->setPlainText("# New notes\n\n- one");
    ASSERT_TRUE(save(*view));
    EXPECT_FALSE(view->saveError()) << view->saveError().value_or("").toStdString();
    EXPECT_FALSE(view->isEditing());
    EXPECT_TRUE(view->isSavedMarkShown());

    const QList<FakeRequest> puts = received("PUT", "/api/prompts/" + QByteArray::number(prompt));
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts[0].header("If-Unmodified-Since"), stamp);
    const QJsonObject body = puts[0].json().toObject();
    // The save sends the whole prompt and not only its output, so untouched fields such as the
    // title go along. The count makes a field that is added or lost show up here.
    EXPECT_EQ(body.size(), 11);
    EXPECT_EQ(body.value("output").toString(), "# New notes\n\n- one");
    EXPECT_EQ(body.value("outputType").toString(), "markdown");
    EXPECT_EQ(body.value("title").toString(), "Release notes");
    EXPECT_EQ(fake.prompt(account.userId, prompt)->value("output").toString(), "# New notes\n\n- one");
    EXPECT_EQ(store->prompt(prompt)->outputJSON(), R"("# New notes\n\n- one")");
    EXPECT_TRUE(store->allWriteOps().isEmpty()) << "nothing goes through the outbox";
    EXPECT_TRUE(view->outputView()->isVisibleTo(view.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isSavedMarkShown(); }, kWaitMs))
        << "the mark goes after 2 s";
}

// The sample output editor open while a pull brings another device's change: a change elsewhere in
// the prompt lets the save through and is kept; a change to the sample output itself is not replaced
// unseen: the service refuses the save, keeps the other device's output, and the editor says so and
// keeps the typed text.
TEST_F(OutputEditingServiceTest, ASaveIsRefusedOnlyWhereAPullChangedTheOutputUnderTheEditor) {
    auto view = makeView();
    view->beginEditing();
    // Moves the service's clock on, so that the change is stamped later than the state the editor
    // was opened on. The second change needs a larger offset to be later again.
    fake.setClockOffset(60'000);
    ASSERT_TRUE(fake.updatePrompt(account.userId, prompt, {{"title", "Release notes, renamed"}}));
    // Brings the new title and its stamp into the store while the editor is open.
    QCoro::waitFor(sync->pullDeltas());
    view->textBox()->setPlainText("# Mine");
    ASSERT_TRUE(save(*view));
    EXPECT_FALSE(view->saveError()) << view->saveError().value_or("").toStdString();
    EXPECT_EQ(fake.prompt(account.userId, prompt)->value("output").toString(), "# Mine");
    // As the save sends the whole prompt, the title has to come from the row as pulled. Sending
    // the one known when the editor opened would undo the rename.
    EXPECT_EQ(fake.prompt(account.userId, prompt)->value("title").toString(), "Release notes, renamed");

    view->beginEditing();
    fake.setClockOffset(120'000);
    ASSERT_TRUE(fake.updatePrompt(account.userId, prompt, {{"output", "# Written elsewhere"}}));
    QCoro::waitFor(sync->pullDeltas());
    // The store already holds the other device's output and its stamp. Only what was remembered
    // from the opening of the editor can still show that the output changed underneath it.
    ASSERT_EQ(store->prompt(prompt)->outputJSON(), R"("# Written elsewhere")");
    view->textBox()->setPlainText("# Mine again");
    ASSERT_TRUE(save(*view));
    EXPECT_TRUE(view->saveError());
    EXPECT_TRUE(view->isEditing());
    EXPECT_EQ(view->textBox()->toPlainText(), "# Mine again");
    EXPECT_EQ(fake.prompt(account.userId, prompt)->value("output").toString(), "# Written elsewhere");
}

// The same prompt's sample output saved elsewhere by the user (another sample output editor, or an
// edit form whose save went through the outbox), once the service took it, is the user's own: the
// open editor's save goes through after it, in the order made. Another device's change of the output
// after it is refused, and the service keeps that change.
TEST_F(OutputEditingServiceTest, TheUsersOwnSavesElsewhereNeverMakeAnOpenEditorsSaveRefused) {
    // A second object over the same store and coordinator as the one the session uses. It hides
    // the fixture's member of that name, and the edit form steps go through it.
    core::LocalWrites writes(*store, *sync);
    enum class Step { ownEditor, ownForm, elsewhere };
    // The steps happen while a first editor is open; refused says how that editor's own save must
    // end.
    const struct {
        const char* name;
        QList<Step> steps;
        bool refused;
    } cases[] = {
        {"another sample output editor", {Step::ownEditor}, false},
        {"an edit form", {Step::ownForm}, false},
        {"an edit form, then another sample output editor", {Step::ownForm, Step::ownEditor}, false},
        {"another sample output editor, then another device", {Step::ownEditor, Step::elsewhere}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh prompt per case. Its id replaces the fixture's, so that makeView and the request
        // path below follow it.
        prompt = fake.addPrompt(account.userId, {{"title", "Changelog"},
                                                 {"prompt", "Write a changelog"},
                                                 {"outputType", "markdown"},
                                                 {"output", "# Old"}});
        QCoro::waitFor(sync->pullDeltas());
        ASSERT_TRUE(store->prompt(prompt));
        fake.clearRequests();
        // Opened before the steps run, so it starts from the old output in each case.
        auto first = makeView();
        first->beginEditing();
        QStringList sent;
        QString elsewhere;
        for (int i = 0; i < c.steps.size(); ++i) {
            const QString text = QStringLiteral("# Step %1").arg(i);
            if (c.steps[i] == Step::ownEditor) {
                auto second = makeView();
                second->beginEditing();
                second->textBox()->setPlainText(text);
                ASSERT_TRUE(save(*second));
                ASSERT_FALSE(second->saveError()) << second->saveError().value_or("").toStdString();
                sent << text;
            } else if (c.steps[i] == Step::ownForm) {
                core::PromptEdit edit;
                // Qt writes only arrays and objects as documents, so the text is put in an array
                // and the two brackets are cut off again: ["# Step 0"] becomes "# Step 0", quotes
                // included.
                edit.outputJSON = QString::fromUtf8(
                    QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
                ASSERT_TRUE(writes.updatePrompt(store->prompt(prompt), edit, {{"output", text}}));
                // The form's save is only queued by the call above. The step is over once the
                // queue is empty and no drain is running.
                ASSERT_TRUE(waitUntil([&] { return !sync->isDraining() && store->allWriteOps().isEmpty(); }));
                sent << text;
            } else {
                // Not added to the list of sent outputs, because this change is made in the
                // service directly and no PUT arrives for it.
                elsewhere = text;
                ASSERT_TRUE(fake.updatePrompt(account.userId, prompt, {{"output", text}}));
            }
            // Pulled after each step, so the first editor saves against a store that already holds
            // the newer output.
            QCoro::waitFor(sync->pullDeltas());
        }
        first->textBox()->setPlainText("# First");
        sent << QStringLiteral("# First");
        ASSERT_TRUE(save(*first));

        EXPECT_EQ(first->saveError().has_value(), c.refused);
        EXPECT_EQ(first->isEditing(), c.refused);
        // The refused save is in the expected list too: it reaches the service as a PUT and is
        // turned down there, not held back on this side.
        QStringList outputsReceived;
        for (const FakeRequest& put : received("PUT", "/api/prompts/" + QByteArray::number(prompt)))
            outputsReceived << put.json().toObject().value("output").toString();
        EXPECT_EQ(outputsReceived, sent) << "each save reaches the service once, in the order made";
        EXPECT_EQ(fake.prompt(account.userId, prompt)->value("output").toString(),
                  c.refused ? elsewhere : QStringLiteral("# First"));
    }
}

// Text with Windows line ends pasted into a sample output's box is sent with one line break per
// CR LF, whatever the box.
TEST_F(OutputEditingServiceTest, PastedLineEndsAreSentAsOneBreakEach) {
    // Links are sent as one object per line, so a CR left behind would end up inside an address.
    // The mixed case ends in a line break, which has to survive as a single one.
    const struct {
        const char* type;
        QJsonValue stored;
        const char* pasted;
        const char* shown; // the box's text after the paste
        QJsonValue sent;
    } cases[] = {
        {"markdown", "", "# Notes\r\n\r\n- one\r\n- two", "# Notes\n\n- one\n- two",
         "# Notes\n\n- one\n- two"},
        {"links", QJsonArray{}, "https://a.test\r\nhttps://b.test", "https://a.test\nhttps://b.test",
         QJsonArray{QJsonObject{{"url", "https://a.test"}}, QJsonObject{{"url", "https://b.test"}}}},
        {"mixed", QJsonArray{QJsonObject{{"type", "text"}, {"content", ""}}}, "one\r\ntwo\r\n", "one\ntwo\n",
         QJsonArray{QJsonObject{{"type", "text"}, {"content", "one\ntwo\n"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(
            fake.updatePrompt(account.userId, prompt, {{"outputType", c.type}, {"output", c.stored}}));
        QCoro::waitFor(sync->pullDeltas());
        fake.clearRequests();
        auto view = makeView();
        view->beginEditing();
        // Takes the box that the type shows: the text box, else the box of addresses, else the
        // text field inside a mixed block.
        theme::LongTextEdit* box = view->textBox()->isVisibleTo(view.get()) ? view->textBox()
                                   : view->urlBox()->isVisibleTo(view.get())
                                       ? view->urlBox()
                                       : view->findChild<theme::LongTextEdit*>("blockText");
        ASSERT_NE(box, nullptr);
        box->setFocus();
        // The paste replaces the former content, so the box holds the pasted text alone.
        box->selectAll();
        QApplication::clipboard()->setText(c.pasted);
        // A real key press, not a call that sets the text, so that the paste takes the road a
        // user's paste takes.
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->text(), c.shown);
        ASSERT_TRUE(save(*view));
        const QList<FakeRequest> puts = received("PUT", "/api/prompts/" + QByteArray::number(prompt));
        ASSERT_EQ(puts.size(), 1);
        EXPECT_EQ(puts[0].json().toObject().value("output"), c.sent) << puts[0].body.toStdString();
    }
}

TEST_F(OutputEditingServiceTest, AConflictIsShownInTheEditorAndKeepsTheEdit) {
    auto view = makeView();
    // Changed at the service and not pulled, so the save goes out with a stamp that is no longer
    // current.
    ASSERT_TRUE(fake.updatePrompt(account.userId, prompt, {{"title", "Changed elsewhere"}}));
    view->beginEditing();
    view->textBox()->setPlainText("My version");
    ASSERT_TRUE(save(*view));
    ASSERT_TRUE(view->saveError());
    EXPECT_EQ(*view->saveError(), "This prompt was changed on another device") << "the service's 409 text";
    EXPECT_TRUE(view->isEditing());
    EXPECT_EQ(view->textBox()->toPlainText(), "My version");
    EXPECT_EQ(fake.prompt(account.userId, prompt)->value("output").toString(), "# Old notes");
    EXPECT_EQ(store->prompt(prompt)->outputJSON(), R"("# Old notes")");

    // The service's text is shown as it is, never as rich text.
    fake.answerNext(1, 409, R"({"error":"<b>Changed</b> elsewhere"})");
    ASSERT_TRUE(save(*view));
    EXPECT_EQ(view->saveError(), "<b>Changed</b> elsewhere");
    bool shownPlain = false;
    // A label on automatic format would take the tags as markup, so the one that holds this text
    // must be set to plain text and be visible.
    for (QLabel* label : view->editorCard()->findChildren<QLabel*>())
        if (label->text() == "<b>Changed</b> elsewhere")
            shownPlain = label->textFormat() == Qt::PlainText && label->isVisibleTo(view.get());
    EXPECT_TRUE(shownPlain);

    // Cancel closes the editor without changing the stored output.
    view->cancelEditing();
    EXPECT_FALSE(view->isEditing());
    EXPECT_FALSE(view->saveError());
    EXPECT_EQ(store->prompt(prompt)->outputJSON(), R"("# Old notes")");
}

// The user's edit of the prompt's text is still owed to the service when they save its sample
// output: the service takes the two in the order made, neither refused as a change made elsewhere
// nor one undoing the other. An edit that cannot go yet holds the save back, said in the editor,
// which keeps the typed output for a save once the edit went.
TEST_F(OutputEditingServiceTest, ASampleOutputSaveGoesAfterTheEditsQueuedBeforeIt) {
    const struct {
        const char* name;
        int refusals;        // 503 answers to the edit's sends
        bool outWhileSaving; // the edit's request is at the service when Save is pressed
        // False where the first save is held back, so that a drain and a second save have to
        // follow.
        bool savedAtOnce;
    } cases[] = {
        {"the drain stopped on a 503", 1, false, true},
        {"the edit's request is out", 0, true, true},
        {"the edit cannot go yet", 2, false, false},
    };
    const QByteArray path = "/api/prompts/" + QByteArray::number(prompt);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QStringLiteral("Write release notes when %1").arg(c.name);
        const QString output = QStringLiteral("# Notes when %1").arg(c.name);
        fake.clearRequests();
        // A single 503 is used up before Save is pressed, so the edit can then go ahead of the
        // save. With two, one is left for the attempt made while saving, and the edit still cannot
        // go.
        if (c.refusals)
            fake.failNext(c.refusals, 503);
        if (c.outWhileSaving)
            fake.holdRequest(1);
        // Opened before the edit is made, so the save must pick up the prompt's new text from the
        // store and not from what the editor saw at first.
        auto view = makeView();
        view->beginEditing();
        core::PromptEdit edit;
        edit.promptText = text;
        ASSERT_TRUE(writes->updatePrompt(store->prompt(prompt), edit));
        // Waits for a known state before Save: either the edit's request is at the service
        // unanswered, or its drain has stopped. Otherwise the save would race the edit's first
        // send, and the case would test something else from run to run.
        if (c.outWhileSaving)
            ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
        else
            ASSERT_TRUE(waitUntil([&] { return !sync->isDraining(); }));
        view->textBox()->setPlainText(output);
        // The fixture's save helper cannot be used here. It waits for the end of the save, while
        // the held request has to be released between the start and the end.
        QSignalSpy finished(view.get(), &app::SampleOutputView::saveFinished);
        view->save();
        if (c.outWhileSaving)
            fake.releaseHeldRequest(true);
        ASSERT_TRUE(finished.count() > 0 || finished.wait(kWaitMs));
        if (!c.savedAtOnce) {
            ASSERT_TRUE(view->saveError());
            EXPECT_TRUE(view->saveError()->startsWith(
                "Earlier changes to this prompt haven't reached the service yet. Save again once they have."))
                << view->saveError()->toStdString();
            EXPECT_TRUE(view->isEditing());
            EXPECT_EQ(view->textBox()->toPlainText(), output);
            for (const FakeRequest& put : received("PUT", path))
                EXPECT_EQ(put.json().toObject().value("prompt").toString(), text) << "only the edit was sent";
            // The 503 answers are spent by now, so this drain gets the edit through and the same
            // editor can save the text it kept.
            sync->requestDrain();
            ASSERT_TRUE(waitUntil([&] { return !sync->isDraining(); }));
            ASSERT_TRUE(save(*view));
        }
        EXPECT_FALSE(view->saveError()) << view->saveError().value_or("").toStdString();
        EXPECT_FALSE(view->isEditing());
        // One more drain, so that anything left in the queue would go out now and show below as a
        // surplus request or a conflict.
        sync->requestDrain();
        ASSERT_TRUE(waitUntil([&] { return !sync->isDraining(); }));

        EXPECT_TRUE(sync->conflicts().isEmpty());
        EXPECT_TRUE(store->allWriteOps().isEmpty());
        const QJsonObject held = *fake.prompt(account.userId, prompt);
        EXPECT_EQ(held.value("prompt").toString(), text);
        EXPECT_EQ(held.value("output").toString(), output);
        const QList<FakeRequest> puts = received("PUT", path);
        ASSERT_FALSE(puts.isEmpty());
        const QJsonObject last = puts.last().json().toObject();
        EXPECT_EQ(last.value("output").toString(), output) << "the save goes last, once";
        EXPECT_EQ(last.value("prompt").toString(), text);
        // The PUTs before the last belong to the edit, refused sends included, and must not carry
        // the new output. The bound i + 1 leaves the last one out.
        for (qsizetype i = 0; i + 1 < puts.size(); ++i)
            EXPECT_NE(puts[i].json().toObject().value("output").toString(), output);
        EXPECT_EQ(store->prompt(prompt)->promptText(), text);
        EXPECT_EQ(core::PromptPayload::full(*store->prompt(prompt))->value("output").toString(), output);
    }
}

// While the save of a sample output is out, the user edits the prompt (its title, its favourite):
// the edit waits for the save's answer and goes after it, once, on the stamp the save left and with
// the saved output; the answer, landing, neither undoes the edit here nor is undone by it there.
TEST_F(OutputEditingServiceTest, AnEditMadeWhileASampleOutputSaveIsOutFollowsIt) {
    // The field name and value are those of the JSON that is sent, so one pair serves to check the
    // request, the service's record and the local row.
    struct Case {
        const char* name;
        std::function<bool(const core::CachedPromptPtr&)> edit;
        const char* key;
        QJsonValue value;
    };
    const Case cases[] = {
        {"a new title",
         [&](const core::CachedPromptPtr& row) {
             core::PromptEdit edit;
             edit.title = QStringLiteral("Release notes, renamed");
             return writes->updatePrompt(row, edit);
         },
         "title", "Release notes, renamed"},
        {"the favourite", [&](const core::CachedPromptPtr& row) { return writes->toggleFavorite(row); },
         "favorite", true},
    };
    const QByteArray path = "/api/prompts/" + QByteArray::number(prompt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = QStringLiteral("# Saved with %1 behind").arg(c.name);
        fake.clearRequests();
        auto view = makeView();
        view->beginEditing();
        view->textBox()->setPlainText(output);
        // Holds the save's request at the service, so that the edit is certain to fall between its
        // departure and its answer.
        fake.holdRequest(1);
        QSignalSpy finished(view.get(), &app::SampleOutputView::saveFinished);
        view->save();
        ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
        ASSERT_TRUE(c.edit(store->prompt(prompt)));
        // The answer describes the prompt as the save sent it, without the edit. Taking it over
        // the local row as a whole would undo the edit.
        fake.releaseHeldRequest(true);
        ASSERT_TRUE(finished.count() > 0 || finished.wait(kWaitMs));
        EXPECT_FALSE(view->saveError()) << view->saveError().value_or("").toStdString();
        // Reads a field from the payload built out of the stored row, which has the same form as
        // what the service holds, so the two can be compared directly.
        const auto local = [&](const char* key) {
            return core::PromptPayload::full(*store->prompt(prompt)).value_or(QJsonObject()).value(key);
        };
        EXPECT_EQ(local(c.key), c.value) << "the answer does not undo the edit here";
        EXPECT_EQ(local("output"), output);
        // No drain is requested here: the waiting edit has to go out by itself once the save has
        // been answered.
        ASSERT_TRUE(waitUntil([&] { return !sync->isDraining() && store->allWriteOps().isEmpty(); }));

        EXPECT_TRUE(sync->conflicts().isEmpty());
        const QJsonObject held = *fake.prompt(account.userId, prompt);
        EXPECT_EQ(held.value(c.key), c.value);
        EXPECT_EQ(held.value("output").toString(), output);
        const QList<FakeRequest> puts = received("PUT", path);
        ASSERT_EQ(puts.size(), 2) << "the save, then the edit, each once";
        // The save left before the edit was made, so it must not contain it.
        EXPECT_NE(puts[0].json().toObject().value(c.key), c.value);
        EXPECT_EQ(puts[1].json().toObject().value(c.key), c.value);
        // The edit's request sends the whole prompt too. It has to carry the output just saved, or
        // it would put the old one back.
        EXPECT_EQ(puts[1].json().toObject().value("output").toString(), output);
        EXPECT_EQ(local(c.key), c.value);
        EXPECT_EQ(local("output"), output);
    }
}

// The save is answered with another prompt's record: the editor says so and keeps the edit, and
// nothing is stored, neither over this prompt nor as a row of the other one.
TEST_F(OutputEditingServiceTest, ASaveAnsweredWithAnotherPromptIsRefused) {
    // Added after the setup's pull and not pulled in this test, so a row for it in the store could
    // only have come from the save's answer.
    const qint64 other = fake.addPrompt(account.userId, {{"title", "Someone else"}, {"prompt", "Other"}});
    auto view = makeView();
    view->beginEditing();
    view->textBox()->setPlainText("My version");
    // The answer is a 200 with a complete record, so neither the status nor the form of the JSON
    // gives the mix-up away.
    fake.answerNext(1, 200, QJsonDocument(*fake.prompt(account.userId, other)).toJson());
    ASSERT_TRUE(save(*view));
    EXPECT_EQ(view->saveError(), "The service sent back another prompt than the one asked for.");
    EXPECT_TRUE(view->isEditing());
    EXPECT_EQ(view->textBox()->toPlainText(), "My version");
    EXPECT_EQ(store->prompt(prompt)->outputJSON(), R"("# Old notes")");
    EXPECT_FALSE(store->prompt(other));
}

TEST_F(OutputEditingServiceTest, EmptyStatesAndInvalidJSON) {
    // A type with a null output is what makes the view show its empty state.
    ASSERT_TRUE(
        fake.updatePrompt(account.userId, prompt, {{"outputType", "image"}, {"output", QJsonValue()}}));
    QCoro::waitFor(sync->pullDeltas());
    auto view = makeView();
    EXPECT_TRUE(view->emptyState()->isVisibleTo(view.get()));
    EXPECT_GE(view->emptyState()->minimumHeight(), 140);
    view->beginEditing();
    view->selectEditorType(core::OutputType::json);
    view->textBox()->setPlainText("not json");
    // Cleared right before the save, so the check below proves that invalid JSON stops the save
    // before a request goes out.
    fake.clearRequests();
    ASSERT_TRUE(save(*view));
    EXPECT_EQ(view->saveError(), "JSON is not valid \u2014 fix or pick a different output type.");
    EXPECT_TRUE(fake.requests().isEmpty());
    // Formatting the same text fails as well, and its own message replaces the one from the save.
    view->formatJSON();
    EXPECT_EQ(view->saveError(), "JSON is not valid \u2014 can't format.");
}

// Escape in the output-type list closes the list; the editor and the typed change stay.
TEST_F(OutputEditingServiceTest, EscapeInTheTypeListClosesOnlyTheList) {
    auto view = makeView();
    // Focus and popups depend on an active window, so nothing is typed before the window has
    // become active.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->beginEditing();
    view->textBox()->setFocus();
    // The typed words are expected after the stored text, so the cursor must be at its end first.
    view->textBox()->moveCursor(QTextCursor::End);
    QTest::keyClicks(view->textBox(), " and more");
    auto* picker = view->editorCard()->findChild<QComboBox*>();
    ASSERT_NE(picker, nullptr);
    picker->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, kWaitMs));

    QWidget* list = QApplication::activePopupWidget();
    // The key goes to the widget in the list that has the focus, where a user's key would arrive,
    // or to the popup itself when none has.
    QTest::keyClick(list->focusWidget() ? list->focusWidget() : list, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, kWaitMs));
    EXPECT_TRUE(view->isEditing());
    EXPECT_EQ(view->textBox()->toPlainText(), "# Old notes and more");

    // With no popup left, Escape cancels the editor as before.
    QTest::keyClick(view->textBox(), Qt::Key_Escape);
    EXPECT_FALSE(view->isEditing());
}

// After Format the focus is back in the text, where the editor's keys answer (a click that left it
// on the button made Ctrl+S do nothing).
TEST_F(OutputEditingServiceTest, CtrlSSavesWithTheFocusOnFormat) {
    auto view = makeView();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->beginEditing();
    view->selectEditorType(core::OutputType::json);
    view->textBox()->setPlainText(R"({"b":1,"a":[1,2]})");
    QToolButton* format = nullptr;
    // The button is found by its text, so a changed label makes this test fail at the null check
    // below.
    for (QToolButton* button : view->editorCard()->findChildren<QToolButton*>())
        if (button->text() == "Format")
            format = button;
    ASSERT_NE(format, nullptr);
    // Puts the focus on the button first. Otherwise the check below would also pass if the focus
    // had never left the text.
    format->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(format, Qt::LeftButton);
    ASSERT_FALSE(view->saveError());
    QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(focus, view->textBox()) << "the formatted text keeps the focus";
    ASSERT_NE(focus, nullptr);

    QSignalSpy finished(view.get(), &app::SampleOutputView::saveFinished);
    // Sent to whatever holds the focus, as the keyboard would, so the shortcut is tested from
    // where Format left the user.
    QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(finished.count() > 0 || finished.wait(kWaitMs));
    EXPECT_FALSE(view->saveError()) << view->saveError().value_or("").toStdString();
    EXPECT_EQ(received("PUT", "/api/prompts/" + QByteArray::number(prompt)).size(), 1);
    EXPECT_FALSE(view->isEditing());
}

TEST_F(OutputEditingServiceTest, ChosenAndDroppedSpecialFilesGetTheSameMessage) {
    // A FIFO would block the reader forever and a device never ends; neither is read either way.
    const QString fifo = dir.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.png");
    // The link has an image's name, so only a look at its target can rule it out.
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString nothingDroppable = "Nothing droppable \u2014 drop image files or images.";
    for (const QString& path : {fifo, zero, QStringLiteral("/dev/null")}) {
        // A new editor for each way in, so that a message left by the first cannot pass for the
        // one expected from the second.
        app::ImageListEditor chosen(*session, *loader);
        chosen.addFiles({path});
        EXPECT_EQ(chosen.uploadError(), nothingDroppable) << path.toStdString();
        app::ImageListEditor dropped(*session, *loader);
        QMimeData drop;
        drop.setUrls({QUrl::fromLocalFile(path)});
        dropped.handleDrop(&drop);
        EXPECT_EQ(dropped.uploadError(), nothingDroppable) << path.toStdString();
    }
    EXPECT_TRUE(received("POST", "/api/upload").isEmpty());
}

// "Files…" opens the chooser in the user's Pictures folder, or at home when there is none, never in
// whatever folder the program was started from; Escape closes the chooser alone.
TEST_F(OutputEditingServiceTest, TheFilesChooserStartsInPicturesElseAtHome) {
    // The cases below create and remove this folder, so the location must belong to the test run
    // alone.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    ASSERT_FALSE(pictures.isEmpty());
    struct Case {
        bool picturesExist;
        QString openedIn;
    };
    const QList<Case> cases{{true, QDir(pictures).absolutePath()}, {false, QDir::home().absolutePath()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picturesExist ? "with Pictures" : "without Pictures");
        // Each case sets the folder up for itself, so the cases do not depend on their order.
        if (c.picturesExist)
            ASSERT_TRUE(QDir().mkpath(pictures));
        else
            ASSERT_TRUE(QDir(pictures).removeRecursively());
        app::ImageListEditor editor(*session, *loader);
        editor.show();
        QToolButton* files = nullptr;
        for (QToolButton* button : editor.findChildren<QToolButton*>())
            if (button->text() == QStringLiteral("Files\u2026"))
                files = button;
        ASSERT_TRUE(files);
        QString openedIn;
        bool escapeClosedIt = false;
        // The click below returns only when the modal chooser has closed, so everything to be
        // checked while it is open has to run from a timer inside its event loop.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Early ticks can come before the chooser is shown; they do nothing and the next one
            // looks again.
            if (!chooser || !chooser->isVisible())
                return;
            openedIn = chooser->directory().absolutePath();
            QTest::keyClick(chooser, Qt::Key_Escape);
            escapeClosedIt = !chooser->isVisible();
            // If Escape did not work, the chooser is closed by other means, so that the click
            // returns and the test fails on its expectation instead of hanging.
            if (!escapeClosedIt)
                chooser->reject();
        });
        poll.start(20);
        files->click();
        poll.stop();
        EXPECT_EQ(openedIn, c.openedIn);
        EXPECT_TRUE(escapeClosedIt);
        EXPECT_TRUE(editor.isVisible());
        EXPECT_FALSE(editor.uploadError()) << "a cancelled chooser is not worth a message";
    }
}

TEST_F(OutputEditingServiceTest, ARowOpensOnlyAWebAddressAndShowsItAsText) {
    DesktopOpenerSpy opener;
    app::ImageListEditor editor(*session, *loader);
    // Only the last entry is a web address. The one before it merely has such an address inside
    // markup.
    const QStringList addresses{"javascript:alert(1)",      "smb://host/share", "file:///etc/passwd",
                                "cadrel://reset?token=abc", "ssh://host",       "<b>https://a.test/x.png</b>",
                                "https://a.test/y.png"};
    QList<core::ImageDraft> drafts;
    for (const QString& address : addresses)
        drafts.append(core::ImageDraft{QUuid::createUuid(), address, QString()});
    editor.setImages(drafts);
    QList<QToolButton*> opens;
    for (QToolButton* button : editor.findChildren<QToolButton*>())
        if (button->toolTip() == "Open in browser")
            opens.append(button);
    ASSERT_EQ(opens.size(), addresses.size());
    for (QToolButton* open : opens) {
        EXPECT_EQ(open->isEnabled(), open == opens.last());
        open->setEnabled(true); // even a forced click opens nothing else
        open->click();
    }
    // The buttons were enabled by force and all seven clicked, yet one address was opened: the
    // click itself checks the address and does not rely on the button's state.
    EXPECT_EQ(opener.opened(), QList<QUrl>{QUrl("https://a.test/y.png")});

    const QStringList tips = [&] {
        QStringList all;
        for (QLabel* label : editor.findChildren<QLabel*>())
            all << label->toolTip();
        return all;
    }();
    // Qt shows a tooltip as rich text when it looks like markup, so the expected tooltip is the
    // escaped form, which displays the tags as characters.
    EXPECT_TRUE(tips.contains(Qt::convertFromPlainText("<b>https://a.test/x.png</b>", Qt::WhiteSpaceNoWrap)))
        << "an address that looks like markup shows as the text it is";
}

// A list of 1,000 addresses (37,000 characters) pasted with the zone's button, or into the address
// field and added with Return: every address becomes a row, the last one whole.
TEST_F(OutputEditingServiceTest, APastedListOfAThousandAddressesIsAddedWhole) {
    QStringList addresses;
    for (int i = 1; i <= 1000; ++i)
        addresses << QStringLiteral("https://images.test/picture-%1.png").arg(i, 4, 10, QChar(u'0'));
    const QString list = addresses.join(u'\n');
    // 32,767 is the default maximum length of a QLineEdit. The list has 1,000 addresses of 36
    // characters and 999 line breaks, 36,999 in all, so a field with that limit would cut it.
    ASSERT_GT(list.size(), 32767);
    for (const bool intoTheField : {false, true}) {
        SCOPED_TRACE(intoTheField ? "into the field" : "with the button");
        app::ImageListEditor editor(*session, *loader);
        editor.resize(800, 600);
        editor.show();
        editor.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
        QApplication::clipboard()->setText(list);
        if (intoTheField) {
            editor.bulkField()->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return editor.bulkField()->hasFocus(); }, kWaitMs));
            // The paste only fills the field, and Return then turns its text into rows. The button
            // in the other case adds the rows straight from the clipboard.
            QTest::keyClick(editor.bulkField(), Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(editor.bulkField(), Qt::Key_Return);
        } else {
            QToolButton* paste = nullptr;
            for (QToolButton* button : editor.findChildren<QToolButton*>())
                if (button->text() == "Paste image")
                    paste = button;
            ASSERT_NE(paste, nullptr);
            paste->click();
        }
        QStringList added;
        for (const core::ImageDraft& image : editor.images())
            added << image.url;
        // Comparing the whole list catches a lost address, a changed order and a last address that
        // was cut short.
        EXPECT_EQ(added, addresses);
        EXPECT_TRUE(editor.bulkField()->text().isEmpty());
    }
}

// A list of 1,000 addresses as a CDN gives them (110,000 characters), pasted into the address field
// with Windows and Unix line ends mixed: the field shows it a piece at a time (a plain line field
// lays the whole list out on every key), keys typed at its end and taken back leave it exactly as
// pasted, line ends included, and Return adds exactly the pasted addresses.
TEST_F(OutputEditingServiceTest, TypingInAPastedListOfAThousandAddressesKeepsItAsPasted) {
    QStringList addresses;
    QString list;
    for (int i = 1; i <= 1000; ++i) {
        addresses << QStringLiteral(
                         "https://cdn.images.test/uploads/2026/12/a1b2c3d4-e5f6-7890-abcd-ef012345%1/"
                         "picture.png?w=1600&q=80")
                         .arg(i, 4, 10, QChar(u'0'));
        // A Windows line end follows the odd addresses, a Unix one the even, and none the last.
        // Had the field made the line ends alike, the comparison of its text with the list would
        // fail.
        list += addresses.last() + (i == 1000 ? "" : i % 2 ? "\r\n" : "\n");
    }
    app::ImageListEditor editor(*session, *loader);
    editor.resize(1024, 700);
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    QApplication::clipboard()->setText(list);
    editor.bulkField()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.bulkField()->hasFocus(); }, kWaitMs));
    QTest::keyClick(editor.bulkField(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(editor.bulkField()->text(), list);
    auto* pieces = editor.bulkField()->findChild<theme::LongTextEdit*>();
    ASSERT_NE(pieces, nullptr) << "the pasted list is shown a piece at a time";
    EXPECT_TRUE(pieces->isVisible());

    // The field may have passed its focus on to the inner box by now, so the keys go to the widget
    // that has the focus and not to the field by name.
    QWidget* typing = QApplication::focusWidget();
    QTest::keyClick(typing, Qt::Key_End);
    QTest::keyClicks(typing, "xyz");
    EXPECT_EQ(editor.bulkField()->text(), list + "xyz");
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(typing, Qt::Key_Backspace);
    EXPECT_EQ(editor.bulkField()->text(), list);

    // Return must add the rows and not put a line break into the box, although the text in it has
    // many lines.
    QTest::keyClick(typing, Qt::Key_Return);
    QStringList added;
    for (const core::ImageDraft& image : editor.images())
        added << image.url;
    EXPECT_EQ(added, addresses);
    EXPECT_TRUE(editor.bulkField()->text().isEmpty());
}

// Every caption in an output as sent, in order, wherever it sits (an image list or a mixed block).
QStringList captionsIn(const QJsonValue& value) {
    QStringList captions;
    if (value.isArray()) {
        for (const QJsonValue& each : value.toArray())
            captions += captionsIn(each);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // An empty caption is listed and a missing one is not, so a caption that was dropped from
        // the output changes the length of the result.
        if (object.contains("caption"))
            captions << object.value("caption").toString();
        // Strings, numbers and null match neither branch and add nothing, which ends the
        // recursion.
        for (const QJsonValue& each : object)
            captions += captionsIn(each);
    }
    return captions;
}

// Puts captions through the fixture's round trip in two places: in a row of an image output and in
// an image block of a mixed output.
class OutputCaptionsTest : public OutputEditingServiceTest {
protected:
    // An image output, and a mixed output with a text block before its image block.
    struct Case {
        const char* type;
        QJsonValue stored;
        const char* placeholder; // the caption field's
    };
    // Both cases hold the same single image. In the mixed one its list sits inside a block's
    // content, which is why captionsIn searches recursively.
    static QList<Case> cases(const QString& caption) {
        const QJsonObject image{{"url", "https://a.test/one.png"}, {"caption", caption}};
        return {{"image", QJsonArray{image}, "Caption (optional)"},
                {"mixed",
                 QJsonArray{QJsonObject{{"type", "text"}, {"content", "Intro"}},
                            QJsonObject{{"type", "image"}, {"content", QJsonArray{image}}}},
                 "Caption"}};
    }

    // Stores the case's output at the service, pulls it and opens an editor on it. The requests
    // are cleared after the pull, so that sentOutput counts only the save, and the window must be
    // active for keys that go by focus.
    std::unique_ptr<app::SampleOutputView> editorFor(const Case& c) {
        EXPECT_TRUE(
            fake.updatePrompt(account.userId, prompt, {{"outputType", c.type}, {"output", c.stored}}));
        QCoro::waitFor(sync->pullDeltas());
        fake.clearRequests();
        auto view = makeView();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        view->beginEditing();
        return view;
    }

    // Null when no visible field has this placeholder. The visibility check passes over fields in
    // parts of the view that are not shown.
    static QLineEdit* captionField(QWidget* view, const char* placeholder) {
        for (QLineEdit* field : view->findChildren<QLineEdit*>())
            if (field->placeholderText() == placeholder && field->isVisibleTo(view))
                return field;
        return nullptr;
    }

    // Keys go where the user's keys go: to the widget that has the focus.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focused = QApplication::focusWidget();
        // A failed assertion returns from this helper only. The test goes on with the failure
        // recorded.
        ASSERT_TRUE(focused);
        QTest::keyClick(focused, Qt::Key(key), modifiers);
    }

    // Focus may arrive later than the call that asks for it, and press sends its key to whatever
    // has the focus, so this waits until the field really has it.
    static void focus(QWidget* field) {
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, kWaitMs));
    }

    // Saves and returns the output from the one PUT expected since the requests were last cleared.
    // A test that saves twice must clear them in between. Without a PUT the result is a null
    // value.
    QJsonValue sentOutput(app::SampleOutputView& view) {
        EXPECT_TRUE(save(view));
        EXPECT_FALSE(view.saveError()) << view.saveError().value_or("").toStdString();
        const QList<FakeRequest> puts = received("PUT", "/api/prompts/" + QByteArray::number(prompt));
        EXPECT_EQ(puts.size(), 1);
        return puts.isEmpty() ? QJsonValue() : puts[0].json().toObject().value("output");
    }
};

// Captions stored by another device: one of 40,000 characters is kept by a save that changes only
// the text beside it, and 20,000 characters pasted at the start of one of 30,000 are all saved.
TEST_F(OutputCaptionsTest, StoredLongCaptionsAreKeptAndGrowWhole) {
    // Each text ends in words of its own, so a cut shows wherever it falls. Against QLineEdit's
    // default limit of 32,767, the kept caption is over from the start with 40,010 characters,
    // while the grown one has 30,011 and passes it only with the 20,013 that are pasted, 50,024 in
    // all.
    const QString kept = QString(40000, u'k') + QStringLiteral(" kept end.");
    const QString grown = QString(30000, u'g') + QStringLiteral(" grown end.");
    const QString pasted = QString(20000, u'p') + QStringLiteral(" pasted end. ");
    const QJsonArray images{QJsonObject{{"url", "https://a.test/one.png"}, {"caption", kept}},
                            QJsonObject{{"url", "https://a.test/two.png"}, {"caption", grown}}};
    const Case stored[] = {
        {"image", images, "Caption (optional)"},
        {"mixed",
         QJsonArray{QJsonObject{{"type", "text"}, {"content", "Intro"}},
                    QJsonObject{{"type", "image"}, {"content", images}}},
         "Caption"},
    };
    for (const Case& c : stored) {
        SCOPED_TRACE(c.type);
        auto view = editorFor(c);
        // Only a view with a text block has this box, so the save that leaves the captions
        // untouched is made in the mixed case.
        if (auto* body = view->findChild<theme::LongTextEdit*>("blockText")) {
            focus(body);
            press(Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(body, " more");
            EXPECT_EQ(captionsIn(sentOutput(*view)), (QStringList{kept, grown}));
            // sentOutput expects a single PUT, so the first one is cleared away. A successful save
            // has also closed the editor, which has to be opened again.
            fake.clearRequests();
            view->beginEditing();
        }
        // Both images have a caption field with the same placeholder, so the stored text decides
        // which of them is meant.
        QLineEdit* caption = nullptr;
        for (QLineEdit* field : view->findChildren<QLineEdit*>())
            if (field->placeholderText() == c.placeholder && field->isVisibleTo(view.get()) &&
                field->text() == grown)
                caption = field;
        ASSERT_NE(caption, nullptr);
        QGuiApplication::clipboard()->setText(pasted);
        focus(caption);
        // The cursor goes to the start, so the paste must push the stored text back and not
        // replace it.
        press(Qt::Key_Home);
        press(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(caption->text(), pasted + grown);
        EXPECT_EQ(captionsIn(sentOutput(*view)), (QStringList{kept, pasted + grown}));
        EXPECT_EQ(captionsIn(fake.prompt(account.userId, prompt)->value("output")),
                  (QStringList{kept, pasted + grown}));
    }
}

// A caption of 100,000 characters pasted into an empty caption, a key typed at its end: every
// character is sent, and the store keeps what the service answered.
TEST_F(OutputCaptionsTest, APastedHundredThousandCharacterCaptionIsSentWhole) {
    QString pasted;
    // The loop stops at the first whole phrase that reaches 50,000 characters, and 50,000 letters
    // without a space follow. So the caption has a part with word breaks and a long part with
    // none.
    while (pasted.size() < 50000)
        pasted += QStringLiteral("a harbour at dusk, boats and gulls ");
    pasted += QString(50000, u'g');
    for (const Case& c : cases(QString())) {
        SCOPED_TRACE(c.type);
        auto view = editorFor(c);
        QLineEdit* caption = captionField(view.get(), c.placeholder);
        ASSERT_NE(caption, nullptr);
        QGuiApplication::clipboard()->setText(pasted);
        focus(caption);
        press(Qt::Key_V, Qt::ControlModifier);
        press(Qt::Key_End);
        press(Qt::Key_Exclam, Qt::ShiftModifier);
        EXPECT_EQ(caption->text(), pasted + u'!');
        EXPECT_EQ(captionsIn(sentOutput(*view)), QStringList{pasted + u'!'});
        // The brackets turn the stored JSON into an array, so that it parses as a document
        // whatever kind of value it is; first() takes the value out again.
        EXPECT_EQ(captionsIn(QJsonDocument::fromJson(
                                 "[" + store->prompt(prompt)->outputJSON().value_or(QString()).toUtf8() + "]")
                                 .array()
                                 .first()),
                  QStringList{pasted + u'!'});
    }
}

} // namespace
} // namespace cadrel::test
