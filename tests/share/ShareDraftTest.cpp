/*
 * Checks how the share program turns a title and a text into one draft request, and when its
 * sheet's model refuses to send it. The first tests look at the request body and the client
 * configuration alone; the others drive a ShareSheetModel against a fake HTTP service. Each of
 * those sets the text, runs save() and reads the outcome from error(), canSave(), the saved signal
 * and the requests the service received. Sign-out records are put on disk before the model is
 * built. The service address travels in an environment variable shared by the whole process, so
 * whoever sets it also clears it.
 */
#include "core/api/BundleInfo.h"
#include "core/api/OwedTokenRemoval.h"
#include "core/api/ServiceEndpoints.h"
#include "core/api/TokenKeeper.h"
#include "core/store/OwedWipe.h"
#include "share-extension/ShareDraftRequest.h"
#include "share-extension/ShareSheetModel.h"
#include "tests/share/ShareServiceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeService.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/WaitUntil.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace cadrel;
using namespace cadrel::app;
using cadrel::test::awaitTask;
using cadrel::test::FakeService;
using namespace std::chrono_literals;

namespace {

// The sheet's model against the fake service.
struct SaveFixture : test::ShareServiceFixture {
    // The base fixture is complete before this member is built, so the service is running and its
    // address is in the environment by the time the model gets its services. Those services hold a
    // pointer to the fixture, which must therefore stay where it was made.
    ShareSheetModel model{services()};
    // Declared after the model because it connects to it on construction; the other order would
    // watch an object that does not exist yet.
    QSignalSpy saved{&model, &ShareSheetModel::saved};

    // Picks out the requests that create a prompt, in the order the service lists them.
    // requestCount() counts the others too, so a test can compare the two to show that nothing
    // else was sent.
    QList<test::FakeRequest> promptPosts() const {
        QList<test::FakeRequest> posts;
        for (const test::FakeRequest& request : service.requests())
            if (request.method == "POST" && request.path == "/api/prompts")
                posts.append(request);
        return posts;
    }
};

} // namespace

TEST(ShareDraftRequest, BodyHasExactlyTheFourMembers) {
    // The comparison is byte for byte: compact JSON with its members in alphabetical order, the
    // spaces around the title kept and the line end written as an escape.
    EXPECT_EQ(ShareDraftRequest::body(QStringLiteral("  My title "), QStringLiteral("line\n")),
              R"({"isDraft":true,"outputType":"text","prompt":"line\n","title":"  My title "})");
    // Whatever the text holds, the service reads back exactly the text.
    const QList<QString> texts{
        QStringLiteral("\"quoted\" back\\slash /"),
        QString::fromUtf16(u"\u0000\u0001\b\f\n\r\t\u001f\u007f"),
        QString::fromUtf16(u"caf\u00e9 \u20ac \U0001F600 \u2028 \uFEFF"),
    };
    // The prompt is the title with a T in front, so the two values always differ and a body that
    // swapped them would fail. Reading goes through the JSON parser, which leaves the choice of
    // escapes to the writer.
    for (const QString& text : texts) {
        const QJsonObject read =
            QJsonDocument::fromJson(ShareDraftRequest::body(text, QStringLiteral("T") + text)).object();
        EXPECT_EQ(read.value("title").toString(), text);
        EXPECT_EQ(read.value("prompt").toString(), QStringLiteral("T") + text);
    }
}

TEST(ShareDraftRequest, ClientIntroducesItselfAsTheShareProgram) {
    const core::APIClientConfig config =
        ShareDraftRequest::clientConfig(QUrl("http://127.0.0.1:9"), QStringLiteral("2.4"));
    EXPECT_EQ(config.baseURL, QUrl("http://127.0.0.1:9"));
    EXPECT_EQ(config.clientPlatform, "macos");
    EXPECT_EQ(config.userAgent, "CadrelMacShareExtension/2.4");
    EXPECT_EQ(config.appVersion, "2.4");

    // Without a version the two headers differ: the user agent falls back to 0, which keeps its
    // name/number form, while the app version says unknown.
    const core::APIClientConfig unversioned = ShareDraftRequest::clientConfig(QUrl("http://x"), std::nullopt);
    EXPECT_EQ(unversioned.userAgent, "CadrelMacShareExtension/0");
    EXPECT_EQ(unversioned.appVersion, "unknown");
}

