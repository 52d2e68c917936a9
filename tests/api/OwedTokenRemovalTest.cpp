#include "core/api/OwedTokenRemoval.h"
#include "tests/support/SmallDisk.h"

#include <QTemporaryDir>

#include <functional>
#include <unistd.h>

#include <gtest/gtest.h>

using cadrel::core::OwedTokenRemoval;

namespace {

const QString oldToken = QStringLiteral("eyJ.old-session");
const QString newToken = QStringLiteral("eyJ.new-session");
const QString otherToken = QStringLiteral("eyJ.another");

} // namespace

// What each record owes, read back from the disk the way another program of the session reads it.
TEST(OwedTokenRemoval, ARecordOwesExactlyWhatItSaysAndNoMoreThanItCanTell) {
    struct Case {
        const char* name;
        std::function<OwedTokenRemoval()> make;
        bool oldOwed, newOwed, otherOwed;
    };
    const auto fromText = [](const QByteArray& text) {
        return [text] { return OwedTokenRemoval::parse(text); };
    };
    const QList<Case> cases{
        // An earlier version's record, or one cut short, named no token: whatever is kept.
        {"a bare record", fromText("owed\n"), true, true, true},
        {"an empty file", fromText(""), true, true, true},
        {"a line this version cannot read",
         fromText("owed\nsigned-out " + OwedTokenRemoval::fingerprint(oldToken) + "\nsigned-out ???\n"), true,
         true, true},
        {"one signed-out token",
         [] {
             OwedTokenRemoval owed;
             owed.signedOut({OwedTokenRemoval::fingerprint(oldToken)}, false);
             return owed;
         },
         true, false, false},
        {"a sign-in since",
         [] {
             OwedTokenRemoval owed;
             owed.signedOut({OwedTokenRemoval::fingerprint(oldToken)}, false);
             owed.signedIn(newToken);
             return owed;
         },
         true, false, false},
        {"a bare record and a sign-in since",
         [] {
             OwedTokenRemoval owed = OwedTokenRemoval::parse("owed\n");
             owed.signedIn(newToken);
             return owed;
         },
         true, false, true},
        // The session signed in since is signed out too, while what was kept before is still
        // unknown: the sign-in no longer spares anything.
        {"a sign-in since, signed out before the kept token was known",
         [] {
             OwedTokenRemoval owed = OwedTokenRemoval::parse("owed\n");
             owed.signedIn(newToken);
             owed.signedIn(otherToken);
             owed.signedOut({OwedTokenRemoval::fingerprint(newToken)}, true);
             return owed;
         },
         true, true, true},
        // Left naming no signed-out token, it is read as a bare record sparing the sign-in.
        {"the same token signed in again",
         [] {
             OwedTokenRemoval owed;
             owed.signedOut({OwedTokenRemoval::fingerprint(oldToken)}, false);
             owed.signedIn(oldToken);
             return owed;
         },
         false, true, true},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("nested/sign-out-owed");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make().writeTo(path));
        const std::optional<OwedTokenRemoval> read = OwedTokenRemoval::readFrom(path);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->owes(oldToken), c.oldOwed);
        EXPECT_EQ(read->owes(newToken), c.newOwed);
        EXPECT_EQ(read->owes(otherToken), c.otherOwed);
        // Tokens are named by fingerprint only.
        EXPECT_FALSE(read->serialized().contains("eyJ"));
    }
    EXPECT_FALSE(OwedTokenRemoval::readFrom(dir.filePath("none")));
}

// What this run owes and what the marker says, taken together, owe what either owes.
TEST(OwedTokenRemoval, TwoRecordsTogetherOweWhatEitherOwes) {
    OwedTokenRemoval named;
    named.signedOut({OwedTokenRemoval::fingerprint(oldToken)}, false);
    OwedTokenRemoval bare = OwedTokenRemoval::parse("owed\n");
    bare.signedIn(newToken);
    OwedTokenRemoval bareSparingOther = OwedTokenRemoval::parse("owed\n");
    bareSparingOther.signedIn(otherToken);

    OwedTokenRemoval both = named;
    both += bare;
    EXPECT_TRUE(both.owes(oldToken));
    EXPECT_FALSE(both.owes(newToken));
    EXPECT_TRUE(both.owes(otherToken));

    both += bareSparingOther;
    EXPECT_TRUE(both.owes(newToken));
    EXPECT_TRUE(both.owes(otherToken));
}

// A record that cannot be written on a full disk leaves the one before it whole (an emptied record
// would owe every kept token, a cut one anything at all), and says so.
TEST(OwedTokenRemoval, ARecordWrittenOnAFullDiskLeavesTheOneBeforeWhole) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file system of its own needs root to mount";
    QTemporaryDir place;
    cadrel::test::SmallDisk disk(place.filePath("config"));
    ASSERT_TRUE(disk.mounted());
    const QString path = place.filePath("config/sign-out-owed");
    OwedTokenRemoval before;
    before.signedOut({OwedTokenRemoval::fingerprint("first")}, false);
    ASSERT_TRUE(before.writeTo(path));
    ASSERT_TRUE(disk.fill());

    OwedTokenRemoval after = before;
    after.signedIn("second");
    EXPECT_FALSE(after.writeTo(path));
    const std::optional<OwedTokenRemoval> read = OwedTokenRemoval::readFrom(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->serialized(), before.serialized());
}
