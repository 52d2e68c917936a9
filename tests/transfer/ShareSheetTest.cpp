// The share-link sheet against the fake service over HTTP: each request body exactly, the faces
// following the cached prompt, the error mapping, and a refresh that keeps a pending local edit.
#include "app/library-tools/ShareSheet.h"
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/api/APIError.h"
#include "core/api/TransportError.h"
#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"
#include "core/store/WriteOp.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SyncCoordinator.h"
#include "core/transfer/PromptSharing.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/BrightestInside.h"
#include "tests/support/DamagedTablePage.h"
#include "tests/support/FakeService.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SignedInClient.h"
#include "tests/support/WaitUntil.h"
#include "tests/theme/Contrast.h"
#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

using core::ShareError;

TEST(ShareErrorTest, MapsEveryFailure) {
    const auto map = [](auto error) { return ShareError::from(std::make_exception_ptr(error)); };
    using K = ShareError::Kind;
    EXPECT_EQ(map(core::APIError::serverError("gone", 401)).kind, K::sessionExpired);
    EXPECT_EQ(map(core::APIError::unauthorized()).kind, K::sessionExpired);
    EXPECT_EQ(map(core::APIError::serverError("gone", 404)).kind, K::notFoundOnServer);
    EXPECT_EQ(map(core::APIError::serverError("Too many (429)", 429)),
              (ShareError{K::other, "Too many (429)", 429}));
    EXPECT_EQ(map(core::APIError::conflict("Changed elsewhere")),
              (ShareError{K::other, "Changed elsewhere", 409}));
    EXPECT_EQ(map(core::APIError::networkError("Offline")), (ShareError{K::other, "Offline", std::nullopt}));
    EXPECT_EQ(map(core::APIError::invalidURL()), (ShareError{K::other, "Invalid request URL", std::nullopt}));
    EXPECT_EQ(map(core::StoreError("disk full")),
              (ShareError{K::other, "The link couldn't be changed: disk full.", std::nullopt}));

    EXPECT_EQ(map(core::APIError::serverError("Too many (429)", 429)).displayMessage(),
              "Too many (429) (429)");
    EXPECT_EQ(map(core::APIError::networkError("Offline")).displayMessage(), "Offline");
    EXPECT_EQ(map(core::APIError::unauthorized()).displayMessage(),
              "Your session expired. Sign in again to share this prompt.");
    EXPECT_EQ(
        map(core::APIError::serverError("x", 404)).displayMessage(),
        QString::fromUtf8("This prompt isn't on the server anymore. It may have been deleted on another "
                          "device \u2014 sync your library to refresh."));
}

TEST(ShareLinkTest, DashboardShareTokenAndOnlyWebAddresses) {
    using core::PromptSharing;
    EXPECT_EQ(PromptSharing::link(QUrl("https://dashboard.cadrel.app"), "abc")->toString(),
              "https://dashboard.cadrel.app/share/abc");
    EXPECT_EQ(PromptSharing::link(QUrl("http://127.0.0.1:8080/"), "a b/c?d")->toString(QUrl::FullyEncoded),
              "http://127.0.0.1:8080/share/a%20b%2Fc%3Fd");
    EXPECT_FALSE(PromptSharing::link(QUrl("javascript:alert(1)"), "abc"));
    EXPECT_FALSE(PromptSharing::link(QUrl("file:///etc/passwd"), "abc"));
    EXPECT_FALSE(PromptSharing::link(QUrl("https://dashboard.cadrel.app"), ""));
}

class ShareSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        account = fake.addSignedInUser();
        id = fake.addPrompt(account.userId, {{"title", "Shared one"}, {"prompt", "Body"}});
        store = std::make_unique<core::LibraryStore>(
            core::LibraryStoreConfig::onDisk(dir.filePath("Cadrel.store")));
        api = signedInClient(fake, account.token);
        sync = std::make_unique<core::SyncCoordinator>(api.get(), store.get());
        ASSERT_TRUE(cadrel::test::awaitTask(sync->prepareForUser(account.userId)));
        QCoro::waitFor(sync->pullDeltas());
        ASSERT_TRUE(store->prompt(id));
        writes = std::make_unique<core::LocalWrites>(*store, *sync);
        sharing = std::make_unique<core::PromptSharing>(*api, *writes);
        fake.clearRequests();
    }
    void TearDown() override {
        // As the application ends: requests still out end first, while what their tasks touch
        // still exists (a save whose answer is on its way reads the sync engine as it resumes).
        if (api)
            api->shutDown();
        sheet.reset();
        sharing.reset();
        writes.reset();
        sync.reset();
        api.reset();
        store.reset();
    }
    // Shares the prompt; the outcome is looked at later.
    QCoro::Task<> shareInto(std::optional<std::optional<core::ShareError>>& outcome) {
        outcome = co_await sharing->share(id, std::nullopt);
    }
    app::ShareSheet& open(bool startPublic = true, bool copyWhenGenerated = false) {
        sheet = std::make_unique<app::ShareSheet>(app::ShareSheet::Services{*sharing, *store,
                                                                            QUrl("https://dashboard.example"),
                                                                            startPublic, copyWhenGenerated},
                                                  id);
        sheet->show();
        return *sheet;
    }
    template <class T> T* child(const char* name) { return sheet->findChild<T*>(name); }
    bool waitIdle() {
        return QTest::qWaitFor([&] { return !sheet->isWorking(); }, 10000);
    }
    QList<QJsonValue> shareBodies() {
        QList<QJsonValue> bodies;
        for (const FakeRequest& r : fake.requests())
            if (r.method == "POST" && r.path == "/api/prompts/" + QByteArray::number(id) + "/share")
                bodies.append(r.body.isEmpty() ? QJsonValue() : r.json());
        return bodies;
    }
    int requests(const QByteArray& method, const QByteArray& path) {
        int n = 0;
        for (const FakeRequest& r : fake.requests())
            n += r.method == method && r.path == path;
        return n;
    }

    FakeService fake;
    FakeService::Account account;
    qint64 id = 0;
    QTemporaryDir dir;
    std::unique_ptr<core::LibraryStore> store;
    std::unique_ptr<core::APIClient> api;
    std::unique_ptr<core::SyncCoordinator> sync;
    std::unique_ptr<core::LocalWrites> writes;
    std::unique_ptr<core::PromptSharing> sharing;
    std::unique_ptr<app::ShareSheet> sheet;
};

// A link longer than its field is shortened in the middle, so the token's end still shows; with
// the focus the field holds the whole link to select from.
TEST_F(ShareSheetTest, ALongLinkIsShortenedInTheMiddle) {
    open();
    sheet->generate();
    ASSERT_TRUE(waitIdle());
    const QString link = sheet->linkText();
    ASSERT_FALSE(link.isEmpty());
    auto* field = child<QLineEdit>("link");
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(link) / 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->text() != link; }, 5000));
    EXPECT_TRUE(field->text().contains(QString::fromUtf8("\u2026")));
    EXPECT_TRUE(field->text().startsWith("https://"));
    EXPECT_EQ(field->text().right(3), link.right(3)) << field->text().toStdString();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->text() == link; }, 5000));
    child<QPushButton>("copy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), link);
}

