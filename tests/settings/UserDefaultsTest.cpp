/*
 * Exercises a store of typed values kept in one JSON file, inside a temporary folder per test. A
 * setter changes the value in memory and saves the file at once, unless a gesture is held. The
 * tests therefore look from three sides: the live store for what is in memory, a second store
 * opened on the same path for what reached the disk, and the raw file for its form. The later
 * tests cover what can go wrong with the file: a failed save, a full disk, two writers and
 * unreadable content.
 */
#include "app/settings/UserDefaults.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using cadrel::app::UserDefaults;
using Kind = UserDefaults::Kind;

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    // The fixture does not create the cadrel folder, so a test that starts with a setter also
    // relies on the store to make it.
    QString path() const { return m_dir.filePath("cadrel/preferences.json"); }
    // A file that cannot be opened gives the same empty bytes as an empty file.
    QByteArray fileBytes() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Makes the folder itself because no store has run yet. The file is closed when the helper
    // returns, so the bytes are on disk before a store opens it. A failed ASSERT here leaves only
    // the helper, not the test that called it.
    void writeFile(const QByteArray& bytes) {
        QDir().mkpath(m_dir.filePath("cadrel"));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(UserDefaultsTest, KindsSurviveANewInstance) {
    {
        UserDefaults defaults(path());
        defaults.setBool("b", false);
        // This is 2^53 + 1; a trip through a double would bring back 9007199254740992.
        defaults.setInteger("i", 9007199254740993LL); // not exactly representable as a double
        defaults.setReal("whole", 3.0);
        defaults.setReal("pi", 3.14159);
        defaults.setString("s", "héllo\n");
        // The length is given because the data starts with a zero byte; without it the array would
        // end there and be empty. The five bytes are 00, ff and the three characters of [1].
        defaults.setData("d", QByteArray("\x00\xff[1]", 5));
        ASSERT_TRUE(defaults.setObject("a", QVariantList{1, "two", QVariantList{true}}));
        ASSERT_TRUE(defaults.setObject("m", QVariantMap{{"x", 1.5}, {"y", QVariantMap{{"z", "deep"}}}}));
        EXPECT_TRUE(defaults.lastSaveSucceeded());
    }
    UserDefaults reread(path());
    EXPECT_EQ(reread.kind("b"), Kind::boolean);
    EXPECT_FALSE(reread.boolValue("b"));
    EXPECT_EQ(reread.kind("i"), Kind::integer);
    EXPECT_EQ(reread.integer("i"), 9007199254740993LL);
    EXPECT_EQ(reread.kind("whole"), Kind::real); // 3.0 stays a double, not an integer
    EXPECT_EQ(reread.real("pi"), 3.14159);
    EXPECT_EQ(reread.string("s"), QString("héllo\n"));
    EXPECT_EQ(reread.data("d"), QByteArray("\x00\xff[1]", 5));
    EXPECT_EQ(reread.array("a"), (QVariantList{qint64(1), "two", QVariantList{true}}));
    const QVariantMap m = *reread.dictionary("m");
    EXPECT_EQ(m.value("x").toDouble(), 1.5);
    EXPECT_EQ(m.value("y").toMap().value("z").toString(), "deep");
    EXPECT_FALSE(reread.contains("missing"));
    EXPECT_FALSE(reread.kind("missing").has_value());
}

TEST_F(UserDefaultsTest, ReadsConvertOnlyWhereTheKindAllows) {
    UserDefaults d(path());
    d.setString("text", " 42abc");
    d.setString("yes", "YES");
    d.setString("word", "maybe");
    d.setInteger("int", 7);
    d.setReal("real", -2.9);
    d.setBool("true", true);
    // The data holds the character 1, so if data were converted like text it would read as true
    // and 1 instead of false and 0.
    d.setData("data", "1");
    d.setObject("list", QVariantList{1});

    struct Case {
        const char* key;
        bool asBool;
        qint64 asInteger;
        double asReal;
        // No value means that the kind has no string form, which differs from an empty string.
        std::optional<QString> asString;
    };
    // Text gives its leading number: " 42abc" skips the space, stops at the letters and reads as
    // 42. A real loses its fraction toward zero, so -2.9 gives -2 and not -3. An absent key reads
    // like a kind that does not convert: false, 0 and no string.
    const Case cases[] = {
        {"text", true, 42, 42, " 42abc"},      {"yes", true, 0, 0, "YES"},
        {"word", false, 0, 0, "maybe"},        {"int", true, 7, 7, "7"},
        {"real", true, -2, -2.9, "-2.9"},      {"true", true, 1, 1, "1"},
        {"data", false, 0, 0, std::nullopt},   {"list", false, 0, 0, std::nullopt},
        {"absent", false, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(d.boolValue(c.key), c.asBool);
        EXPECT_EQ(d.integer(c.key), c.asInteger);
        EXPECT_DOUBLE_EQ(d.real(c.key), c.asReal);
        EXPECT_EQ(d.string(c.key), c.asString);
    }
    // Data, arrays and dictionaries come back only from their own kind.
    EXPECT_FALSE(d.data("text").has_value());
    EXPECT_FALSE(d.array("data").has_value());
    EXPECT_FALSE(d.dictionary("list").has_value());
}

// A dot, slash or space in a key has no meaning to the store. The size of 2 shows that both keys
// sit at the top level, with no group made from the slash and nothing else written beside them.
TEST_F(UserDefaultsTest, KeysAreKeptVerbatimInTheFile) {
    UserDefaults d(path());
    d.setBool("cr.qpShowRecentsOnEmpty", true);
    d.setString("Odd key / with spaces.é", "v");
    const QJsonObject root = QJsonDocument::fromJson(fileBytes()).object();
    EXPECT_TRUE(root.contains("cr.qpShowRecentsOnEmpty"));
    EXPECT_TRUE(root.contains("Odd key / with spaces.é"));
    EXPECT_EQ(root.size(), 2);
}

// A refusal covers the whole value: the list with a QPoint inside is not stored with just its
// valid 1, and the key stays absent.
TEST_F(UserDefaultsTest, ValuesWithoutAKindAreRefused) {
    UserDefaults d(path());
    EXPECT_FALSE(d.setObject("p", QPoint(1, 2)));
    EXPECT_FALSE(d.setObject("nested", QVariantList{1, QPoint(1, 2)}));
    EXPECT_FALSE(d.contains("p"));
    EXPECT_FALSE(d.contains("nested"));
    EXPECT_TRUE(d.setObject("names", QStringList{"a", "b"}));
    EXPECT_EQ(d.kind("names"), Kind::array);
}

TEST_F(UserDefaultsTest, RemovingAKeyIsSaved) {
    UserDefaults d(path());
    d.setInteger("gone", 1);
    d.remove("gone");
    // The second store reads the file, so this shows that the removal reached the disk and not
    // only the memory of d.
    EXPECT_FALSE(UserDefaults(path()).contains("gone"));
}

TEST_F(UserDefaultsTest, EveryWriteReplacesTheFileWhole) {
    UserDefaults d(path());
    d.setString("first", "1");
    // Inode numbers tell the two ways of saving apart: rewriting in place would keep the number,
    // while a new file exists beside the old one before the rename and so must have another.
    struct stat before {};
    ASSERT_EQ(stat(QFile::encodeName(path()).constData(), &before), 0);
    d.setString("second", QString(10000, 'x'));
    struct stat after {};
    ASSERT_EQ(stat(QFile::encodeName(path()).constData(), &after), 0);
    // A new file renamed over the old one, never the old one rewritten in place.
    EXPECT_NE(before.st_ino, after.st_ino);
    // The temporary file used for the save must not stay behind in the folder.
    EXPECT_EQ(QDir(m_dir.filePath("cadrel")).entryList(QDir::Files), QStringList{"preferences.json"});
    EXPECT_TRUE(QJsonDocument::fromJson(fileBytes()).isObject());
}

TEST_F(UserDefaultsTest, AFailedSaveIsReportedAndKeepsTheValueInMemory) {
    // A plain file stands where the folder should be, so the save fails even for root, whom a
    // read-only folder would not stop.
    QFile blocker(m_dir.filePath("notadir"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserDefaults d(m_dir.filePath("notadir/preferences.json"));
    d.setBool("k", true);
    EXPECT_FALSE(d.lastSaveSucceeded());
    EXPECT_TRUE(d.boolValue("k"));
}

// A full disk: the file keeps its last good values (a start reads them), the failure is said in
// words, and the change that was not saved goes out with the next write once there is room.
TEST_F(UserDefaultsTest, OnAFullDiskTheLastGoodFileIsKeptAndTheChangeSavedOnceThereIsRoom) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file system of its own needs root to mount";
    // The small disk is mounted on the very folder that path() points into, so it has to be there
    // before the store first saves.
    cadrel::test::SmallDisk disk(m_dir.filePath("cadrel"));
    ASSERT_TRUE(disk.mounted());
    UserDefaults defaults(path());
    defaults.setString("quickPanel", "Ctrl+Alt+Space");
    // Taken before the disk fills up, as the exact content that a failed save must leave
    // untouched.
    const QByteArray good = fileBytes();
    ASSERT_TRUE(disk.fill());

    defaults.setString("quickPanel", "Ctrl+Alt+Q");
    EXPECT_FALSE(defaults.lastSaveSucceeded());
    EXPECT_EQ(defaults.saveFailure(), "the disk is full");
    EXPECT_EQ(defaults.string("quickPanel"), "Ctrl+Alt+Q");
    EXPECT_EQ(fileBytes(), good);
    EXPECT_EQ(UserDefaults(path()).string("quickPanel"), "Ctrl+Alt+Space");

    disk.makeRoom();
    defaults.setBool("other", true);
    // A save that succeeds clears the earlier failure text.
    EXPECT_EQ(defaults.saveFailure(), std::nullopt);
    const UserDefaults next(path());
    EXPECT_EQ(next.string("quickPanel"), "Ctrl+Alt+Q");
    EXPECT_TRUE(next.boolValue("other"));
}

// Gestures held at once (a key held on one slider while another control is dragged): nothing is
// written until the last ends, then everything at once; settle() (a quit) writes what they hold
// and lets every gesture go, so a write after it is saved at once.
TEST_F(UserDefaultsTest, GesturesHoldTheirWritesUntilTheLastEndsOrTheProgramQuits) {
    UserDefaults d(path());
    d.setInteger("before", 1);
    d.beginGesture();
    // Two gestures are open now, so the first endGesture() leaves one and the file must still show
    // the old state: "before" is 1 and "dragged" is absent.
    d.beginGesture();
    d.setInteger("dragged", 2);
    // A removal is held back just as a new value is.
    d.remove("before");
    EXPECT_EQ(d.integer("dragged"), 2);
    EXPECT_TRUE(d.holdsUnsaved());
    d.endGesture();
    EXPECT_EQ(UserDefaults(path()).integer("before"), 1);
    EXPECT_FALSE(UserDefaults(path()).contains("dragged"));
    d.endGesture();
    EXPECT_FALSE(d.holdsUnsaved());
    EXPECT_FALSE(UserDefaults(path()).contains("before"));
    EXPECT_EQ(UserDefaults(path()).integer("dragged"), 2);

    d.beginGesture();
    d.setInteger("dragged", 3);
    // The gesture is still open here. settle() writes the 3 and ends the hold, which is why the
    // next setter reaches the file with no endGesture() in between.
    d.settle();
    EXPECT_EQ(UserDefaults(path()).integer("dragged"), 3);
    d.setInteger("onTheWayOut", 4);
    EXPECT_EQ(UserDefaults(path()).integer("onTheWayOut"), 4);
    // The gesture let go of after the quit began ends nothing else.
    d.endGesture();
    EXPECT_FALSE(d.gestureHeld());
}

TEST_F(UserDefaultsTest, TwoStoresOnOneFileKeepEachOthersKeys) {
    UserDefaults a(path());
    // Both stores are opened before either writes, so b starts without "fromA". If b saved only
    // what it had read at its start, a's key would be lost.
    UserDefaults b(path());
    a.setInteger("fromA", 1);
    b.setInteger("fromB", 2);
    UserDefaults reread(path());
    EXPECT_EQ(reread.integer("fromA"), 1);
    EXPECT_EQ(reread.integer("fromB"), 2);
}

TEST_F(UserDefaultsTest, AnUnreadableFileIsSetAsideNotOverwritten) {
    writeFile("{ not json");
    UserDefaults d(path());
    EXPECT_FALSE(d.contains("anything"));
    // The bad file has already been moved aside before the first write, so the setter below starts
    // a new file and the old bytes stay available.
    QFile aside(path() + ".corrupt");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("{ not json"));
    d.setBool("fresh", true);
    EXPECT_TRUE(UserDefaults(path()).boolValue("fresh"));
}

TEST_F(UserDefaultsTest, UnreadableEntriesAreSkippedAndTheRestKept) {
    // An entry is an object with exactly one member, whose name is the kind. The bad ones are a
    // fraction tagged as an integer, a bare number, an entry with two kinds and data that does not
    // decode; none of them may cost the good entry.
    writeFile(R"({"good": {"integer": 5}, "fraction": {"integer": 1.5}, "untagged": 3,
                  "twoTags": {"string": "a", "boolean": true}, "badData": {"data": "***"}})");
    UserDefaults d(path());
    EXPECT_EQ(d.integer("good"), 5);
    for (const char* key : {"fraction", "untagged", "twoTags", "badData"})
        EXPECT_FALSE(d.contains(key)) << key;
}

// JSON has no number for infinity or NaN, so these values need a form of their own in the file to
// come back as reals.
TEST_F(UserDefaultsTest, NonFiniteDoublesRoundTrip) {
    {
        UserDefaults d(path());
        d.setReal("inf", std::numeric_limits<double>::infinity());
        d.setReal("nan", std::numeric_limits<double>::quiet_NaN());
    }
    UserDefaults d(path());
    EXPECT_TRUE(std::isinf(d.real("inf")));
    EXPECT_TRUE(std::isnan(d.real("nan")));
    // Converting NaN to an integer is undefined in C++, so the store has to answer 0 itself.
    EXPECT_EQ(d.integer("nan"), 0);
}

TEST_F(UserDefaultsTest, StandardStoreLivesUnderTheConfigFolder) {
    // The expected path is built from the environment, so XDG_CONFIG_HOME must be set when the
    // tests run.
    EXPECT_EQ(UserDefaults::standardFilePath(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + "/cadrel/preferences.json");
}