// The share program talks to the service the application is configured for, not a fixed one.
TEST(ShareDraftRequest, ServiceAddressIsTheApplicationsSetting) {
    // The override is looked up on each call: the two checks after this line see the local
    // address, and the ones after qunsetenv see the built-in endpoint. Leaving the variable set
    // would redirect later tests in the same process.
    qputenv(core::BundleInfo::apiBaseURLKey, "http://127.0.0.1:8787");
    EXPECT_EQ(ShareDraftRequest::clientConfig().baseURL, QUrl("http://127.0.0.1:8787"));
    EXPECT_EQ(ShareDraftRequest::clientConfig().baseURL, core::resolveAPIBaseURL());
    qunsetenv(core::BundleInfo::apiBaseURLKey);
    EXPECT_EQ(ShareDraftRequest::clientConfig().baseURL, QUrl(core::builtInAPIEndpoint));
    EXPECT_EQ(ShareDraftRequest::clientConfig().userAgent,
              "CadrelMacShareExtension/" + *core::BundleInfo::value(core::BundleInfo::shortVersionKey));
}

TEST(ShareSheetModel, StartsWithTheDefaultTitleAndSavesOnlyWithText) {
    SaveFixture f;
    EXPECT_EQ(f.model.title(), "Saved from share");
    EXPECT_FALSE(f.model.canSave());
    // Title and text are told apart here. An empty title with no text sends nothing, and once the
    // text arrives Save becomes possible although the title is still empty.
    f.model.setTitle(QString());
    awaitTask(f.model.save());
    EXPECT_EQ(f.service.requestCount(), 0);
    f.model.setInitialText(QStringLiteral("text"));
    EXPECT_TRUE(f.model.canSave());
}

TEST(ShareSheetModel, SaveSendsTheDraftWithTheProgramsHeaders) {
    SaveFixture f;
    f.model.setInitialText(QStringLiteral("hello\n"));
    awaitTask(f.model.save());

    ASSERT_EQ(f.saved.size(), 1);
    EXPECT_FALSE(f.model.isSaving());
    EXPECT_EQ(f.model.error(), std::nullopt);
    // One POST and one request in all: the save makes no preliminary call, such as a check of the
    // session, before it sends the draft.
    const QList<test::FakeRequest> posts = f.promptPosts();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(f.service.requestCount(), 1);
    const test::FakeRequest& post = posts.first();
    // Compared as a parsed object, so the order of members does not matter here, but an extra or
    // missing member still fails.
    EXPECT_EQ(post.json().toObject(), (QJsonObject{{"title", "Saved from share"},
                                                   {"prompt", "hello\n"},
                                                   {"outputType", "text"},
                                                   {"isDraft", true}}));
    EXPECT_EQ(post.header("Authorization"), "Bearer " + f.account.token.toUtf8());
    EXPECT_EQ(post.header("X-App-Platform"), "macos");
    const QByteArray version = core::BundleInfo::value(core::BundleInfo::shortVersionKey)->toUtf8();
    EXPECT_EQ(post.header("User-Agent"), "CadrelMacShareExtension/" + version);
    EXPECT_EQ(post.header("X-App-Version"), version);
    EXPECT_TRUE(post.header("Content-Type").startsWith("application/json"));

    // Reads the service's own list for this user, which shows that the token in the request led to
    // the right account and that the draft was really kept.
    const QJsonArray stored = f.service.prompts(f.account.userId);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0)["title"], "Saved from share");
    EXPECT_EQ(stored.at(0)["prompt"], "hello\n");
    EXPECT_TRUE(stored.at(0)["isDraft"].toBool());
}

