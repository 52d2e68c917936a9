// Create with AI offscreen against the fake service: the brief sent, the loose reading of the
// draft, create-then-cache with the id handed back, the failure texts, and drafts that outlive
// their sheet or their receiver.
#include "app/ai/CreateWithAISheet.h"
#include "app/ai/AIRunButton.h"
#include "core/store/SyncState.h"
#include "core/sync/OnlineCreate.h"
#include "tests/ai/AIToolsFixture.h"
#include "tests/support/LongTextProbe.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace cadrel::test {
namespace {

using app::CreateWithAISheet;

QJsonObject object(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

struct CreateWithAISheetTest : AIToolsFixture {
    QObject receiver;
    QList<qint64> created;

    // Owned by the test unless it is closed with deleteOnClose set.
    CreateWithAISheet* openSheet(QObject* to = nullptr) {
        auto* sheet =
            new CreateWithAISheet(services(), to ? to : &receiver, [this](qint64 id) { created.append(id); });
        sheet->show();
        return sheet;
    }
    // Generates and waits for the sheet to close (done) or to show its failure.
    void generate(CreateWithAISheet* sheet) {
        QSignalSpy failed(sheet, &CreateWithAISheet::generationFailed);
        QSignalSpy finished(sheet, &QDialog::finished);
        sheet->generateButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !failed.isEmpty() || !finished.isEmpty(); }, kAIWaitMs));
    }
};

TEST_F(CreateWithAISheetTest, DraftsCreatesCachesAndHandsBackTheId) {
    std::unique_ptr<CreateWithAISheet> sheet(openSheet());
    EXPECT_EQ(sheet->outputTypePicker()->currentText(), "MD Markdown");
    sheet->goalField()->setPlainText("Review a pull request ");
    sheet->audienceField()->setText("engineers");
    sheet->toneField()->setText("");
    sheet->outputTypePicker()->setCurrentIndex(3);
    sheet->contextField()->setPlainText("C++ code");
    sheet->constraintsField()->setPlainText("");
    generate(sheet.get());

    EXPECT_EQ(lastRequestTo("/api/ai/draft-prompt").json().toObject(),
              object(R"({"goal":"Review a pull request ","audience":"engineers","context":"C++ code",)"
                     R"("outputType":"code","tone":"","constraints":""})"));
    EXPECT_EQ(lastRequestTo("/api/ai/draft-prompt").header("Content-Type"), "application/json");
    EXPECT_EQ(
        lastRequestTo("/api/prompts").json().toObject(),
        object(R"({"title":"Review a pull request","description":"Drafted for engineers.",)"
               R"("prompt":"You are a careful assistant. Review a pull request\n\nAsk one question first )"
               R"(if anything is unclear.","outputType":"code","tags":["drafted"],"isDraft":false})"));
    ASSERT_EQ(created.size(), 1);
    const core::CachedPromptPtr cached = store->prompt(created.first());
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->outputTypeRaw(), "code");
    EXPECT_EQ(cached->syncState(), core::SyncState::synced);
    EXPECT_TRUE(store->pendingWriteOps().isEmpty());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(sheet->isGenerating());
}

// A goal pasted with Windows line ends is sent with one line break per CR LF.
TEST_F(CreateWithAISheetTest, APastedGoalIsSentWithOneBreakPerLineEnd) {
    std::unique_ptr<CreateWithAISheet> sheet(openSheet());
    QGuiApplication::clipboard()->setText("Review a pull request\r\n\r\nfor style\r\n");
    sheet->goalField()->setFocus();
    QTest::keyClick(sheet->goalField(), Qt::Key_V, Qt::ControlModifier);
    generate(sheet.get());
    EXPECT_EQ(lastRequestTo("/api/ai/draft-prompt").json().toObject().value("goal").toString(),
              "Review a pull request\n\nfor style\n");
}

TEST_F(CreateWithAISheetTest, GenerateNeedsAGoalBeyondSpacesAndTabs) {
    std::unique_ptr<CreateWithAISheet> sheet(openSheet());
    EXPECT_EQ(sheet->generateButton()->label(), "Generate Draft");
    EXPECT_EQ(sheet->focusWidget(), sheet->goalField());
    for (const char* goal : {"", " \t "}) {
        sheet->goalField()->setPlainText(goal);
        EXPECT_FALSE(sheet->generateButton()->isEnabled()) << goal;
        EXPECT_DOUBLE_EQ(sheet->generateOpacity(), 0.4);
        QTest::keyClick(sheet.get(), Qt::Key_Return, Qt::ControlModifier);
    }
    EXPECT_EQ(fake.requestCount(), 0);
    sheet->goalField()->setPlainText("\n");
    EXPECT_TRUE(sheet->generateButton()->isEnabled());
    EXPECT_DOUBLE_EQ(sheet->generateOpacity(), 1.0);
}

