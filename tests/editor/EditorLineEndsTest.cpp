// Text with Windows line ends (a file, a remote desktop, a virtual machine) goes into the editor's
// boxes as one line break per CR LF, and is saved and sent to the service with just those breaks.
#include "app/editor/PromptFormModel.h"
#include "tests/editor/PromptFormFixture.h"
#include "tests/support/WaitUntil.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QSignalSpy>

namespace cadrel::test {
namespace {

class EditorLineEndsTest : public PromptFormFixture {
protected:
    static void paste(theme::LongTextEdit* box, const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        box->setFocus();
        box->moveCursor(QTextCursor::End);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }
    QJsonObject onService(qint64 id) { return fake.prompt(account.userId, id).value_or(QJsonObject()); }
};

TEST_F(EditorLineEndsTest, PastedBodyAndSampleAreSavedAndSentWithOneBreakPerLineEnd) {
    auto form = newForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    type(form->titleField(), "Pasted");
    paste(form->bodyEditor(), "alpha\r\nbeta\r\ngamma");
    paste(form->outputEditor(), "first\r\n\r\nsecond\r\n");
    QSignalSpy saved(form.get(), &app::PromptFormView::saved);
    form->saveButton()->click();
    ASSERT_TRUE(saved.wait(kWaitMs));
    const qint64 id = saved.first().at(0).toLongLong();

    const QJsonObject sent = requestsTo("POST", "/api/prompts").first().json().toObject();
    EXPECT_EQ(sent.value("prompt").toString(), "alpha\nbeta\ngamma");
    EXPECT_EQ(sent.value("output").toString(), "first\n\nsecond\n");
    EXPECT_EQ(store->prompt(id)->promptText(), "alpha\nbeta\ngamma");
    EXPECT_EQ(onService(id).value("output").toString(), "first\n\nsecond\n");
}

// A stored body with CR LF and a line long enough to be cut for display: opened, one key typed,
// saved. Each CR LF stays one line break.
TEST_F(EditorLineEndsTest, AnOpenedBodyWithALongLineKeepsItsLineBreaksThroughAnEdit) {
    const QString longLine(3000, u'x');
    const core::CachedPromptPtr prompt =
        cachedFromService({{"title", "Long"}, {"prompt", "one\r\ntwo\r\n" + longLine}});
    app::PromptFormView form(prompt, services());
    form.resize(720, 640);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    theme::LongTextEdit* body = form.bodyEditor();
    body->setFocus();
    body->moveCursor(QTextCursor::End);
    QTest::keyClicks(body, "!");
    const QString expected = "one\ntwo\n" + longLine + "!";
    EXPECT_EQ(form.model().promptBody, expected);
    form.saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return onService(prompt->id()).value("prompt").toString() == expected; }))
        << onService(prompt->id()).value("prompt").toString().count(u'\n');
    EXPECT_EQ(store->prompt(prompt->id())->promptText(), expected);
}

// A stored body and sample with CR LF (imported from a file, saved by another system): the
// prompt opened in the form and only its title changed. The body and sample are saved and sent as
// they were stored, each CR LF kept; their editors are not filled again under the user's caret.
TEST_F(EditorLineEndsTest, AnOpenedBodyAndSampleNotEditedKeepTheirStoredLineEnds) {
    const QString body = "one\r\ntwo\r\n\r\nthree\r";
    const QString sample = "first\r\nsecond";
    const core::CachedPromptPtr prompt = cachedFromService(
        {{"title", "Stored"}, {"prompt", body}, {"outputType", "text"}, {"output", sample}});
    app::PromptFormView form(prompt, services());
    form.resize(720, 640);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.bodyEditor()->setFocus();
    QTextCursor caret = form.bodyEditor()->textCursor();
    caret.setPosition(4);
    form.bodyEditor()->setTextCursor(caret);
    type(form.titleField(), " again");
    EXPECT_EQ(form.bodyEditor()->textCursor().position(), 4) << "the body was not put in again";
    EXPECT_EQ(form.model().promptBody, body);
    form.saveButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return onService(prompt->id()).value("title").toString() == "Stored again"; }));
    EXPECT_EQ(onService(prompt->id()).value("prompt").toString(), body);
    EXPECT_EQ(onService(prompt->id()).value("output").toString(), sample);
    EXPECT_EQ(store->prompt(prompt->id())->promptText(), body);
}

} // namespace
} // namespace cadrel::test
