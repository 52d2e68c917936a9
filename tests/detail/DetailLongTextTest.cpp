// Selecting a prompt whose body is outside text with no break opportunity (base64, a long token):
// the detail view shows, scrolls, copies and edits it without holding the window's thread, and
// what it copies and saves is the body as it is.
#include "app/detail/PromptBodyTextView.h"
#include "app/detail/PromptDetailView.h"
#include "app/detail/PromptTextPanel.h"
#include "tests/detail/DetailFixture.h"
#include "tests/support/LongTextProbe.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScrollBar>

namespace cadrel::test {
namespace {

class DetailLongTextTest : public DetailFixture {};

TEST_F(DetailLongTextTest, AMegabyteBodyWithNoBlankIsShownScrolledCopiedAndEditedAsItIs) {
    const QString blob = unbrokenText(1024 * 1024);
    const qint64 id = fake.addPrompt(account.userId, {{"title", "Blob"}, {"prompt", blob}});
    QCoro::waitFor(sync->pullDeltas());
    ASSERT_TRUE(store->prompt(id));

    // Selecting the prompt: the view is made, shown and painted with the loop turning, all within
    // the bound (the whole line laid out at once took minutes).
    const QDeadlineTimer deadline(30000);
    show(id);
    theme::LongTextEdit* body = view->textPanel()->body()->editor();
    PaintProbe* probe = PaintProbe::of(body);
    ASSERT_TRUE(probe->settles([&] { body->viewport()->update(); }, int(deadline.remainingTime()),
                               [&] { return body->text() == blob; }));
    EXPECT_EQ(view->textPanel()->body()->text(), blob);

    ASSERT_TRUE(
        probe->settles([&] { body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum()); }));
    body->selectAll();
    body->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), blob);

    view->beginInlineBodyEdit();
    theme::LongTextEdit* editor = view->textPanel()->inlineEditor();
    PaintProbe* editing = PaintProbe::of(editor);
    ASSERT_TRUE(editing->settles([&] {
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, "END");
    }));
    view->commitInlineBody();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(store->prompt(id)->promptText(), blob + "END");
    EXPECT_EQ(service(id).value("prompt").toString(), blob + "END");
}

} // namespace
} // namespace cadrel::test