TEST_F(CreateWithAISheetTest, FailuresShowTheirTextAndKeepTheForm) {
    const struct {
        int status;
        QByteArray body;
        const char* shown; // null: the parser's own description
    } cases[] = {
        {422, R"({"error":"Describe the goal in a few more words"})",
         "Describe the goal in a few more words"},
        {500, "<html>Internal error</html>", "Failed to generate draft"},
        {413, "", "Failed to generate draft"},
        {413, R"({"error":"The brief is too long"})", "The brief is too long"},
        {429, R"({"error":"Too many drafts. Try again later."})", "Too many drafts. Try again later."},
        {500, R"({"error":5})", "Failed to generate draft"},
        {200, "not json", nullptr},
        // The draft has neither title nor text, which the service will not create.
        {200, R"({"title":"","promptText":""})", "A prompt needs a title or text"},
    };
    std::unique_ptr<CreateWithAISheet> sheet(openSheet());
    sheet->goalField()->setPlainText("Goal");
    sheet->audienceField()->setText("PMs");
    for (const auto& c : cases) {
        fake.answerNext(1, c.status, c.body);
        generate(sheet.get());
        ASSERT_TRUE(sheet->error()) << c.status;
        if (c.shown) {
            EXPECT_EQ(*sheet->error(), c.shown) << c.status << c.body.constData();
        } else {
            EXPECT_FALSE(sheet->error()->isEmpty());
        }
        EXPECT_EQ(sheet->errorLabel()->text(), *sheet->error());
        EXPECT_EQ(sheet->errorLabel()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_FALSE(sheet->isGenerating());
        EXPECT_TRUE(sheet->generateButton()->isEnabled());
    }
    EXPECT_EQ(sheet->goalField()->toPlainText(), "Goal");
    EXPECT_EQ(sheet->audienceField()->text(), "PMs");
    EXPECT_TRUE(created.isEmpty());
    EXPECT_TRUE(store->allPrompts().isEmpty());

    client.client->setToken(std::nullopt);
    const int sent = fake.requestCount();
    generate(sheet.get());
    EXPECT_EQ(sheet->error(), "Session expired");
    EXPECT_EQ(fake.requestCount(), sent);
}

TEST_F(CreateWithAISheetTest, ReadsAnyDraftLooselyAndKeepsThePickedOutputType) {
    std::unique_ptr<CreateWithAISheet> sheet(openSheet());
    sheet->goalField()->setPlainText("Goal");
    fake.answerNext(1, 200, R"([{"title":"ignored"}])");
    fake.delayNext(1, std::chrono::milliseconds(300));
    QSignalSpy finished(sheet.get(), &QDialog::finished);
    sheet->generateButton()->click();
    EXPECT_EQ(sheet->generateButton()->label(), "Generating\u2026");
    EXPECT_FALSE(sheet->generateButton()->isEnabled());
    // Picked while the draft is in flight: the created prompt takes it.
    sheet->outputTypePicker()->setCurrentIndex(2);
    ASSERT_TRUE(finished.wait(kAIWaitMs));
    EXPECT_EQ(lastRequestTo("/api/ai/draft-prompt").json().toObject().value("outputType"), "markdown");
    EXPECT_EQ(
        lastRequestTo("/api/prompts").json().toObject(),
        object(R"({"title":"Drafted prompt","description":"","prompt":"","outputType":"json","tags":[],)"
               R"("isDraft":false})"));
}

// The service made the drafted prompt but the library could not take it: the sheet says it is being
// confirmed (the outbox adopts the service's copy), not a failure inviting a second draft.
TEST_F(CreateWithAISheetTest, ACachingFailureKeepsTheSheetOpenWithoutCallingBack) {
    ASSERT_TRUE(storeDir.execSql("CREATE TRIGGER fail_insert BEFORE INSERT ON \"CachedPrompt\" BEGIN SELECT "
                                 "RAISE(ABORT, 'planted'); END"));
    std::unique_ptr<CreateWithAISheet> sheet(openSheet());
    sheet->goalField()->setPlainText("Goal");
    generate(sheet.get());
    ASSERT_TRUE(sheet->error());
    EXPECT_EQ(*sheet->error(), core::OnlineCreate::confirmingText());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(created.isEmpty());
    EXPECT_EQ(fake.prompts(account.userId).size(), 1);
}

TEST_F(CreateWithAISheetTest, ADraftOutlivesItsSheetButOnlyReachesALiveReceiver) {
    CreateWithAISheet* sheet = openSheet();
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CreateWithAISheet> alive(sheet);
    sheet->goalField()->setPlainText("First");
    fake.delayNext(1, std::chrono::milliseconds(300));
    sheet->generateButton()->click();
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }, kAIWaitMs));
    ASSERT_TRUE(waitUntil([&] { return created.size() == 1; }, kAIWaitMs));
    EXPECT_TRUE(store->prompt(created.first()));

    auto* gone = new QObject;
    sheet = openSheet(gone);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->goalField()->setPlainText("Second");
    fake.delayNext(1, std::chrono::milliseconds(300));
    sheet->generateButton()->click();
    sheet->cancelButton()->click();
    delete gone;
    ASSERT_TRUE(waitUntil([&] { return store->allPrompts().size() == 2; }, kAIWaitMs));
    EXPECT_EQ(created.size(), 1);
}