TEST(ShareSheetModel, AnEditedOrEmptiedTitleIsSentAsTyped) {
    // Spaces are not trimmed, and an emptied title goes out as an empty string. Neither the
    // default title nor a body without the member would pass the comparison.
    for (const QString& title : {QStringLiteral("  spaced  "), QString()}) {
        SaveFixture f;
        f.model.setInitialText(QStringLiteral("body"));
        f.model.setTitle(title);
        awaitTask(f.model.save());
        ASSERT_EQ(f.promptPosts().size(), 1);
        EXPECT_EQ(f.promptPosts().first().json()["title"], title);
    }
}

// Without a stored session nothing leaves the machine: the token store is asked, not the service.
TEST(ShareSheetModel, WithoutATokenItShowsSessionExpiredAndSendsNothing) {
    SaveFixture f;
    // The factory in services() reads the fixture's token whenever it is called, not when
    // services() ran, so clearing it here reaches a store the model makes later.
    f.token.reset();
    f.model.setInitialText(QStringLiteral("hello"));
    awaitTask(f.model.save());
    EXPECT_EQ(f.model.error(), "Session expired");
    EXPECT_EQ(f.saved.size(), 0);
    EXPECT_FALSE(f.model.isSaving());
    // The refusal is not final: text and title are still there, so the user can sign in with the
    // application and press Save again.
    EXPECT_TRUE(f.model.canSave());
    EXPECT_EQ(f.service.requestCount(), 0);
}

// A sign-out the keyring has not carried out yet: the token it still holds is the signed-out
// user's, and the sheet says no one is signed in as it does without a token.
TEST(ShareSheetModel, WhileASignOutIsOwedTheKeptTokenIsNotSent) {
    test::ShareServiceFixture f;
    QTemporaryDir preferences;
    ASSERT_TRUE(preferences.isValid());
    // The model takes its services when it is built, so the marker path is filled in first. That
    // is why this test uses the plain fixture and makes its own model.
    ShareExtensionServices services = f.services();
    services.owedSignOutMarker =
        core::TokenKeeper::owedRemovalMarkerBeside(preferences.filePath(QStringLiteral("settings.json")));
    // Opening for writing creates an empty file. Its presence alone has to count as an owed
    // sign-out, even though it names no token; the fixture's token is still in the store.
    QFile marker(services.owedSignOutMarker);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    ShareSheetModel model(services);
    QSignalSpy saved(&model, &ShareSheetModel::saved);

    model.setInitialText(QStringLiteral("hello"));
    awaitTask(model.save());
    EXPECT_EQ(model.error(), "Session expired");
    EXPECT_EQ(saved.size(), 0);
    EXPECT_TRUE(model.canSave());
    EXPECT_EQ(f.service.requestCount(), 0);
}

