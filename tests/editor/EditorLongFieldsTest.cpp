// A title or description longer than a line field holds by default comes back whole when the
// prompt is saved from the form: stored longer (written by another program or device), or pasted.
#include "app/editor/PromptFormModel.h"
#include "tests/editor/PromptFormFixture.h"
#include "tests/support/DiscardQuestion.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace cadrel::test {
namespace {

class EditorLongFieldsTest : public PromptFormFixture {
protected:
    // What a user pastes: words, then a run with no break opportunity (a token, base64).
    static QString pastedText(qsizetype size, QChar letter) {
        QString text;
        while (text.size() < size / 2)
            text += QStringLiteral("summarise the paper in plain words ");
        while (text.size() < size)
            text += letter;
        return text;
    }

    // Keys go where the user's keys go: to the widget that has the focus.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QTest::keyClick(focused, Qt::Key(key), modifiers);
    }

    static void pasteInto(QLineEdit* field, const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        field->setFocus();
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
        press(Qt::Key_End);
        press(Qt::Key_V, Qt::ControlModifier);
    }
};

TEST_F(EditorLongFieldsTest, ALongTitleAndDescriptionAreSavedWholeWhenOnlyTheBodyChanged) {
    const QString title = QString(40000, u't') + QStringLiteral(" title end");
    const QString description = QString(50000, u'd') + QStringLiteral(" description end");
    const core::CachedPromptPtr prompt =
        cachedFromService({{"title", title}, {"description", description}, {"prompt", "Body"}});
    app::PromptFormView form(prompt, services());
    form.resize(720, 640);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.titleField()->text(), title);
    theme::LongTextEdit* body = form.bodyEditor();
    body->setFocus();
    body->moveCursor(QTextCursor::End);
    QTest::keyClicks(body, " more");
    form.saveButton()->click();
    const auto onService = [&] { return fake.prompt(account.userId, prompt->id()).value_or(QJsonObject()); };
    ASSERT_TRUE(waitUntil([&] { return onService().value("prompt").toString() == "Body more"; }));
    EXPECT_EQ(onService().value("title").toString(), title);
    EXPECT_EQ(onService().value("description").toString(), description);
    EXPECT_EQ(store->prompt(prompt->id())->title(), title);
    EXPECT_EQ(store->prompt(prompt->id())->promptDescription().value_or(QString()), description);
}

// A title and a description of 100,000 characters pasted into a new prompt's form, a key typed at
// the end of the title, then saved: the service is sent, and the store and the service keep, every
// character; what the title field copies is the whole title too.
TEST_F(EditorLongFieldsTest, APastedHundredThousandCharacterTitleAndDescriptionAreSavedAndSentWhole) {
    auto form = newForm();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const QString pastedTitle = pastedText(100000, u'T');
    const QString pastedDescription = pastedText(100000, u'D');

    type(form->titleField(), "Draft: ");
    pasteInto(form->titleField(), pastedTitle);
    press(Qt::Key_End);
    press(Qt::Key_Exclam, Qt::ShiftModifier);
    const QString title = "Draft: " + pastedTitle + "!";
    EXPECT_EQ(form->titleField()->text(), title);
    EXPECT_EQ(form->model().title, title);
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), title);

    form->findChild<QToolButton*>(QStringLiteral("disclosure"))->click();
    ASSERT_TRUE(waitUntil([&] { return form->descriptionField()->isVisible(); }));
    pasteInto(form->descriptionField(), pastedDescription);
    form->bodyEditor()->setFocus();
    QTest::keyClicks(form->bodyEditor(), "Body");

    QSignalSpy saved(form.get(), &app::PromptFormView::saved);
    form->saveButton()->click();
    ASSERT_TRUE(saved.wait(kWaitMs));
    const qint64 id = saved.first().at(0).toLongLong();
    const QJsonObject sent = requestsTo("POST", "/api/prompts").first().json().toObject();
    EXPECT_EQ(sent.value("title").toString(), title);
    EXPECT_EQ(sent.value("description").toString(), pastedDescription);
    EXPECT_EQ(store->prompt(id)->title(), title);
    EXPECT_EQ(store->prompt(id)->promptDescription().value_or(QString()), pastedDescription);
    const QJsonObject kept = fake.prompt(account.userId, id).value_or(QJsonObject());
    EXPECT_EQ(kept.value("title").toString(), title);
    EXPECT_EQ(kept.value("description").toString(), pastedDescription);
}

// The form's keys act in a pasted title of 100,000 characters as in a short one: Escape asks before
// the form is closed, the question's own Escape closes only the question and leaves every character,
// and Return saves the prompt with the whole title.
TEST_F(EditorLongFieldsTest, EscapeAndReturnInAPastedLongTitleActAsInAShortOne) {
    auto form = newForm();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const QString pasted = pastedText(100000, u'K');
    form->bodyEditor()->setFocus();
    QTest::keyClicks(form->bodyEditor(), "Body");
    pasteInto(form->titleField(), pasted);
    QSignalSpy cancelled(form.get(), &app::PromptFormView::cancelled);

    press(Qt::Key_Escape);
    QMessageBox* box = shownDiscardQuestion();
    ASSERT_NE(box, nullptr);
    box->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == box; }));
    QTest::keyClick(box, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !box->isVisible(); }));
    EXPECT_EQ(cancelled.count(), 0);
    form->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == form.get(); }));
    EXPECT_EQ(form->titleField()->text(), pasted);

    form->titleField()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return form->titleField()->hasFocus(); }));
    QSignalSpy saved(form.get(), &app::PromptFormView::saved);
    press(Qt::Key_Return);
    ASSERT_TRUE(saved.wait(kWaitMs));
    EXPECT_EQ(requestsTo("POST", "/api/prompts").first().json().toObject().value("title").toString(), pasted);
    EXPECT_EQ(store->prompt(saved.first().at(0).toLongLong())->title(), pasted);
}

} // namespace
} // namespace cadrel::test