// The sharing preferences: a sheet for private shares starts with the password box on, and a
// generated link goes to the clipboard with the "Copied" confirmation.
TEST_F(ShareSheetTest, StartsWithTheDefaultChoiceAndCopiesTheNewLinkWhenAsked) {
    QApplication::clipboard()->setText("before");
    open(false, true);
    EXPECT_TRUE(child<QCheckBox>("protect")->isChecked());
    EXPECT_TRUE(child<QLineEdit>("password")->isVisible());
    EXPECT_FALSE(sheet->canGenerate());
    child<QLineEdit>("password")->setText("secret");
    sheet->generate();
    ASSERT_TRUE(waitIdle());
    ASSERT_FALSE(sheet->linkText().isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), sheet->linkText());
    EXPECT_EQ(child<QPushButton>("copy")->text(), QString::fromUtf8("\u2713 Copied"));
    EXPECT_EQ(shareBodies().last().toObject().value("password").toString(), "secret");

    // Without the preference a generated link leaves the clipboard alone.
    sheet->revoke();
    ASSERT_TRUE(waitIdle());
    QApplication::clipboard()->setText("before");
    sheet.reset();
    open(true, false);
    EXPECT_FALSE(child<QCheckBox>("protect")->isChecked());
    sheet->generate();
    ASSERT_TRUE(waitIdle());
    ASSERT_FALSE(sheet->linkText().isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

// Until a password is typed "Generate Link" does nothing, and on a dark sheet it looks so too:
// its text fades with its fill.
TEST_F(ShareSheetTest, InTheDarkGenerateLinkLooksDisabledUntilItCanGenerate) {
    const QPalette before = QApplication::palette();
    QApplication::setPalette(theme::SystemColors::darkPalette());
    open(false);
    auto* generate = child<QPushButton>("generate");
    ASSERT_FALSE(generate->isEnabled());
    EXPECT_LT(brightestInside(generate), 200);
    QTest::keyClicks(child<QLineEdit>("password"), "s");
    ASSERT_TRUE(generate->isEnabled());
    EXPECT_GT(brightestInside(generate), 245);
    sheet.reset();
    QApplication::setPalette(before);
}

// Return in the password field has no action of its own: it neither generates the link nor closes
// the sheet. Elsewhere in the sheet Return still presses "Generate Link".
TEST_F(ShareSheetTest, ReturnInThePasswordFieldGeneratesNothing) {
    open(false);
    auto* password = child<QLineEdit>("password");
    ASSERT_TRUE(password->isVisible());
    QTest::keyClicks(password, "secret");
    QTest::keyClick(password, Qt::Key_Return);
    QTest::keyClick(password, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(sheet->isWorking());
    EXPECT_TRUE(shareBodies().isEmpty());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(password->text(), "secret");

    QTest::keyClick(child<QCheckBox>("protect"), Qt::Key_Return);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(shareBodies(), (QList<QJsonValue>{QJsonObject{{"password", "secret"}}}));
}

TEST_F(ShareSheetTest, GenerateOpenThenProtectedThenRevoke) {
    open();
    EXPECT_FALSE(child<QLabel>("headerSymbol")->pixmap().isNull()); // the header's link symbol
    EXPECT_TRUE(child<QWidget>("generate")->isVisible());
    // Text left in the hidden field is not sent when the box is off.
    child<QCheckBox>("protect")->setChecked(true);
    EXPECT_FALSE(sheet->canGenerate());
    child<QLineEdit>("password")->setText(" ");
    EXPECT_TRUE(sheet->canGenerate()) << "one space is a password";
    child<QCheckBox>("protect")->setChecked(false);
    sheet->generate();
    EXPECT_EQ(child<QPushButton>("generate")->text(), QString::fromUtf8("Generating\u2026"));
    EXPECT_FALSE(child<QPushButton>("generate")->isEnabled());
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(sheet->error());
    ASSERT_EQ(shareBodies(), (QList<QJsonValue>{QJsonObject{{"clearPassword", true}}}));
    const std::optional<QString> token = store->prompt(id)->shareToken();
    ASSERT_TRUE(token);
    EXPECT_EQ(sheet->linkText(), "https://dashboard.example/share/" + *token);
    EXPECT_TRUE(child<QWidget>("revoke")->isVisible());
    EXPECT_FALSE(child<QWidget>("badge")->isVisible());

    child<QPushButton>("copy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), sheet->linkText());
    EXPECT_EQ(child<QPushButton>("copy")->text(), QString::fromUtf8("\u2713 Copied"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return child<QPushButton>("copy")->text() == "Copy"; }, 5000));

    // Revoke, then share again with a password.
    fake.clearRequests();
    sheet->revoke();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(requests("DELETE", "/api/prompts/" + QByteArray::number(id) + "/share"), 1);
    EXPECT_FALSE(store->prompt(id)->shareToken());
    EXPECT_TRUE(child<QWidget>("generate")->isVisible());

    fake.clearRequests();
    child<QCheckBox>("protect")->setChecked(true);
    child<QLineEdit>("password")->setText("s3cret pass");
    sheet->generate();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(shareBodies(), (QList<QJsonValue>{QJsonObject{{"password", "s3cret pass"}}}));
    EXPECT_TRUE(store->prompt(id)->sharePasswordProtected());
    EXPECT_TRUE(child<QWidget>("badge")->isVisible());
    EXPECT_TRUE(child<QLineEdit>("password")->text().isEmpty()) << "the password is not kept";
}

QStringList loggedMessages;

// The share is still out when the user signs out and another account signs in: the prompt read back
// after it is not stored in the next account's library.
TEST_F(ShareSheetTest, AReadBackAfterItsAccountEndedIsNotStored) {
    const FakeService::Account other = fake.addSignedInUser("other");
    fake.holdRequest(1);
    std::optional<std::optional<core::ShareError>> outcome;
    QCoro::Task<> running = shareInto(outcome);
    ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
    ASSERT_TRUE(sync->resetForSignOut());
    ASSERT_TRUE(cadrel::test::awaitTask(sync->prepareForUser(other.userId)));
    fake.releaseHeldRequest(true);
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(store->allPrompts(true).isEmpty());
}

// The link changed, but the prompt read back after it is another prompt's record: the sheet says so
// and nothing is stored, neither over this prompt nor as a row of the other one.
TEST_F(ShareSheetTest, AReadBackOfAnotherPromptIsRefused) {
    const qint64 other = fake.addPrompt(account.userId, {{"title", "Someone else"}, {"prompt", "Other"}});
    open();
    fake.holdRequest(1);
    sheet->generate();
    ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
    // The share goes through; the read-back behind it gets the other record.
    fake.answerNext(1, 200, QJsonDocument(*fake.prompt(account.userId, other)).toJson());
    fake.releaseHeldRequest(true);
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(sheet->error());
    EXPECT_EQ(child<QLabel>("bannerText")->text(),
              "The service sent back another prompt than the one asked for.");
    EXPECT_FALSE(store->prompt(other));
    EXPECT_EQ(store->prompt(id)->title(), "Shared one");
    EXPECT_FALSE(store->prompt(id)->shareToken());
}

TEST_F(ShareSheetTest, ExpiryAndClearPasswordBodies) {
    loggedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { loggedMessages.append(message); });
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    ASSERT_FALSE(awaitTask(sharing->share(id, QStringLiteral("pw-never-logged"), 7)));
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    for (const QString& message : loggedMessages)
        EXPECT_FALSE(message.contains("pw-never-logged")) << message.toStdString();
    ASSERT_FALSE(awaitTask(sharing->share(id, QStringLiteral("pw"), 7)));
    ASSERT_FALSE(awaitTask(sharing->share(id, std::nullopt)));
    const QList<QJsonValue> bodies = shareBodies();
    ASSERT_EQ(bodies.size(), 3);
    EXPECT_EQ(bodies[1], QJsonObject({{"password", "pw"}, {"expiresInDays", 7}}));
    EXPECT_EQ(bodies[2], QJsonObject({{"clearPassword", true}}));
    EXPECT_FALSE(store->prompt(id)->sharePasswordProtected());
    EXPECT_TRUE(store->prompt(id)->shareToken());
}

TEST_F(ShareSheetTest, NotFoundOffersRefreshWhichPullsAndCloses) {
    open();
    fake.failNext(1, 404, R"({"error":"Not found"})");
    sheet->generate();
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(sheet->error());
    EXPECT_EQ(sheet->error()->kind, ShareError::Kind::notFoundOnServer);
    EXPECT_TRUE(child<QWidget>("refreshLibrary")->isVisible());
    EXPECT_EQ(child<QLabel>("bannerText")->textFormat(), Qt::PlainText);

    fake.failNext(1, 500, R"({"error":"Boom"})");
    sheet->generate();
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(sheet->error());
    EXPECT_EQ(sheet->error()->statusCode, 500);
    EXPECT_FALSE(child<QWidget>("refreshLibrary")->isVisible());

    fake.failNext(1, 404, R"({"error":"Not found"})");
    sheet->revoke();
    ASSERT_TRUE(waitIdle());
    fake.clearRequests();
    child<QPushButton>("refreshLibrary")->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return fake.requestCount() > 0; }, 5000))
        << "the pull reached the service";
}

