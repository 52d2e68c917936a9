// The application's own links go to xdg-open, whose failure (no browser, no mail program) is told
// to the caller; the desktop here is a stand-in xdg-open first on PATH.
#include "app/common/LinkOpener.h"
#include "tests/support/StandInDesktop.h"
#include "tests/support/WaitUntil.h"

#include <QPointer>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace cadrel::test {
namespace {

class LinkOpenerTest : public ::testing::Test {
protected:
    StandInDesktop desktop;
};

TEST_F(LinkOpenerTest, AnOpenerThatFailsIsToldAndOneThatOpensIsNot) {
    const QUrl url(QStringLiteral("https://cadrel.app/docs"));
    const struct {
        int exitCode;
        int failures;
    } cases[] = {{0, 0}, {3, 1}, {4, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        desktop.endWith(c.exitCode);
        QObject context;
        int failures = 0;
        QPointer<QProcess> watching = app::LinkOpener::open(url, &context, [&] { ++failures; });
        ASSERT_TRUE(watching);
        ASSERT_TRUE(waitUntil([&] { return watching.isNull(); }));
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(desktop.opened().value(desktop.opened().size() - 1), url.toString());
    }
}

// The window that asked is gone by the time the opener fails: nothing is said to it.
TEST_F(LinkOpenerTest, AFailureAfterTheAskerIsGoneIsDropped) {
    desktop.endWith(3);
    auto context = std::make_unique<QObject>();
    int failures = 0;
    QPointer<QProcess> watching = app::LinkOpener::open(QUrl(QStringLiteral("mailto:support@cadrel.app")),
                                                        context.get(), [&] { ++failures; });
    context.reset();
    ASSERT_TRUE(waitUntil([&] { return watching.isNull(); }));
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(desktop.opened(), QStringList{"mailto:support@cadrel.app"});
}

} // namespace
} // namespace cadrel::test
