/*
 * Saves, replaces and deletes the token and the OpenRouter key through KeychainHelper and checks
 * what the keyring then holds. A table of function pointers runs the same steps over both secrets,
 * and readItem goes round the helper to see under which service and account an item lies. The
 * tests share one keyring, so each deletes what it saved: a leftover would break the first load,
 * which expects none.
 */
#include "core/api/KeychainHelper.h"

#include <QEventLoop>
#include <QStringList>
#include <qt6keychain/keychain.h>

#include <gtest/gtest.h>

using namespace cadrel::core;

namespace {

// Reads an item straight from the Secret Service, as another program of the user would.
std::optional<QString> readItem(const QString& service, const QString& account) {
    QKeychain::ReadPasswordJob job(service);
    // The job lives on the stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    job.setKey(account);
    QEventLoop loop;
    // The read is asynchronous: the local loop blocks until the job has finished, and connecting
    // before the start means the signal cannot be missed.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    // A missing item and a failed read both come back as nullopt.
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

struct Secret {
    const char* name;
    std::optional<KeychainHelper::Failure> (*save)(const QString&);
    std::optional<QString> (*load)();
    void (*remove)();
};

const Secret secrets[] = {
    {"token", &KeychainHelper::saveToken, &KeychainHelper::loadToken, &KeychainHelper::deleteToken},
    {"OpenRouter key", &KeychainHelper::saveOpenRouterKey, &KeychainHelper::loadOpenRouterKey,
     &KeychainHelper::deleteOpenRouterKey},
};

} // namespace

TEST(KeychainHelper, SaveLoadReplaceDeleteForBothSecrets) {
    for (const Secret& secret : secrets) {
        SCOPED_TRACE(secret.name);
        EXPECT_EQ(secret.load(), std::nullopt);
        // The accented letter shows that text outside ASCII survives the round trip.
        secret.save(QStringLiteral("first-\u00e9-value"));
        EXPECT_EQ(secret.load(), QStringLiteral("first-\u00e9-value"));
        // Saved over the first value with no delete between, so a save has to replace an existing
        // item.
        secret.save(QStringLiteral("second"));
        EXPECT_EQ(secret.load(), QStringLiteral("second"));
        secret.remove();
        EXPECT_EQ(secret.load(), std::nullopt);
        secret.remove(); // deleting what is not there is quiet
        EXPECT_EQ(secret.load(), std::nullopt);
    }
}

namespace {
// Kept outside the test because a message handler is a plain function pointer, so its lambda can
// capture nothing.
QStringList warningsLogged;
} // namespace

// Before anything is kept (a first start, or after sign-out) the keyring holds neither secret: the
// start's reads find none, which is an answer and no failure: nothing is logged as one.
TEST(KeychainHelper, ASecretNotKeptYetIsReadAsNoneWithoutAFailure) {
    warningsLogged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                warningsLogged.append(message);
        });
    for (const Secret& secret : secrets) {
        SCOPED_TRACE(secret.name);
        // Removing first makes the secret absent whatever ran before, and puts the removal itself
        // under the no-warning check.
        secret.remove();
        EXPECT_EQ(secret.load(), std::nullopt);
    }
    // Put back before the check, so that later tests log through the usual handler again.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warningsLogged.isEmpty()) << warningsLogged.join("\n").toStdString();
}

TEST(KeychainHelper, TheTwoSecretsAreSeparateItems) {
    KeychainHelper::saveToken("token-1");
    KeychainHelper::saveOpenRouterKey("sk-or-1");
    KeychainHelper::deleteOpenRouterKey();
    EXPECT_EQ(KeychainHelper::loadToken(), "token-1");
    EXPECT_EQ(KeychainHelper::loadOpenRouterKey(), std::nullopt);
    KeychainHelper::saveOpenRouterKey("sk-or-2");
    KeychainHelper::deleteToken();
    EXPECT_EQ(KeychainHelper::loadOpenRouterKey(), "sk-or-2");
    KeychainHelper::deleteOpenRouterKey();
}

TEST(KeychainHelper, TokenLivesUnderTheSharedGroupsServiceAndTheKeyWithoutIt) {
    // The group is dereferenced below, so the test stops here when there is none.
    ASSERT_TRUE(KeychainHelper::hasSharedAccessGroup());
    const QString tokenService = KeychainHelper::serviceName(KeychainHelper::sharedAccessGroup());
    EXPECT_EQ(tokenService, "com.cadrel/" + *KeychainHelper::sharedAccessGroup());

    KeychainHelper::saveToken("shared-token");
    KeychainHelper::saveOpenRouterKey("own-key");
    EXPECT_EQ(readItem(tokenService, "jwt_token"), "shared-token");
    EXPECT_EQ(readItem("com.cadrel", "openrouter_api_key"), "own-key");
    // The token must lie under the group's service only, with no second copy under the plain one.
    EXPECT_EQ(readItem("com.cadrel", "jwt_token"), std::nullopt);
    KeychainHelper::deleteToken();
    KeychainHelper::deleteOpenRouterKey();
    EXPECT_EQ(readItem(tokenService, "jwt_token"), std::nullopt);
}
