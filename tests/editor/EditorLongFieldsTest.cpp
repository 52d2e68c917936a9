// A title or description stored longer than a line field holds by default (written by another
// program or device) comes back whole when the prompt is saved from the form.
#include "tests/editor/PromptFormFixture.h"
#include "tests/support/WaitUntil.h"

#include <QLineEdit>
#include <QPushButton>

namespace cadrel::test {
namespace {

class EditorLongFieldsTest : public PromptFormFixture {};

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

} // namespace
} // namespace cadrel::test