// "Refresh library" reads at 4.5:1 on its tint over the banner, in dark and in light.
TEST_F(ShareSheetTest, RefreshLibraryReadsInDarkAndLight) {
    const QPalette before = QApplication::palette();
    for (const theme::Appearance appearance : {theme::Appearance::dark, theme::Appearance::light}) {
        QApplication::setPalette(theme::SystemColors::palette(appearance));
        open();
        fake.failNext(1, 404, R"({"error":"Not found"})");
        sheet->generate();
        ASSERT_TRUE(waitIdle());
        auto* refresh = child<QPushButton>("refreshLibrary");
        ASSERT_TRUE(refresh->isVisible());
        refresh->ensurePolished();
        const QColor text = refresh->palette().color(QPalette::ButtonText);
        const QColor surface = theme::MacDesignTokens::surface().resolve(appearance);
        QColor banner = theme::MacDesignTokens::pinkTint();
        banner.setAlphaF(banner.alphaF() * 0.6f);
        for (const QColor& ground : {surface, test::over(banner, surface)}) {
            EXPECT_GE(test::contrast(text, test::over(theme::MacDesignTokens::blueTint(), ground)), 4.5)
                << ground.name().toStdString();
        }
    }
    QApplication::setPalette(before);
}

// The "password protected" badge and Revoke, small orange and pink words on their tints, read at
// 4.5:1 as painted, in light and dark.
TEST_F(ShareSheetTest, BadgeAndRevokeReadInLightAndDark) {
    const QPalette before = QApplication::palette();
    for (const theme::Appearance appearance : {theme::Appearance::light, theme::Appearance::dark}) {
        SCOPED_TRACE(appearance == theme::Appearance::dark ? "dark" : "light");
        QApplication::setPalette(theme::SystemColors::palette(appearance));
        open();
        child<QCheckBox>("protect")->setChecked(true);
        child<QLineEdit>("password")->setText("s3cret pass");
        sheet->generate();
        ASSERT_TRUE(waitIdle());
        QApplication::processEvents();
        const QImage image = sheet->grab().toImage();
        for (const char* name : {"badge", "revoke"}) {
            auto* part = child<QWidget>(name);
            ASSERT_TRUE(part->isVisible()) << name;
            EXPECT_GE(test::textContrast(image, QRect(part->mapTo(sheet.get(), QPoint(0, 0)), part->size())),
                      4.5)
                << name;
        }
    }
    QApplication::setPalette(before);
}

