#include "app/platform/ClipboardSelectionReader.h"
#include "app/platform/InstanceRequest.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using cadrel::app::ClipboardSelectionReader;
using cadrel::app::InstanceRequest;

namespace {

// Makes another X client the owner of PRIMARY holding the text, as a selection made in another
// application would. xclip stays in the background serving it until the X server goes away.
void selectInAnotherProgram(const QString& text) {
    QProcess xclip;
    xclip.setStandardOutputFile(QProcess::nullDevice());
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-i")});
    ASSERT_TRUE(xclip.waitForStarted(20000)) << xclip.errorString().toStdString();
    xclip.write(text.toUtf8());
    xclip.closeWriteChannel();
    ASSERT_TRUE(xclip.waitForFinished(20000));
    ASSERT_EQ(xclip.exitCode(), 0) << xclip.readAllStandardError().toStdString();
}

} // namespace

TEST(ClipboardSelectionReader, ReadsWhatAnotherProgramSelected) {
    const ClipboardSelectionReader reader;
    const QString first = QStringLiteral("Summarise this:\n  the selected paragraph ");
    selectInAnotherProgram(first);
    // The owner takes the selection as it goes into the background: wait for it to show.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reader.selectedText() == first; }, 20000))
        << reader.selectedText().toStdString();

    const QString second = QStringLiteral("a newer selection");
    selectInAnotherProgram(second);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reader.selectedText() == second; }, 20000))
        << reader.selectedText().toStdString();

    const InstanceRequest request = InstanceRequest::fromCommandLine(
        {QStringLiteral("CadrelMac"), QString::fromLatin1(InstanceRequest::saveSelectionOption)}, reader);
    EXPECT_TRUE(request.saveSelection);
    EXPECT_EQ(request.selectedText, second);
}
