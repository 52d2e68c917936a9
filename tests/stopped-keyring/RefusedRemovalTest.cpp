// A keyring that does not remove the signed-out token at the start after a sign-out (locked, its
// unlock cancelled, or refusing) keeps the removal owed, and says so: the token is never used, and
// the start once the keyring lets it be removed is signed out with nothing kept.
#include "core/api/KeychainHelper.h"
#include "core/api/OwedTokenRemoval.h"
#include "core/api/TokenKeeper.h"
#include "tests/stopped-keyring/KeyringApplication.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeService.h"
#include "tests/support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using cadrel::core::TokenStore;
using cadrel::test::Content;
using cadrel::test::FakeService;
using cadrel::test::Started;
using cadrel::test::waitUntil;

namespace {

// A keyring holding one token, shared by the stores of successive starts. While `locked`, a read
// finds nothing (its unlock prompt was cancelled) or is refused, and a removal is refused.
struct LockableKeyring {
    std::optional<QString> token;
    bool locked = false;
    bool readsRefused = false;
    int removalsAsked = 0;
};

class LockableTokenStore : public TokenStore {
public:
    explicit LockableTokenStore(std::shared_ptr<LockableKeyring> keyring) : m_keyring(std::move(keyring)) {}

    std::optional<QString> loadToken() override { return load().token; }
    QCoro::Task<Loaded> loadTokenLater() override { co_return load(); }
    std::optional<SaveFailure> saveToken(const QString& token) override {
        if (m_keyring->locked)
            return refused();
        m_keyring->token = token;
        return std::nullopt;
    }
    void deleteToken() override { (void)remove(); }
    QCoro::Task<std::optional<SaveFailure>> deleteTokenLater() override { co_return remove(); }

private:
    static SaveFailure refused() {
        return {false, QStringLiteral("the keyring refused access (is it locked?)")};
    }
    Loaded load() const {
        if (!m_keyring->locked)
            return {m_keyring->token, std::nullopt};
        if (m_keyring->readsRefused)
            return {std::nullopt, refused()};
        return {};
    }
    std::optional<SaveFailure> remove() {
        ++m_keyring->removalsAsked;
        if (m_keyring->locked)
            return refused();
        m_keyring->token.reset();
        return std::nullopt;
    }

    std::shared_ptr<LockableKeyring> m_keyring;
};

} // namespace

TEST(RefusedRemoval, AStartWhoseKeyringDoesNotRemoveTheTokenKeepsItOwedAndSaysSo) {
    struct Case {
        const char* keyring;
        bool readsRefused;
    };
    for (const Case& c : {Case{"unlock cancelled: the read finds nothing", false},
                          Case{"locked: the read is refused", true}}) {
        SCOPED_TRACE(c.keyring);
        QTemporaryDir place;
        FakeService service;
        const FakeService::Account account = service.addSignedInUser("jora", "jora-password");
        auto keyring = std::make_shared<LockableKeyring>();
        keyring->token = account.token;
        const auto store = [keyring] { return std::make_unique<LockableTokenStore>(keyring); };
        const QString marker =
            cadrel::core::TokenKeeper::owedRemovalMarkerBeside(place.filePath("config/prefs.json"));

        {
            Started signedIn(place.path(), service.baseUrl().toString(), store);
            ASSERT_TRUE(waitUntil([&] { return signedIn.content() == Content::library; }));
            // The sign-out's own removal is refused too: the keyring locked itself meanwhile.
            keyring->locked = true;
            keyring->readsRefused = c.readsRefused;
            signedIn.signOut();
            ASSERT_TRUE(waitUntil([&] { return signedIn.content() == Content::signIn; }));
            ASSERT_TRUE(waitUntil([&] { return !signedIn.api().isKeepingToken(); }));
        }
        ASSERT_TRUE(QFileInfo::exists(marker));
        ASSERT_EQ(keyring->token, account.token);
        service.clearRequests();

        {
            const int removals = keyring->removalsAsked;
            Started locked(place.path(), service.baseUrl().toString(), store);
            ASSERT_TRUE(waitUntil([&] { return locked.content() == Content::signIn; }));
            ASSERT_TRUE(waitUntil([&] { return !locked.api().isKeepingToken(); }));
            EXPECT_TRUE(QFileInfo::exists(marker));
            EXPECT_EQ(keyring->token, account.token);
            EXPECT_EQ(locked.api().currentToken(), std::nullopt);
            if (!c.readsRefused) {
                // Asked to remove it, and refused: said in the words for a removal not done.
                EXPECT_GT(keyring->removalsAsked, removals);
                EXPECT_TRUE(locked.says("your saved sign-in could not be removed from the keyring"))
                    << locked.notice()->text().toStdString();
            } else {
                EXPECT_TRUE(locked.says("Cadrel could not read your saved sign-in"))
                    << locked.notice()->text().toStdString();
            }
        }

        keyring->locked = false;
        {
            Started unlocked(place.path(), service.baseUrl().toString(), store);
            ASSERT_TRUE(waitUntil([&] { return unlocked.content() == Content::signIn; }));
            ASSERT_TRUE(
                waitUntil([&] { return !unlocked.api().isKeepingToken() && !QFileInfo::exists(marker); }));
            EXPECT_EQ(keyring->token, std::nullopt);
            EXPECT_EQ(unlocked.api().currentToken(), std::nullopt);
        }
        for (const cadrel::test::FakeRequest& request : service.requests())
            EXPECT_NE(request.header("Authorization"), "Bearer " + account.token.toUtf8())
                << request.path.constData();
    }
}

