// A sign-out whose emptying of the library cannot happen (another program holds the file's write
// lock past the store's wait, the disk is full) still signs out, and leaves the emptying owed: the
// sign-in screen says so in words, it is finished once the program lets go or space is back, or by
// the next start before anything reads the library, and no title of the account stays in any file.
// So does one whose record of the owed emptying no place beside the library takes. Another account
// signing in meanwhile is told the library is the signed-out account's, and stays signed in.
// The application runs as the user starts it, with the keyring and the fake service.
#include "app/shell/RootView.h"
#include "core/store/LibraryStore.h"
#include "core/store/OwedWipe.h"
#include "core/sync/StoreEraseRetry.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/stopped-keyring/KeyringApplication.h"
#include "tests/support/FakeService.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FullDisk.h"
#include "tests/support/LibraryFileWriter.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/WaitUntil.h"

#include <QFileInfo>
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

bool saysWipeOwed(const Started& app, const char* whose = "your library") {
    const QLabel* notice = app.window->rootView()->eraseNotice();
    return notice->isVisible() && notice->text().contains(QStringLiteral("couldn't wipe %1").arg(whose));
}

void addTitles(FakeService& service, const FakeService::Account& account, int count) {
    for (int i = 0; i < count; ++i)
        service.addPrompt(account.userId, {{"title", QString::fromUtf8(titleMark) + QStringLiteral(" %1").arg(i)},
                                           {"prompt", QStringLiteral("Text of prompt %1").arg(i)}});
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

TEST(SignOutWipeOwed, ARecordTheLibrarysFolderRefusesIsKeptBesideItAndTheRetryNeverStopsWhileOwed) {
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "finished by the next start" : "finished in the same run");
        QTemporaryDir place;
        // A folder of its own for the library, which takes no new file once filled up with empty
        // ones, while the library's own files still take writes.
        const QString folder = place.filePath("library");
        const QString file = folder + "/Cadrel.store";
        cadrel::test::SmallDisk disk(folder, 32 * 1024, 48);
        ASSERT_TRUE(disk.mounted());
        FakeService service;
        const FakeService::Account account = service.addSignedInUser(user, password);
        addTitles(service, account, 200);
        ASSERT_FALSE(KeychainHelper::saveToken(account.token));
        std::optional<cadrel::test::LibraryFileWriter> writer;
        {
            Started started(place.path(), service.baseUrl().toString(), {}, file);
            cadrel::core::LibraryStore& store = *started.app->services()->libraryStore();
            ASSERT_TRUE(waitUntil([&] {
                return started.content() == Content::library && store.allPrompts(true).size() == 200;
            }));
            ASSERT_TRUE(waitUntil([&] { return !filesHolding(folder, titleMark).isEmpty(); }));

            writer.emplace(file);
            ASSERT_TRUE(writer->held());
            ASSERT_TRUE(disk.fillFiles());
            started.signOut();
            ASSERT_TRUE(waitUntil([&] { return started.content() == Content::signIn; }));
            ASSERT_TRUE(waitUntil([&] { return saysWipeOwed(started); }));
            EXPECT_FALSE(QFileInfo::exists(cadrel::core::OwedWipe::recordBeside(file)));
            EXPECT_TRUE(QFileInfo::exists(cadrel::core::OwedWipe::fallbackOf(file)));
            // Tried again and again, and said all along, while the other program holds the file.
            int tries = 0;
            QObject::connect(started.app->services()->eraseRetry(), &cadrel::core::StoreEraseRetry::heldUp,
                             [&] { ++tries; });
            ASSERT_TRUE(waitUntil([&] { return tries >= 2; }));
            EXPECT_TRUE(saysWipeOwed(started));
            EXPECT_TRUE(started.app->services()->eraseRetry()->owed());
            EXPECT_FALSE(filesHolding(folder, titleMark).isEmpty());
            if (!restarted) {
                writer.reset();
                ASSERT_TRUE(waitUntil([&] { return !saysWipeOwed(started); }));
                EXPECT_TRUE(store.allPrompts(true).isEmpty());
            }
        }
        writer.reset();
        if (restarted) {
            EXPECT_TRUE(QFileInfo::exists(cadrel::core::OwedWipe::fallbackOf(file)));
            Started next(place.path(), service.baseUrl().toString(), {}, file);
            ASSERT_TRUE(waitUntil([&] { return next.content() == Content::signIn; }));
            ASSERT_TRUE(waitUntil([&] {
                return !next.app->services()->libraryStore()->emptyingRuns() && !cadrel::core::OwedWipe::owed(file);
            }));
            EXPECT_TRUE(next.app->services()->libraryStore()->allPrompts(true).isEmpty());
            EXPECT_FALSE(saysWipeOwed(next));
        }
        EXPECT_FALSE(cadrel::core::OwedWipe::owed(file));
        EXPECT_FALSE(QFileInfo::exists(cadrel::core::OwedWipe::fallbackOf(file)));
        EXPECT_EQ(filesHolding(place.path(), titleMark), QStringList());
    }
}