// The library's file was damaged under the open sheet: the banner says what failed in the user's
// words, SQLite's and Qt's own words are in its tooltip, and nothing is sent.
TEST_F(ShareSheetTest, ADamagedLibrarySaysSoInWordsAndKeepsTheDetail) {
    // The library opened again, its outbox not read yet when the file is damaged.
    const QString path = dir.filePath("Cadrel.store");
    sharing.reset();
    writes.reset();
    sync.reset();
    store.reset();
    store = std::make_unique<core::LibraryStore>(core::LibraryStoreConfig::onDisk(path));
    ASSERT_TRUE(damageTablePage(path, "WriteOp"));
    sync = std::make_unique<core::SyncCoordinator>(api.get(), store.get());
    writes = std::make_unique<core::LocalWrites>(*store, *sync);
    sharing = std::make_unique<core::PromptSharing>(*api, *writes);
    open();
    sheet->generate();
    ASSERT_TRUE(waitIdle());
    auto* banner = child<QLabel>("bannerText");
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text(), "The link couldn't be changed: the library file is damaged.");
    for (const char* technical : {"malformed", "Unable to", "SQLite", "database"})
        EXPECT_FALSE(banner->text().contains(technical, Qt::CaseInsensitive)) << technical;
    EXPECT_TRUE(banner->toolTip().contains("database disk image is malformed"))
        << banner->toolTip().toStdString();
    EXPECT_TRUE(shareBodies().isEmpty());
}

// The service made the link, but the library's file was damaged before the read-back could be
// stored: the sheet says the change failed, in the user's words, instead of showing the old state
// as done.
TEST_F(ShareSheetTest, AReadBackTheLibraryCannotStoreIsAFailure) {
    open();
    ASSERT_TRUE(damageTablePage(dir.filePath("Cadrel.store"), "CachedPrompt"));
    sheet->generate();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(shareBodies().size(), 1);
    EXPECT_EQ(requests("GET", "/api/prompts/" + QByteArray::number(id)), 1);
    ASSERT_TRUE(sheet->error());
    auto* banner = child<QLabel>("bannerText");
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text(), "The link couldn't be changed: the library file is damaged.");
    EXPECT_TRUE(banner->toolTip().contains("malformed")) << banner->toolTip().toStdString();
    EXPECT_TRUE(child<QWidget>("generate")->isVisible());
}

TEST_F(ShareSheetTest, RefreshKeepsAPendingLocalEdit) {
    core::CachedPromptPtr cached = store->prompt(id);
    core::WriteOpPtr owed;
    store->transaction([&] {
        cached->setTitle("Edited here, not yet sent");
        cached->setSyncStateRaw("pendingUpdate");
        owed = store->enqueue(std::make_shared<core::WriteOp>(
            QUuid::createUuid(), core::WriteOpKind::promptUpdate, id,
            QJsonObject{{"title", "Edited here, not yet sent"}}, std::nullopt));
    });
    ASSERT_FALSE(awaitTask(sharing->share(id, std::nullopt)));
    cached = store->prompt(id);
    EXPECT_EQ(cached->title(), "Edited here, not yet sent");
    EXPECT_EQ(cached->syncStateRaw(), "pendingUpdate");
    EXPECT_TRUE(cached->shareToken());

    // Once nothing is owed, the prompt takes the service's whole record.
    store->transaction([&] {
        store->deleteOp(owed);
        cached->setSyncStateRaw("synced");
    });
    ASSERT_FALSE(awaitTask(sharing->revoke(id)));
    EXPECT_EQ(store->prompt(id)->title(), "Shared one");
    EXPECT_FALSE(store->prompt(id)->shareToken());
}

} // namespace
} // namespace cadrel::test
