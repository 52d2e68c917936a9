#include "share-extension/ShareCommandLine.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace cadrel::app;
using Item = ShareCommandLine::Item;
using Kind = ShareCommandLine::Item::Kind;

namespace {

ShareCommandLine parse(QStringList arguments) {
    arguments.prepend(QStringLiteral("CadrelShareExtension"));
    return ShareCommandLine::parse(arguments);
}

} // namespace

TEST(ShareCommandLine, ItemsKeepTheirOrderAndKind) {
    struct Case {
        QStringList arguments;
        QList<Item> items;
    };
    const QList<Case> cases{
        {{}, {}},
        {{"-"}, {{Kind::standardInput, {}}}},
        {{"notes.txt", "--text", "hello", "-"},
         {{Kind::file, "notes.txt"}, {Kind::text, "hello"}, {Kind::standardInput, {}}}},
        {{"--text=a=b", "--text", "--text"}, {{Kind::text, "a=b"}, {Kind::text, "--text"}}},
        {{"--text", ""}, {{Kind::text, ""}}},
        {{"--", "-", "--text"}, {{Kind::file, "-"}, {Kind::file, "--text"}}},
        {{"dir/with space.md"}, {{Kind::file, "dir/with space.md"}}},
    };
    for (const Case& c : cases) {
        const ShareCommandLine line = parse(c.arguments);
        EXPECT_FALSE(line.error) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.items, c.items) << c.arguments.join(' ').toStdString();
    }
}

TEST(ShareCommandLine, UnusableArgumentsAreNamed) {
    EXPECT_EQ(parse({"--text"}).error, "--text needs the text to share");
    EXPECT_EQ(parse({"a.txt", "--frobnicate"}).error, "unknown option '--frobnicate'");
    EXPECT_EQ(parse({"-x"}).error, "unknown option '-x'");
}

TEST(ShareCommandLine, HelpAndVersion) {
    EXPECT_TRUE(parse({"--help"}).helpRequested);
    EXPECT_TRUE(parse({"-h"}).helpRequested);
    EXPECT_TRUE(parse({"--version"}).versionRequested);
    EXPECT_TRUE(ShareCommandLine::usage().contains("CadrelShareExtension -"));
}

// The program itself: help needs no display, and a wrong argument ends it before any sheet opens.
TEST(ShareProgram, HelpAndUsageErrorsExitAtOnce) {
    const QString program =
        QCoreApplication::applicationDirPath() + "/../share-extension/CadrelShareExtension";
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    struct Case {
        QStringList arguments;
        int exitCode;
        QByteArray output; // on standard output, or on standard error for a failure
    };
    const QList<Case> cases{
        {{"--help"}, 0, "Usage: CadrelShareExtension"},
        {{"--version"}, 0, "CadrelShareExtension "},
        {{"notes.txt", "--frobnicate"}, 2, "CadrelShareExtension: unknown option '--frobnicate'"},
    };
    for (const Case& c : cases) {
        QProcess process;
        process.start(program, c.arguments);
        ASSERT_TRUE(process.waitForFinished(30'000));
        EXPECT_EQ(process.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString();
        const QByteArray output =
            c.exitCode == 0 ? process.readAllStandardOutput() : process.readAllStandardError();
        EXPECT_TRUE(output.contains(c.output)) << output.toStdString();
    }
}
