// The editor's body and sample output hold outside text with no break opportunity (base64, a
// model repeating one word) without holding the window's thread, and save it as it is.
#include "app/editor/PromptFormController.h"
#include "app/editor/PromptFormModel.h"
#include "tests/editor/PromptFormFixture.h"
#include "tests/support/LongTextProbe.h"
#include "tests/support/WaitUntil.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

namespace cadrel::test {
namespace {

// Adds nothing to PromptFormFixture; the name of its own groups these tests apart from others on
// the same fixture.
class EditorLongTextTest : public PromptFormFixture {};

TEST_F(EditorLongTextTest, AMegabyteBodyWithNoBlankIsPastedScrolledTypedAndSavedAsItIs) {
    const core::CachedPromptPtr prompt = cachedFromService({{"title", "Blob"}, {"prompt", "Body"}});
    app::PromptFormView form(prompt, services());
    form.resize(900, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    theme::LongTextEdit* body = form.bodyEditor();
    PaintProbe* probe = PaintProbe::of(body);
    const QString blob = unbrokenText(1024 * 1024);
    body->setFocus();
    // With the whole text selected the paste replaces "Body"; otherwise the model would hold both
    // texts and the comparison with blob would fail.
    body->selectAll();
    QGuiApplication::clipboard()->setText(blob);

    ASSERT_TRUE(probe->settles([&] { QTest::keyClick(body, Qt::Key_V, Qt::ControlModifier); }));
    EXPECT_EQ(form.model().promptBody, blob);
    ASSERT_TRUE(
        probe->settles([&] { body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum()); }));
    ASSERT_TRUE(probe->settles([&] {
        body->moveCursor(QTextCursor::End);
        QTest::keyClicks(body, "END");
    }));
    EXPECT_EQ(form.model().promptBody, blob + "END");

    // Copying takes the text back out of the editor, so a line break put in for display would show
    // up here even if the model were right.
    body->selectAll();
    body->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), blob + "END");

    form.saveButton()->click();
    // The prompt is looked up by id on each poll, so the check passes as soon as the local store
    // holds the pasted text with "END" after it.
    ASSERT_TRUE(waitUntil([&] { return store->prompt(prompt->id())->promptText() == blob + "END"; }));
}

// A sample streamed by AI Generate as one unbroken word goes in as it comes, the window live.
TEST_F(EditorLongTextTest, AStreamedSampleWithNoBlankKeepsTheWindowLive) {
    auto form = newForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    type(form->titleField(), "Stream");
    form->bodyEditor()->setPlainText("Repeat one word");
    // The popover starts from this default model, so it is set before generateButton is clicked.
    settings->setAiDefaultModel("openai/gpt-4o-mini");
    form->generateButton()->click();
    form->generateSetup()->findChild<QPushButton*>("generate")->click();
    // run() gives null when nothing was started, so a Generate click without effect ends the test
    // here instead of crashing at send().
    ASSERT_NE(source.run(), nullptr);

    const QString sample = unbrokenText(512 * 1024, 7);
    constexpr qsizetype kPart = 2000;
    PaintProbe* probe = PaintProbe::of(form->outputEditor());
    ASSERT_TRUE(probe->settles(
        [&] {
            // mid() shortens the last piece to what is left, so no length loses text: 5000
            // characters would go out as 2000, 2000 and 1000.
            for (qsizetype at = 0; at < sample.size(); at += kPart) {
                source.run()->send(sample.mid(at, kPart));
                QCoreApplication::processEvents();
            }
        },
        30000, [&] { return form->outputEditor()->text() == sample; }));
    source.run()->finish();
    EXPECT_EQ(form->model().outputText, sample);
}

} // namespace
} // namespace cadrel::test
