// The application's own links go to xdg-open, whose failure (no browser, no mail program) is told
// to the caller; the desktop here is a stand-in xdg-open first on PATH.
#include "app/common/LinkOpener.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace cadrel::test {
namespace {

class LinkOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + path);
    }
    void TearDown() override { qputenv("PATH", path); }

    // An xdg-open that notes the address it was given and ends with `exitCode`.
    void desktopEnds(int exitCode) {
        QFile script(dir.filePath("xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                         .arg(dir.filePath("opened"))
                         .arg(exitCode)
                         .toUtf8());
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QString opened() {
        QFile file(dir.filePath("opened"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir dir;
    QByteArray path;
};

TEST_F(LinkOpenerTest, AnOpenerThatFailsIsToldAndOneThatOpensIsNot) {
    const QUrl url(QStringLiteral("https://cadrel.app/docs"));
    const struct {
        int exitCode;
        int failures;
    } cases[] = {{0, 0}, {3, 1}, {4, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        desktopEnds(c.exitCode);
        QObject context;
        int failures = 0;
        QPointer<QProcess> watching = app::LinkOpener::open(url, &context, [&] { ++failures; });
        ASSERT_TRUE(watching);
        ASSERT_TRUE(waitUntil([&] { return watching.isNull(); }));
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(opened(), url.toString());
    }
}

// The window that asked is gone by the time the opener fails: nothing is said to it.
TEST_F(LinkOpenerTest, AFailureAfterTheAskerIsGoneIsDropped) {
    desktopEnds(3);
    auto context = std::make_unique<QObject>();
    int failures = 0;
    QPointer<QProcess> watching = app::LinkOpener::open(QUrl(QStringLiteral("mailto:support@cadrel.app")),
                                                        context.get(), [&] { ++failures; });
    context.reset();
    ASSERT_TRUE(waitUntil([&] { return watching.isNull(); }));
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(opened(), "mailto:support@cadrel.app");
}

} // namespace
} // namespace cadrel::test