// Run by the case below inside a private keyring of its own, which it locks; the unlock prompt
// cannot be shown there, which the keyring takes as the user's cancel. The start finds a sign-out's
// removal owed for the token it holds.
TEST(RefusedRemovalChild, DISABLED_StartsWithTheKeyringLocked) {
    const QString place = qEnvironmentVariable("CADREL_TEST_PLACE");
    if (place.isEmpty())
        GTEST_SKIP();
    const QString token = qEnvironmentVariable("CADREL_TEST_TOKEN");
    ASSERT_FALSE(cadrel::core::KeychainHelper::saveToken(token));
    cadrel::core::OwedTokenRemoval owed;
    owed.signedOut({cadrel::core::OwedTokenRemoval::fingerprint(token)}, false);
    const QString marker = cadrel::core::TokenKeeper::owedRemovalMarkerBeside(place + "/config/prefs.json");
    ASSERT_TRUE(owed.writeTo(marker));
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    QDBusMessage lock = QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                                       "org.freedesktop.Secret.Service", "Lock");
    lock << QVariant::fromValue(
        QList<QDBusObjectPath>{QDBusObjectPath("/org/freedesktop/secrets/collection/login")});
    ASSERT_EQ(QDBusConnection::sessionBus().call(lock).type(), QDBusMessage::ReplyMessage);

    Started started(place, qEnvironmentVariable("CADREL_TEST_SERVICE"));
    ASSERT_TRUE(waitUntil([&] { return started.content() == Content::signIn; }));
    ASSERT_TRUE(waitUntil([&] { return !started.api().isKeepingToken(); }));
    EXPECT_EQ(started.api().currentToken(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(marker));
    EXPECT_TRUE(started.says("your saved sign-in could not be removed from the keyring"))
        << started.notice()->text().toStdString();
    // The keyring still holds it, locked.
    EXPECT_TRUE(cadrel::test::awaitTask(cadrel::core::KeychainHelper::confirmTokenGone()).has_value());
}

TEST(RefusedRemoval, ALockedKeyringWhoseUnlockIsCancelledKeepsTheRemovalOwed) {
    QTemporaryDir place;
    FakeService service;
    const FakeService::Account account = service.addSignedInUser("kell", "kell-password");
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("CADREL_TEST_PLACE", place.path());
    environment.insert("CADREL_TEST_SERVICE", service.baseUrl().toString());
    environment.insert("CADREL_TEST_TOKEN", account.token);
    // No display for the keyring's unlock prompt.
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(CADREL_SOURCE_DIR "/scripts/with-keyring"),
                {QCoreApplication::applicationFilePath(), "--gtest_also_run_disabled_tests",
                 "--gtest_filter=RefusedRemovalChild.DISABLED_StartsWithTheKeyringLocked"});
    ASSERT_TRUE(child.waitForFinished(120'000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    for (const cadrel::test::FakeRequest& request : service.requests())
        EXPECT_NE(request.header("Authorization"), "Bearer " + account.token.toUtf8())
            << request.path.constData();
}
