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

        const QByteArray bytes(refusal.size, 'n');
        EXPECT_NE(AtomicFileWrite::write(path, bytes), QString());
        EXPECT_EQ(cadrel::test::fileBytes(path), old);
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(".filler");
        EXPECT_EQ(left, QStringList{"settings.json"});
        EXPECT_EQ(AtomicFileWrite::failureWords(path, bytes.size()), refusal.words);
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
