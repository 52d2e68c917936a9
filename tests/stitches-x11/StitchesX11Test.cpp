/*
 * Drives the list and detail panes with simulated mouse and keyboard input in a real window, from
 * an empty list to a copied text. The clicks go through the fixture's model and client to the fake
 * service, so the test can compare what is on screen, what was sent and what lands on the
 * clipboard. A separate process reads the clipboard, and the window is finally saved as a picture
 * in the light and the dark palette.
 */
#include "tests/stitches/StitchesFixture.h"

#include "app/stitches/StitchDetail.h"
#include "app/stitches/StitchPromptPicker.h"
#include "app/stitches/StitchVariablesCard.h"
#include "app/stitches/StitchesDetailPane.h"
#include "app/stitches/StitchesListPane.h"
#include "theme/SystemColors.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>

namespace cadrel::test {
namespace {

class StitchesX11Test : public StitchesFixture {
protected:
    // The panes were built on the fixture's model and services, so the window goes before the base
    // class tears those down. The palette is application-wide and the test leaves it dark; without
    // the reset it would carry over to later tests.
    void TearDown() override {
        delete host;
        QApplication::setPalette(theme::SystemColors::lightPalette());
        StitchesFixture::TearDown();
    }

    // On a timeout the marker text is returned, so the failed comparison names the cause instead
    // of showing an empty string.
    QString clipboardViaXclip() {
        QProcess xclip;
        xclip.start("xclip", {"-o", "-selection", "clipboard"});
        // This process owns the clipboard: it answers xclip only while its event loop runs.
        if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 5000))
            return "<xclip timed out>";
        return QString::fromUtf8(xclip.readAllStandardOutput());
    }

    // Where the picker draws the row of this prompt, in its list's viewport; null when not listed.
    QRect pickerRow(app::StitchPromptPicker* picker, qint64 id) {
        const qsizetype at = picker->visibleIds().indexOf(id);
        if (at < 0)
            return {};
        QListView* list = picker->listView();
        const QModelIndex index = list->model()->index(int(at), 0);
        // Scroll first: the rectangle is relative to the viewport and shifts with the scroll
        // position.
        list->scrollTo(index);
        return list->visualRect(index);
    }

    QWidget* host = nullptr;
};

TEST_F(StitchesX11Test, BuildAStitchOfThreeFromThePickerFillAVariableAndCopyTheChain) {
    QApplication::setPalette(theme::SystemColors::lightPalette());
    host = new QWidget;
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* list = new app::StitchesListPane(services(), *model, host);
    auto* detail = new app::StitchesDetailPane(services(), *model, host);
    layout->addWidget(list, 1);
    layout->addWidget(detail, 2);
    host->resize(1100, 720);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->contentState() == "empty"; }, kStitchWaitMs));

    QTest::mouseClick(list->newButton(), Qt::LeftButton);
    app::StitchPromptPicker* picker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (picker = host->findChild<app::StitchPromptPicker*>()) && picker->isVisible(); },
        kStitchWaitMs));
    // The chain must follow the order of the clicks, not that of the library: body is clicked
    // last, so its badge reads 3 and it ends the ids sent.
    for (qint64 id : {outro, intro, body}) {
        const QRect row = pickerRow(picker, id);
        ASSERT_FALSE(row.isNull());
        QTest::mouseClick(picker->listView()->viewport(), Qt::LeftButton, {}, row.center());
    }
    EXPECT_EQ(picker->badgeText(body), "3");
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->detail() && !model->isLoadingList(); }, kStitchWaitMs));
    const QList<FakeRequest> posts = received("POST", "/api/stitches");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.first().json().toObject().value("promptIds").toArray(), (QJsonArray{outro, intro, body}));

    app::StitchDetail* view = detail->detail();
    QLineEdit* audience = view->variablesCard()->field("audience");
    ASSERT_TRUE(audience);
    QTest::mouseClick(audience, Qt::LeftButton);
    QTest::keyClicks(audience, "engineers");
    QTest::mouseClick(view->variablesCard()->chips("tone/formal/casual").first(), Qt::LeftButton);
    QTest::mouseClick(view->copyButton(), Qt::LeftButton);
    // The topic field was never filled, so its placeholder stays in the copied text, while
    // audience is replaced in both prompts that use it.
    EXPECT_EQ(clipboardViaXclip(),
              "Sign off.\n\nWrite for engineers in a formal tone.\n\nExplain {{topic}} to engineers.");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !received("POST", "/api/stitches/" + QByteArray::number(view->stitch().id) + "/copy")
                        .isEmpty();
        },
        kStitchWaitMs));

    const QString shots = qEnvironmentVariable("CADREL_SCREENSHOTS", QDir::tempPath());
    EXPECT_TRUE(host->grab().save(shots + "/cadrel-stitches-light.png"));
    QApplication::setPalette(theme::SystemColors::darkPalette());
    // Runs the event loop so the widgets can take up the new palette before the second picture.
    QTest::qWait(100);
    EXPECT_TRUE(host->grab().save(shots + "/cadrel-stitches-dark.png"));
}

} // namespace
} // namespace cadrel::test
