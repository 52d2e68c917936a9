// A quit while the library's wipe is owed and nothing on disk records it (no place for the record
// takes a file, another program holds the library) waits, in a window saying why with "Quit
// Anyway", until the erase's retry could write the record; a signal's quit waits the same, and a
// second signal meanwhile changes nothing. The next start finds the record and finishes the wipe.
// The application runs as a program of its own inside the test's private Secret Service.
#include "core/store/LibraryStore.h"
#include "core/store/OwedWipe.h"
#include "tests/stopped-keyring/KeyringApplication.h"
#include "tests/support/FakeService.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LibraryFileWriter.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <signal.h>
#include <unistd.h>

using cadrel::core::KeychainHelper;
namespace OwedWipe = cadrel::core::OwedWipe;
using cadrel::test::Content;
using cadrel::test::FakeService;
using cadrel::test::filesHolding;
using cadrel::test::SmallDisk;
using cadrel::test::shownWindow;
using cadrel::test::Started;
using cadrel::test::waitUntil;

namespace {

const QByteArray titleMark = "Maren's own title";

// The library's folder inside `place`, and the folder holding it: each a disk of its own.
QString outerIn(const QString& place) {
    return place + "/outer";
}
QString folderIn(const QString& place) {
    return outerIn(place) + "/library";
}
QString libraryIn(const QString& place) {
    return folderIn(place) + "/Cadrel.store";
}

} // namespace

// Run by the case below. Signed in with its library pulled, it signs out while another program
// holds the library and neither disk takes a new file, then quits: "quit" as the menu's Quit does,
// "signal" on SIGTERM, with SIGHUP while the quit waits. Room is made on the library's disk only
// once the wait has shown (and, for "signal", the second signal was taken).
TEST(WipeOwedQuitChild, DISABLED_SignsOut) {
    const QString place = qEnvironmentVariable("CADREL_TEST_PLACE");
    if (place.isEmpty())
        GTEST_SKIP();
    const bool signal = qEnvironmentVariable("CADREL_TEST_END") == QLatin1String("signal");
    const QString file = libraryIn(place);
    Started started(place, qEnvironmentVariable("CADREL_TEST_SERVICE"), {}, file);
    cadrel::core::LibraryStore& store = *started.app->services()->libraryStore();
    ASSERT_TRUE(waitUntil(
        [&] { return started.content() == Content::library && store.allPrompts(true).size() == 20; }));
    int signalsTaken = 0;
    ASSERT_NO_FATAL_FAILURE(started.quitOnSignals(signalsTaken));

    cadrel::test::LibraryFileWriter writer(file);
    ASSERT_TRUE(writer.held());
    SmallDisk disk(folderIn(place), SmallDisk::MountedElsewhere{});
    SmallDisk outerDisk(outerIn(place), SmallDisk::MountedElsewhere{});
    ASSERT_TRUE(disk.fillFiles() && outerDisk.fillFiles());
    started.signOut();
    ASSERT_TRUE(waitUntil([&] { return started.content() == Content::signIn; }));
    ASSERT_TRUE(waitUntil([&] { return OwedWipe::onlyInMemory(file); }));

    bool waitShown = false;
    bool quitAnywayOffered = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* wait = waitShown ? nullptr : shownWindow("wipeQuitWait")) {
            waitShown = true;
            for (const QPushButton* button : wait->findChildren<QPushButton*>())
                quitAnywayOffered = quitAnywayOffered || button->text() == QLatin1String("Quit Anyway");
            if (signal)
                ::kill(::getpid(), SIGHUP);
        }
        if (waitShown && (!signal || signalsTaken == 2) && OwedWipe::onlyInMemory(file))
            disk.makeRoom();
    });
    watch.start(20);
    if (signal)
        ::kill(::getpid(), SIGTERM);
    else
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QApplication::exec();
    EXPECT_TRUE(waitShown);
    EXPECT_TRUE(quitAnywayOffered);
    if (signal) {
        EXPECT_EQ(signalsTaken, 2);
    }
    EXPECT_TRUE(QFileInfo::exists(OwedWipe::recordBeside(file)));
}

TEST(WipeOwedQuit, AQuitWhileTheWipeIsOwedInMemoryOnlyWaitsUntilItIsRecorded) {
    for (const char* end : {"quit", "signal"}) {
        SCOPED_TRACE(end);
        QTemporaryDir place;
        SmallDisk outerDisk(outerIn(place.path()), 64, 16);
        ASSERT_TRUE(outerDisk.mounted());
        SmallDisk disk(folderIn(place.path()), 32 * 1024, 48);
        ASSERT_TRUE(disk.mounted());
        FakeService service;
        const FakeService::Account account = service.addSignedInUser("maren", "maren-password");
        for (int i = 0; i < 20; ++i)
            service.addPrompt(account.userId,
                              {{"title", QString::fromUtf8(titleMark) + QStringLiteral(" %1").arg(i)},
                               {"prompt", QStringLiteral("Text of prompt %1").arg(i)}});
        ASSERT_FALSE(KeychainHelper::saveToken(account.token));

        ASSERT_EQ(runAsProgram("WipeOwedQuitChild.DISABLED_SignsOut", place.path(), service, end), QProcess::NormalExit) << "the program was killed";
        const QString file = libraryIn(place.path());
        EXPECT_TRUE(OwedWipe::owed(file));
        Started next(place.path(), service.baseUrl().toString(), {}, file);
        ASSERT_TRUE(waitUntil([&] { return next.content() == Content::signIn; }));
        ASSERT_TRUE(waitUntil(
            [&] { return !next.app->services()->libraryStore()->emptyingRuns() && !OwedWipe::owed(file); }));
        EXPECT_EQ(filesHolding(place.path(), titleMark), QStringList());
    }
}
