// A sign-out whose emptying of the library cannot happen (another program holds the file's write
// lock past the store's wait, the disk is full) still signs out, and leaves the emptying owed: the
// sign-in screen says so in words, it is finished once the program lets go or space is back, or by
// the next start before anything reads the library, and no title of the account stays in any file.
// The application runs as the user starts it, with the keyring and the fake service.
#include "app/shell/RootView.h"
#include "core/store/LibraryStore.h"
#include "core/store/OwedWipe.h"
#include "tests/stopped-keyring/KeyringApplication.h"
#include "tests/support/FakeService.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FullDisk.h"
#include "tests/support/LibraryFileWriter.h"
#include "tests/support/WaitUntil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using cadrel::core::KeychainHelper;
using cadrel::test::Content;
using cadrel::test::FakeService;
using cadrel::test::filesHolding;
using cadrel::test::Started;
using cadrel::test::waitUntil;

namespace {

const QString user = QStringLiteral("wren");
const QString password = QStringLiteral("wren-password");
const QByteArray titleMark = "Wren's own title";

// What keeps the sign-out's emptying from happening, from begin() until end().
enum class Refusal { writerHoldsTheLock, diskFull };

struct Refused {
    Refusal refusal;
    QString file;
    std::optional<cadrel::test::LibraryFileWriter> writer;
    void begin() {
        if (refusal == Refusal::writerHoldsTheLock) {
            writer.emplace(file);
            EXPECT_TRUE(writer->held());
        } else
            cadrel::test::FullDisk::setFull(true);
    }
    void end() {
        writer.reset();
        cadrel::test::FullDisk::setFull(false);
    }
    ~Refused() { end(); }
};

bool saysWipeOwed(const Started& app) {
    const QLabel* notice = app.window->rootView()->eraseNotice();
    return notice->isVisible() && notice->text().contains("couldn't wipe your library");
}

} // namespace

TEST(SignOutWipeOwed, AnEmptyingRefusedIsSaidAndFinishedOnceItCanBeInThisRunOrByTheNextStart) {
    cadrel::test::FullDisk::install();
    for (const Refusal refusal : {Refusal::writerHoldsTheLock, Refusal::diskFull}) {
        for (const bool restarted : {false, true}) {
            SCOPED_TRACE(refusal == Refusal::writerHoldsTheLock ? "another program holds the write lock"
                                                                : "the disk is full");
            SCOPED_TRACE(restarted ? "finished by the next start" : "finished in the same run");
            QTemporaryDir place;
            const QString file = place.filePath("Cadrel.store");
            FakeService service;
            const FakeService::Account account = service.addSignedInUser(user, password);
            for (int i = 0; i < 20; ++i)
                service.addPrompt(account.userId,
                                  {{"title", QString::fromUtf8(titleMark) + QStringLiteral(" %1").arg(i)},
                                   {"prompt", QStringLiteral("Text of prompt %1").arg(i)}});
            ASSERT_FALSE(KeychainHelper::saveToken(account.token));
            Refused refused{refusal, file, std::nullopt};
            {
                Started started(place.path(), service.baseUrl().toString());
                ASSERT_TRUE(waitUntil([&] {
                    return started.content() == Content::library &&
                           started.app->services()->libraryStore()->allPrompts(true).size() == 20;
                }));
                ASSERT_TRUE(waitUntil([&] { return !filesHolding(place.path(), titleMark).isEmpty(); }));

                refused.begin();
                started.signOut();
                ASSERT_TRUE(waitUntil([&] { return started.content() == Content::signIn; }));
                ASSERT_TRUE(waitUntil([&] { return saysWipeOwed(started); }));
                EXPECT_FALSE(started.api().currentToken().has_value());
                // What the sign-in screen says is so: the library is still in the file.
                EXPECT_FALSE(filesHolding(place.path(), titleMark).isEmpty());
                if (!restarted) {
                    refused.end();
                    ASSERT_TRUE(waitUntil([&] { return !saysWipeOwed(started); }));
                    EXPECT_TRUE(started.app->services()->libraryStore()->allPrompts(true).isEmpty());
                }
            }
            refused.end();
            if (restarted) {
                EXPECT_TRUE(cadrel::core::OwedWipe::owed(file));
                Started next(place.path(), service.baseUrl().toString());
                ASSERT_TRUE(waitUntil([&] { return next.content() == Content::signIn; }));
                // The emptying left owed goes on on a thread of its own from the start.
                ASSERT_TRUE(waitUntil([&] {
                    return !next.app->services()->libraryStore()->emptyingRuns() &&
                           !cadrel::core::OwedWipe::owed(file);
                }));
                EXPECT_TRUE(next.app->services()->libraryStore()->allPrompts(true).isEmpty());
                EXPECT_FALSE(saysWipeOwed(next));
            }
            EXPECT_FALSE(cadrel::core::OwedWipe::owed(file));
            EXPECT_EQ(filesHolding(place.path(), titleMark), QStringList());
        }
    }
}
