/*
 * Checks how the share program's arguments become an ordered list of items to share, first by
 * calling the parser directly and then by running the built program. The parser tests are tables
 * of arguments and expected items, with a flag that tells whether standard input is a terminal.
 * The program tests look at what a caller sees: the exit code and which output stream carries the
 * message.
 */
#include "share-extension/ShareCommandLine.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace cadrel::app;
using Item = ShareCommandLine::Item;
using Kind = ShareCommandLine::Item::Kind;

namespace {

// Started from a terminal unless `inputIsTerminal` says standard input is a pipe or a file.
ShareCommandLine parse(QStringList arguments, bool inputIsTerminal = true) {
    // The parser expects the program's name first, as in argv, and skips it; without this the
    // first real argument would be lost.
    arguments.prepend(QStringLiteral("CadrelShareExtension"));
    return ShareCommandLine::parse(arguments, inputIsTerminal);
}

} // namespace

TEST(ShareCommandLine, ItemsKeepTheirOrderAndKind) {
    struct Case {
        QStringList arguments;
        QList<Item> items;
    };
    // --text takes the next argument as it is, so "--text --text" shares the text "--text", and
    // "--text=a=b" is cut at the first equals sign only. Empty text still counts as an item. After
    // "--" everything is a file name, even "-". In the Qt row, -platform and --display each
    // swallow the following argument, while -reverse and -style=fusion do not.
    const QList<Case> cases{
        {{}, {}},
        {{"-"}, {{Kind::standardInput, {}}}},
        {{"notes.txt", "--text", "hello", "-"},
         {{Kind::file, "notes.txt"}, {Kind::text, "hello"}, {Kind::standardInput, {}}}},
        {{"--text=a=b", "--text", "--text"}, {{Kind::text, "a=b"}, {Kind::text, "--text"}}},
        {{"--text", ""}, {{Kind::text, ""}}},
        {{"--", "-", "--text"}, {{Kind::file, "-"}, {Kind::file, "--text"}}},
        {{"dir/with space.md"}, {{Kind::file, "dir/with space.md"}}},
        // Qt's own options are left to Qt, with their values.
        {{"-platform", "offscreen", "a.txt", "--display", ":1", "-reverse", "-style=fusion", "-"},
         {{Kind::file, "a.txt"}, {Kind::standardInput, {}}}},
    };
    for (const Case& c : cases) {
        const ShareCommandLine line = parse(c.arguments);
        EXPECT_FALSE(line.error) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.items, c.items) << c.arguments.join(' ').toStdString();
    }
}

// "echo hi | CadrelShareExtension" shares "hi": with no item named, piped text is the item.
TEST(ShareCommandLine, PipedInputIsSharedWhenNothingElseIsNamed) {
    struct Case {
        QStringList arguments;
        bool inputIsTerminal;
        QList<Item> items;
    };
    // Piped input is added only when the arguments name no item. Qt's options do not count as
    // items, so "-platform offscreen" still shares the pipe, while a file or --text leaves it out.
    // An explicit "-" gives one item, not two, when input is piped.
    const QList<Case> cases{
        {{}, false, {{Kind::standardInput, {}}}},
        {{"-platform", "offscreen"}, false, {{Kind::standardInput, {}}}},
        {{"-"}, false, {{Kind::standardInput, {}}}},
        {{"notes.txt"}, false, {{Kind::file, "notes.txt"}}},
        {{"--text", "hello"}, false, {{Kind::text, "hello"}}},
        // At a terminal nothing was piped: the sheet says nothing was shared instead of waiting.
        {{}, true, {}},
        {{"-"}, true, {{Kind::standardInput, {}}}},
    };
    for (const Case& c : cases) {
        const ShareCommandLine line = parse(c.arguments, c.inputIsTerminal);
        EXPECT_FALSE(line.error) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.items, c.items)
            << c.arguments.join(' ').toStdString() << " terminal " << c.inputIsTerminal;
    }
}

TEST(ShareCommandLine, UnusableArgumentsAreNamed) {
    EXPECT_EQ(parse({"--text"}).error, "--text needs the text to share");
    EXPECT_EQ(parse({"a.txt", "--frobnicate"}).error, "unknown option '--frobnicate'");
    EXPECT_EQ(parse({"-x"}).error, "unknown option '-x'");
    // A Qt option that needs a value is checked here too: as the last argument it has nothing to
    // take, and that is an error.
    EXPECT_EQ(parse({"a.txt", "-platform"}).error, "-platform needs a value");
}

TEST(ShareCommandLine, HelpAndVersion) {
    EXPECT_TRUE(parse({"--help"}).helpRequested);
    EXPECT_TRUE(parse({"-h"}).helpRequested);
    EXPECT_TRUE(parse({"--version"}).versionRequested);
    EXPECT_TRUE(ShareCommandLine::usage().contains("CadrelShareExtension -"));
}

// The program itself: help and a wrong argument end it before any sheet opens, with or without a
// display (without one, Qt would abort the program if it were asked to connect).
TEST(ShareProgram, HelpAndUsageErrorsExitAtOnce) {
    const QString program =
        QCoreApplication::applicationDirPath() + "/../share-extension/CadrelShareExtension";
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    // The exit code that the failing rows of the table expect; it also selects the extra check for
    // the usage text below.
    constexpr int usageError = 2;
    struct Case {
        QStringList arguments;
        int exitCode;
        QByteArray output; // on standard output, or on standard error for a failure
    };
    const QList<Case> cases{
        {{"--help"}, 0, "Usage: CadrelShareExtension"},
        {{"--version"}, 0, "CadrelShareExtension "},
        {{"notes.txt", "--frobnicate"}, 2, "CadrelShareExtension: unknown option '--frobnicate'"},
        {{"--bogus"}, 2, "CadrelShareExtension: unknown option '--bogus'"},
    };
    // QT_QPA_PLATFORM is removed as well, because a platform such as offscreen would let Qt start
    // without a display and the run would prove nothing.
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        noDisplay.remove(name);
    for (const bool withDisplay : {true, false}) {
        for (const Case& c : cases) {
            QProcess process;
            if (!withDisplay)
                process.setProcessEnvironment(noDisplay);
            process.start(program, c.arguments);
            // A program that opened its sheet would wait for the user and run into this limit.
            ASSERT_TRUE(process.waitForFinished(30'000));
            const std::string what =
                c.arguments.join(' ').toStdString() + (withDisplay ? "" : ", no display");
            // Checked apart from the exit code, because a program that aborts has no meaningful
            // one.
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << what;
            EXPECT_EQ(process.exitCode(), c.exitCode) << what;
            // Requested help and version text belong on standard output, errors on standard error,
            // so a message on the wrong stream fails the check.
            const QByteArray output =
                c.exitCode == 0 ? process.readAllStandardOutput() : process.readAllStandardError();
            EXPECT_TRUE(output.contains(c.output)) << output.toStdString();
            if (c.exitCode == usageError) {
                // After naming the bad argument, a usage error also prints the usage text.
                EXPECT_TRUE(output.contains("Usage: CadrelShareExtension")) << what;
            }
        }
    }
}