// The application stopped inside a sign-out, after it recorded the library's wipe as a sign-out's
// and before it recorded the token's removal, or with the emptying done and nowhere to record the
// removal: the kept token is the signed-out user's and is not sent, unless the record names it as
// a sign-in since. Another account's sign-in leaves a wipe owed that is no sign-out: that share
// goes out.
TEST(ShareSheetModel, AfterASignOutCutShortTheKeptTokenIsNotSent) {
    // Who signed in after the wipe was recorded: no one, the user whose token the store still
    // holds, or a user with a different token. Only the second makes the kept token usable again
    // after a sign-out.
    enum class SignedInSince { nobody, withTheKeptToken, withAnother };
    struct Case {
        const char* name;
        core::OwedWipe::For reason;
        bool emptied;
        SignedInSince signedIn;
        bool sent;
    };
    for (const Case& c :
         {Case{"sign-out", core::OwedWipe::For::signOut, false, SignedInSince::nobody, false},
          Case{"sign-out emptied", core::OwedWipe::For::signOut, true, SignedInSince::nobody, false},
          Case{"sign-out, then the kept token's sign-in", core::OwedWipe::For::signOut, false,
               SignedInSince::withTheKeptToken, true},
          Case{"sign-out emptied, then the kept token's sign-in", core::OwedWipe::For::signOut, true,
               SignedInSince::withTheKeptToken, true},
          Case{"sign-out emptied, then another token's sign-in", core::OwedWipe::For::signOut, true,
               SignedInSince::withAnother, false},
          Case{"another account's sign-in", core::OwedWipe::For::emptying, false, SignedInSince::nobody,
               true}}) {
        SCOPED_TRACE(c.name);
        test::ShareServiceFixture f;
        QTemporaryDir library;
        ASSERT_TRUE(library.isValid());
        const QString file = library.filePath(QStringLiteral("Cadrel.store"));
        // The steps follow the application's order: the wipe is recorded with its reason, the
        // emptying may finish, and only then may a sign-in be noted.
        ASSERT_TRUE(core::OwedWipe::record(file, c.reason));
        // As the emptying's commit ends its record.
        if (c.emptied)
            core::OwedWipe::settle(file);
        // The record holds a fingerprint of the token, not the token. With withAnother it is the
        // fingerprint of "newer", which does not match the token in the store, so the share is
        // refused although someone did sign in.
        if (c.signedIn != SignedInSince::nobody) {
            const QString token =
                c.signedIn == SignedInSince::withTheKeptToken ? *f.token : QStringLiteral("newer");
            core::OwedWipe::signInFollows(file,
                                          QString::fromLatin1(core::OwedTokenRemoval::fingerprint(token)));
        }
        ShareExtensionServices services = f.services();
        // The record belongs to the second file while the first has none, so a check that stopped
        // at the first library would send the token and fail the refused cases.
        services.libraryFiles = {library.filePath(QStringLiteral("elsewhere.store")), file};
        ShareSheetModel model(services);
        QSignalSpy saved(&model, &ShareSheetModel::saved);

        model.setInitialText(QStringLiteral("hello"));
        awaitTask(model.save());
        EXPECT_EQ(saved.size(), c.sent ? 1 : 0);
        EXPECT_EQ(model.error(),
                  c.sent ? std::nullopt : std::optional<QString>(QStringLiteral("Session expired")));
        EXPECT_EQ(f.service.requestCount(), c.sent ? 1 : 0);
        if (!c.sent) {
            EXPECT_TRUE(model.canSave());
        }
        core::OwedWipe::signOutDone(file);
        core::OwedWipe::settle(file);
    }
}