TEST_F(CreateWithAISheetTest, TextAreasGrowFromTheirHeightUpToTenLines) {
    std::unique_ptr<CreateWithAISheet> sheet(openSheet());
    QPlainTextEdit* goal = sheet->goalField();
    const int empty = goal->height();
    EXPECT_GE(empty, 84);
    const auto lines = [](int count) { return QStringList(count, QStringLiteral("line")).join(u'\n'); };
    goal->setPlainText(lines(8));
    const int eight = goal->height();
    EXPECT_GT(eight, empty);
    // A text that fits shows from its first line, even with the cursor on the last one.
    goal->moveCursor(QTextCursor::End);
    goal->ensureCursorVisible();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(goal->verticalScrollBar()->value(), 0);
    goal->setPlainText(lines(10));
    const int ten = goal->height();
    EXPECT_GT(ten, eight);
    goal->setPlainText(lines(30));
    EXPECT_EQ(goal->height(), ten);
}

// A goal pasted as one unbroken megabyte (a token, base64) shows and scrolls at once, and what is
// sent is what was pasted, no character added where the field cuts it for display.
TEST_F(CreateWithAISheetTest, AnUnbrokenGoalIsShownAtOnceAndSentAsPasted) {
    std::unique_ptr<CreateWithAISheet> sheet(openSheet());
    const QString goal = test::unbrokenText(1024 * 1024);
    QApplication::clipboard()->setText(goal);
    app::AITextArea* field = sheet->goalField();
    field->setFocus();
    test::PaintProbe* probe = test::PaintProbe::of(field);
    ASSERT_TRUE(probe->settles([&] { QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier); }, 30000,
                               [&] { return sheet->generateButton()->isEnabled(); }));
    ASSERT_TRUE(probe->settles([&] { QTest::keyClick(field, Qt::Key_Home, Qt::ControlModifier); }, 30000));
    EXPECT_EQ(field->text(), goal);
    generate(sheet.get());
    EXPECT_EQ(lastRequestTo("/api/ai/draft-prompt").json().toObject()["goal"].toString(), goal);
}

// A service's error message that is one unbroken megabyte shows its start, wrapped, rather than
// the whole megabyte laid out on the window's thread (seconds for a run with no break).
TEST_F(CreateWithAISheetTest, AnUnbrokenErrorMessageShowsItsStartWithinTheSheet) {
    const QString message = test::unbrokenText(1024 * 1024);
    std::unique_ptr<CreateWithAISheet> sheet(openSheet());
    sheet->goalField()->setPlainText("Goal");
    fake.answerNext(1, 422, QJsonDocument(QJsonObject{{"error", message}}).toJson());
    generate(sheet.get());
    EXPECT_EQ(sheet->error(), message);
    sheet->grab();
    EXPECT_TRUE(sheet->errorLabel()->isVisible());
    EXPECT_LT(sheet->errorLabel()->text().size(), 4096);
    EXPECT_TRUE(message.startsWith(QString(sheet->errorLabel()->text()).remove(QChar(0x200B)).chopped(1)));
    EXPECT_LT(sheet->minimumSizeHint().width(), 1000);
}

TEST_F(CreateWithAISheetTest, CloseButtonAndEscapeDismiss) {
    std::unique_ptr<CreateWithAISheet> sheet(openSheet());
    sheet->closeButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    sheet->show();
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(fake.requestCount(), 0);
}

// With the service down the failure is said in words a user understands, and where the user is
// looking: the form scrolls to it even when the sheet is short.
TEST_F(CreateWithAISheetTest, AnUnreachableServiceIsSaidInViewOfTheButton) {
    std::unique_ptr<CreateWithAISheet> sheet(openSheet());
    auto* scroll = sheet->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    scroll->setMinimumHeight(160);
    sheet->setMinimumHeight(0);
    sheet->resize(sheet->width(), 300);
    sheet->goalField()->setPlainText("Review a pull request");
    fake.stop();
    generate(sheet.get());

    EXPECT_EQ(sheet->error(), "Can't reach the Cadrel service. Check your connection and try again.");
    ASSERT_TRUE(scroll->verticalScrollBar()->maximum() > 0) << "the form must scroll for this test";
    EXPECT_TRUE(waitUntil([&] {
        const QRect label(sheet->errorLabel()->mapTo(scroll->viewport(), QPoint(0, 0)),
                          sheet->errorLabel()->size());
        return scroll->viewport()->rect().contains(label);
    }));
}

} // namespace
} // namespace cadrel::test