TEST(SignOutWipeOwed, AnotherAccountSigningInWhileItIsHeldIsToldWhoseLibraryItIsAndStaysSignedIn) {
    QTemporaryDir place;
    const QString file = place.filePath("Cadrel.store");
    FakeService service;
    const FakeService::Account account = service.addSignedInUser(user, password);
    addTitles(service, account, 20);
    const FakeService::Account other = service.addSignedInUser("otto", "otto-password");
    // Signs in through the screen: with a token of its own.
    service.addPrompt(other.userId, {{"title", "Otto's prompt"}, {"prompt", "Otto's text"}});
    ASSERT_FALSE(KeychainHelper::saveToken(account.token));
    std::optional<cadrel::test::LibraryFileWriter> held;
    std::optional<QString> othersToken;
    {
        Started started(place.path(), service.baseUrl().toString());
        ASSERT_TRUE(waitUntil([&] {
            return started.content() == Content::library &&
                   started.app->services()->libraryStore()->allPrompts(true).size() == 20;
        }));
        held.emplace(file);
        ASSERT_TRUE(held->held());
        started.signOut();
        ASSERT_TRUE(waitUntil([&] { return started.content() == Content::signIn; }));
        ASSERT_TRUE(waitUntil([&] { return saysWipeOwed(started); }));

        started.signInThroughTheScreen("otto", "otto-password");
        ASSERT_TRUE(waitUntil([&] { return started.content() == Content::library; }));
        ASSERT_TRUE(waitUntil([&] { return saysWipeOwed(started, "the signed-out account's library"); }))
            << started.window->rootView()->eraseNotice()->text().toStdString();
        // The library column says why the library does not open, in words, not the library's.
        const cadrel::core::SyncCoordinator& sync = *started.app->services()->sync();
        ASSERT_TRUE(waitUntil([&] { return !sync.lastError().isNull(); }));
        EXPECT_EQ(sync.lastError(), "Cadrel can't open your library yet: another program is using the library "
                                    "file, which still holds the library of the account signed in before. It "
                                    "opens as soon as that program lets go of it.");
        ASSERT_TRUE(waitUntil([&] { return !started.api().isKeepingToken(); }));
        othersToken = started.api().currentToken();
        ASSERT_TRUE(othersToken.has_value());
        // Quit while the emptying is still held: the next start keeps this sign-in.
    }
    held.reset();
    Started next(place.path(), service.baseUrl().toString());
    ASSERT_TRUE(waitUntil([&] {
        return next.content() == Content::library && !cadrel::core::OwedWipe::owed(file) &&
               next.app->services()->libraryStore()->allPrompts(true).size() == 1;
    }));
    EXPECT_EQ(next.api().currentToken(), othersToken);
    EXPECT_EQ(KeychainHelper::loadToken(), othersToken);
    EXPECT_FALSE(saysWipeOwed(next, ""));
    EXPECT_EQ(filesHolding(place.path(), titleMark), QStringList());
}

// With neither place for the record taking a file while another program holds the library, the
// wipe is owed in memory only and the notice asks to keep Cadrel open; once a place takes files
// again the record is written there, the notice stops asking, and the next start finishes the wipe.
TEST(SignOutWipeOwed, AWipeOwedInMemoryOnlyIsRecordedOnceAPlaceTakesFilesAgain) {
    QTemporaryDir place;
    // The library's folder and the folder holding it, each taking no new file once filled up.
    const QString outer = place.filePath("outer");
    cadrel::test::SmallDisk outerDisk(outer, 64, 16);
    ASSERT_TRUE(outerDisk.mounted());
    const QString folder = outer + "/library";
    cadrel::test::SmallDisk disk(folder, 32 * 1024, 48);
    ASSERT_TRUE(disk.mounted());
    const QString file = folder + "/Cadrel.store";
    FakeService service;
    const FakeService::Account account = service.addSignedInUser(user, password);
    addTitles(service, account, 20);
    ASSERT_FALSE(KeychainHelper::saveToken(account.token));
    std::optional<cadrel::test::LibraryFileWriter> writer;
    const QString keepOpen = QStringLiteral("keep Cadrel open");
    {
        Started started(place.path(), service.baseUrl().toString(), {}, file);
        ASSERT_TRUE(waitUntil([&] {
            return started.content() == Content::library &&
                   started.app->services()->libraryStore()->allPrompts(true).size() == 20;
        }));
        writer.emplace(file);
        ASSERT_TRUE(writer->held());
        ASSERT_TRUE(disk.fillFiles() && outerDisk.fillFiles());
        started.signOut();
        ASSERT_TRUE(waitUntil([&] { return started.content() == Content::signIn; }));
        const QLabel* notice = started.window->rootView()->eraseNotice();
        ASSERT_TRUE(waitUntil([&] { return saysWipeOwed(started) && notice->text().contains(keepOpen); }));
        EXPECT_FALSE(QFileInfo::exists(cadrel::core::OwedWipe::recordBeside(file)));
        EXPECT_FALSE(QFileInfo::exists(cadrel::core::OwedWipe::fallbackOf(file)));

        disk.makeRoom();
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(cadrel::core::OwedWipe::recordBeside(file)); }));
        ASSERT_TRUE(waitUntil([&] { return saysWipeOwed(started) && !notice->text().contains(keepOpen); }))
            << notice->text().toStdString();
        EXPECT_FALSE(filesHolding(folder, titleMark).isEmpty());
    }
    writer.reset();
    Started next(place.path(), service.baseUrl().toString(), {}, file);
    ASSERT_TRUE(waitUntil([&] { return next.content() == Content::signIn; }));
    ASSERT_TRUE(waitUntil([&] {
        return !next.app->services()->libraryStore()->emptyingRuns() && !cadrel::core::OwedWipe::owed(file);
    }));
    EXPECT_EQ(filesHolding(place.path(), titleMark), QStringList());
}
