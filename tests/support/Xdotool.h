#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace cadrel::test {

// Keys and clicks sent through the test's X server, as a user's arrive; fails the test when
// xdotool does.
inline void xdotool(const QStringList& arguments) {
    QProcess process;
    process.start("xdotool", arguments);
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0);
}

// Types `text` into whatever has the keyboard focus.
inline void typeKeys(const QString& text) {
    xdotool({"type", "--delay", "15", text});
}

} // namespace cadrel::test
