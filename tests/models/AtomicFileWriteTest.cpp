// A file written for the user is replaced whole or not at all: on a full or read-only disk the
// old file stays as it was, no temporary is left beside it, and the failure is said.
#include "core/models/AtomicFileWrite.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using cadrel::core::AtomicFileWrite;
using cadrel::test::SmallDisk;

namespace {

struct Refusal {
    const char* what;
    qsizetype size;
    std::function<bool(SmallDisk&)> make;
    const char* words;
};

} // namespace

TEST(AtomicFileWrite, ARefusedWriteLeavesTheOldFileWholeAndSaysWhy) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file system of its own needs root to mount";
    // Below and above what a buffered writer holds before it first writes (16 KiB).
    const QList<Refusal> refusals = {
        {"a small file on a full disk", 300, [](SmallDisk& disk) { return disk.fill(); }, "the disk is full"},
        {"a file larger than the room left", 200 * 1024, [](SmallDisk&) { return true; }, "the disk is full"},
        {"a read-only disk", 300, [](SmallDisk& disk) { return disk.makeReadOnly(); }, "the disk is read-only"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        QTemporaryDir place;
        const QString folder = place.filePath("disk");
        SmallDisk disk(folder, 128);
        ASSERT_TRUE(disk.mounted());
        const QString path = folder + "/settings.json";
        const QByteArray old = "{\"kept\": true}\n";
        ASSERT_EQ(AtomicFileWrite::write(path, old), QString());
        ASSERT_TRUE(refusal.make(disk));

        // The same file reached through a link from a folder on another disk, with room: the
        // words are those of the disk the file is on.
        const QString link = place.filePath("settings-link.json");
        ASSERT_TRUE(QFile::link(path, link));

        const QByteArray bytes(refusal.size, 'n');
        for (const QString& written : {path, link}) {
            SCOPED_TRACE(written.toStdString());
            EXPECT_NE(AtomicFileWrite::write(written, bytes), QString());
            EXPECT_EQ(cadrel::test::fileBytes(path), old);
            QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            left.removeAll(".filler");
            EXPECT_EQ(left, QStringList{"settings.json"});
            EXPECT_EQ(AtomicFileWrite::failureWords(written, bytes.size()), refusal.words);
        }
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
}

TEST(AtomicFileWrite, AWriteReplacesTheFileItLinksToAndKeepsItsPermissions) {
    QTemporaryDir place;
    const QString target = place.filePath("target.json");
    const QString link = place.filePath("link.json");
    ASSERT_EQ(AtomicFileWrite::write(target, "old"), QString());
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(target, link));

    ASSERT_EQ(AtomicFileWrite::write(link, "new"), QString());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(cadrel::test::fileBytes(target), "new");
    struct stat written {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &written), 0);
    EXPECT_EQ(written.st_mode & 07777, 0640u);
    EXPECT_EQ(QDir(place.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"link.json", "target.json"}));
}

TEST(AtomicFileWrite, AChainOfLinksIsFollowedToTheFileAndEveryLinkKept) {
    // prefs.json -> ../b/second (relative, read from a/) -> third (relative, read from b/) ->
    // an absolute link -> the file.
    QTemporaryDir place;
    ASSERT_TRUE(QDir(place.path()).mkpath("a") && QDir(place.path()).mkpath("b") && QDir(place.path()).mkpath("c"));
    const QString file = place.filePath("c/file.json");
    ASSERT_EQ(AtomicFileWrite::write(file, "old"), QString());
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    const auto link = [](const QString& target, const QString& at) {
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
    };
    ASSERT_TRUE(link(file, place.filePath("b/fourth")));
    ASSERT_TRUE(link("fourth", place.filePath("b/third")));
    ASSERT_TRUE(link("third", place.filePath("b/second")));
    ASSERT_TRUE(link("../b/second", place.filePath("a/prefs.json")));

    ASSERT_EQ(AtomicFileWrite::write(place.filePath("a/prefs.json"), "new"), QString());
    EXPECT_EQ(cadrel::test::fileBytes(file), "new");
    for (const char* kept : {"a/prefs.json", "b/second", "b/third", "b/fourth"})
        EXPECT_TRUE(QFileInfo(place.filePath(kept)).isSymLink()) << kept;
    struct stat written {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &written), 0);
    EXPECT_EQ(written.st_mode & 07777, 0600u);
    EXPECT_EQ(QDir(place.filePath("c")).entryList(QDir::Files | QDir::Hidden), QStringList{"file.json"});

    // A link to no file yet: the file is made where the chain ends.
    ASSERT_TRUE(link("../c/made.json", place.filePath("b/dangling")));
    ASSERT_EQ(AtomicFileWrite::write(place.filePath("b/dangling"), "made"), QString());
    EXPECT_TRUE(QFileInfo(place.filePath("b/dangling")).isSymLink());
    EXPECT_EQ(cadrel::test::fileBytes(place.filePath("c/made.json")), "made");
}

TEST(AtomicFileWrite, LinksInALoopOrTooLongAChainFailAndAreLeftAsTheyAre) {
    QTemporaryDir place;
    const auto link = [&place](const QString& target, const QString& at) {
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(place.filePath(at)).constData()) == 0;
    };
    // A loop of two, a link to itself, and a chain of 45 links to a real file.
    ASSERT_TRUE(link("loop-b", "loop-a") && link("loop-a", "loop-b") && link("self", "self"));
    ASSERT_EQ(AtomicFileWrite::write(place.filePath("end.json"), "old"), QString());
    ASSERT_TRUE(link("end.json", "chain-45"));
    for (int i = 44; i >= 1; --i)
        ASSERT_TRUE(link(QStringLiteral("chain-%1").arg(i + 1), QStringLiteral("chain-%1").arg(i)));

    const QString loop = QStringLiteral("its links lead round in a loop");
    const QString tooMany = QStringLiteral("it is reached through more than 40 links in a row");
    for (const auto& [name, words] : {std::pair{"loop-a", loop}, {"self", loop}, {"chain-1", tooMany}}) {
        SCOPED_TRACE(name);
        const QString path = place.filePath(name);
        EXPECT_NE(AtomicFileWrite::write(path, "new"), QString());
        EXPECT_EQ(AtomicFileWrite::failureWords(path, 3), words);
        EXPECT_TRUE(QFileInfo(path).isSymLink());
    }
    EXPECT_EQ(cadrel::test::fileBytes(place.filePath("end.json")), "old");
    // Forty links in a row, as many as the system follows, still lead to the file.
    ASSERT_EQ(AtomicFileWrite::write(place.filePath("chain-6"), "new"), QString());
    EXPECT_EQ(cadrel::test::fileBytes(place.filePath("end.json")), "new");
}