// The record of an owed sign-out names what it was owed for: the kept token is sent only when it
// is one signed in since, and the share program never removes a kept token (the application does,
// ordered with its own sign-ins).
TEST(ShareSheetModel, WhileASignOutIsOwedOnlyATokenSignedInSinceIsSent) {
    struct Case {
        const char* name;
        // A function rather than a ready record, because the kept token is only known once the
        // case's own fixture has signed its user in.
        std::function<core::OwedTokenRemoval(const QString& kept)> record;
        bool sent;
    };
    const QString signedOut = QStringLiteral("signed-out-token");
    // The cases pair the kept token with what the record names. "owed\n" names no token at all, so
    // there the answer rests on the sign-in noted afterwards: the kept token's lets the share out,
    // while the one for signed-out-token does not.
    const QList<Case> cases{
        {"the kept token signed out",
         [](const QString& kept) {
             core::OwedTokenRemoval owed;
             owed.signedOut({core::OwedTokenRemoval::fingerprint(kept)}, false);
             return owed;
         },
         false},
        {"another token signed out, the kept one signed in since",
         [&](const QString& kept) {
             core::OwedTokenRemoval owed;
             owed.signedOut({core::OwedTokenRemoval::fingerprint(signedOut)}, false);
             owed.signedIn(kept);
             return owed;
         },
         true},
        {"an earlier version's record, the kept token signed in since",
         [](const QString& kept) {
             core::OwedTokenRemoval owed = core::OwedTokenRemoval::parse("owed\n");
             owed.signedIn(kept);
             return owed;
         },
         true},
        {"an earlier version's record, another token signed in since",
         [&](const QString&) {
             core::OwedTokenRemoval owed = core::OwedTokenRemoval::parse("owed\n");
             owed.signedIn(signedOut);
             return owed;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ShareServiceFixture f;
        QTemporaryDir preferences;
        ASSERT_TRUE(preferences.isValid());
        // The slot is shared by the test and every store the factory makes, so a token removed or
        // replaced through any of those stores would show up in *kept.
        const test::MemoryTokenStore::Slot kept = std::make_shared<std::optional<QString>>(f.token);
        ShareExtensionServices services{f.network,
                                        [kept] { return std::make_unique<test::MemoryTokenStore>(kept); },
                                        core::TokenKeeper::owedRemovalMarkerBeside(
                                            preferences.filePath(QStringLiteral("settings.json")))};
        // The record is built twice by the same steps, once for its bytes and once for the file.
        // The bytes are held back to compare with the file after the save.
        const QByteArray record = c.record(*f.token).serialized();
        ASSERT_TRUE(c.record(*f.token).writeTo(services.owedSignOutMarker));
        ShareSheetModel model(services);
        QSignalSpy saved(&model, &ShareSheetModel::saved);

        model.setInitialText(QStringLiteral("hello"));
        awaitTask(model.save());
        EXPECT_EQ(saved.size(), c.sent ? 1 : 0);
        EXPECT_EQ(model.error(),
                  c.sent ? std::nullopt : std::optional<QString>(QStringLiteral("Session expired")));
        EXPECT_EQ(f.service.requestCount(), c.sent ? 1 : 0);
        // Holds for sent and refused shares alike: the token stays in its slot and the record
        // keeps its exact bytes, even where the record shows the kept token to be the signed-out
        // one.
        EXPECT_EQ(*kept, f.account.token);
        QFile marker(services.owedSignOutMarker);
        ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
        EXPECT_EQ(marker.readAll(), record);
    }
}

// The service refuses the token the share was sent with, after the application signed in anew
// meanwhile: the share program says so and leaves the keyring and the record of owed removals to
// the application, so the newer sign-in stays kept for the next start.
TEST(ShareSheetModel, ARefusedTokenIsLeftToTheApplication) {
    test::ShareServiceFixture f;
    QTemporaryDir preferences;
    ASSERT_TRUE(preferences.isValid());
    const test::MemoryTokenStore::Slot kept = std::make_shared<std::optional<QString>>(f.token);
    ShareExtensionServices services{
        f.network, [kept] { return std::make_unique<test::MemoryTokenStore>(kept); },
        core::TokenKeeper::owedRemovalMarkerBeside(preferences.filePath(QStringLiteral("settings.json")))};
    ShareSheetModel model(services);
    QSignalSpy saved(&model, &ShareSheetModel::saved);
    model.setInitialText(QStringLiteral("hello"));
    // Holding the request opens a gap between sending the old token and answering it, in which the
    // test can play the application's new sign-in.
    f.service.holdRequest(1);
    QCoro::Task<> saving = model.save();
    // The order from here matters. The request must already have reached the service with the old
    // token before the slot changes; otherwise the save could pick up the newer token and succeed.
    ASSERT_TRUE(test::waitUntil([&] { return f.service.isHoldingRequest(); }));
    f.service.revokeToken(*f.token);
    const QString newer = f.service.addSignedInUser("newer", "password123").token;
    *kept = newer;
    f.service.releaseHeldRequest(true);
    ASSERT_TRUE(test::waitUntil([&] { return !model.isSaving(); }));
    // This is the service's own message. "Session expired" would mean that the model had refused
    // before sending anything.
    EXPECT_EQ(model.error(), "Invalid or expired token");
    EXPECT_EQ(saved.size(), 0);
    EXPECT_EQ(*kept, newer);
    // No marker appears either: a refusal by the service does not make the share program record a
    // removal, which could later cost the user the newer token.
    EXPECT_FALSE(QFile::exists(services.owedSignOutMarker));
}

TEST(ShareSheetModel, AServiceErrorIsShownAndTheSheetStaysReady) {
    SaveFixture f;
    f.model.setInitialText(QStringLiteral("hello"));
    f.model.setTitle(QStringLiteral("Mine"));
    // One failure is queued, so it meets the next request only. The model shows the text of the
    // error member, not the status code or the raw JSON.
    f.service.failNext(1, 500, R"({"error":"Database unavailable"})");
    awaitTask(f.model.save());
    EXPECT_EQ(f.model.error(), "Database unavailable");
    EXPECT_EQ(f.saved.size(), 0);
    EXPECT_EQ(f.model.title(), "Mine");
    EXPECT_EQ(f.model.initialText(), "hello");
    EXPECT_TRUE(f.model.canSave());

    // A second failure replaces the message; a success then ends the request.
    f.service.failNext(1, 429, R"({"error":"Too many requests"})");
    awaitTask(f.model.save());
    EXPECT_EQ(f.model.error(), "Too many requests");
    // No failure is queued any more, so this third save goes through. One stored prompt at the end
    // shows that the two failed attempts left no draft behind.
    awaitTask(f.model.save());
    EXPECT_EQ(f.saved.size(), 1);
    EXPECT_EQ(f.service.prompts(f.account.userId).size(), 1);
}

TEST(ShareSheetModel, AnUnreachableServiceIsReported) {
    SaveFixture f;
    f.model.setInitialText(QStringLiteral("hello"));
    f.service.dropNext(1);
    awaitTask(f.model.save());
    // The wording comes from the network layer and may vary, so the test asks only for some text.
    // The assertion stops the test before the next line would read an empty optional.
    ASSERT_TRUE(f.model.error());
    EXPECT_FALSE(f.model.error()->isEmpty());
    EXPECT_EQ(f.saved.size(), 0);
}

// The service made the draft whenever it answers 2xx: a body that is not a prompt, or one larger
// than any answer the client reads, must neither report a failure nor leave Save ready to send the
// draft again.
TEST(ShareSheetModel, Any2xxAnswerIsASavedDraftAndEndsSaving) {
    struct Case {
        const char* name;
        std::function<void(FakeService&)> answer;
    };
    // The first case leaves the fake's usual answer in place, and the others replace the next one.
    // The last streams 40 MiB, that is 41,943,040 bytes, to pass the client's limit on how much it
    // reads.
    const QList<Case> cases{
        {"the created prompt", [](FakeService&) {}},
        {"a proxy's HTML page", [](FakeService& s) { s.answerNext(1, 200, "<html><body>OK</body></html>"); }},
        {"no body", [](FakeService& s) { s.answerNext(1, 204); }},
        {"an answer beyond the cap",
         [](FakeService& s) { s.streamNext(1, 40LL * 1024 * 1024, 1024 * 1024, 0ms); }},
    };
    for (const Case& c : cases) {
        SaveFixture f;
        f.model.setInitialText(QStringLiteral("hello"));
        c.answer(f.service);
        awaitTask(f.model.save());
        EXPECT_EQ(f.model.error(), std::nullopt) << c.name;
        EXPECT_EQ(f.saved.size(), 1) << c.name;
        EXPECT_TRUE(f.model.isSaved()) << c.name;
        EXPECT_FALSE(f.model.canSave()) << c.name;
        // Saving again after success must do nothing. The service still has one POST and the
        // signal has fired once, so an impatient second press cannot create a second draft.
        awaitTask(f.model.save());
        EXPECT_EQ(f.promptPosts().size(), 1) << c.name;
        EXPECT_EQ(f.saved.size(), 1) << c.name;
    }
}

TEST(ShareSheetModel, OneSaveAtATime) {
    SaveFixture f;
    f.model.setInitialText(QStringLiteral("hello"));
    f.service.delayNext(1, 300ms);
    // The coroutine runs up to its first wait before save() returns, so isSaving() is already true
    // on the next line without the event loop having run.
    QCoro::Task<> first = f.model.save();
    EXPECT_TRUE(f.model.isSaving());
    EXPECT_FALSE(f.model.canSave());
    awaitTask(f.model.save()); // ignored while the first runs
    // The first save is waited for before counting, since a second request might otherwise arrive
    // after the check. The task can only be moved, not copied, hence std::move.
    awaitTask(std::move(first));
    EXPECT_EQ(f.promptPosts().size(), 1);
    EXPECT_EQ(f.saved.size(), 1);
}
