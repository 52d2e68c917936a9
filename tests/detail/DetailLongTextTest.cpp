// Selecting a prompt whose body is outside text with no break opportunity (base64, a long token):
// the detail view shows, scrolls, copies and edits it without holding the window's thread, and
// what it copies and saves is the body as it is.
#include "app/detail/DetailHeader.h"
#include "app/detail/PromptBodyTextView.h"
#include "app/detail/PromptDetailView.h"
#include "app/detail/PromptTextPanel.h"
#include "tests/detail/DetailFixture.h"
#include "tests/support/LongTextProbe.h"
#include "theme/LongTextEdit.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLabel>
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

// A description that is one megabyte with no blank: the header shows its start at once, and the
// field a double click opens holds all of it, takes keys and saves it with them, exactly.
TEST_F(DetailLongTextTest, AMegabyteDescriptionWithNoBlankIsShownAndEditedAsItIs) {
    const QString blob = unbrokenText(1024 * 1024, 62);
    const qint64 id =
        fake.addPrompt(account.userId, {{"title", "Blob"}, {"description", blob}, {"prompt", "Body"}});
    QCoro::waitFor(sync->pullDeltas());
    ASSERT_TRUE(store->prompt(id));

    const QDeadlineTimer deadline(30000);
    show(id);
    QLabel* label = view->header()->descriptionLabel();
    auto* probe = new PaintProbe(label);
    ASSERT_TRUE(probe->settles([&] { label->update(); }, int(deadline.remainingTime())));
    EXPECT_TRUE(label->text().startsWith(blob.left(32)));

    QTest::mouseDClick(label, Qt::LeftButton);
    auto* field = view->header()->descriptionField();
    ASSERT_TRUE(view->header()->isEditingDescription());
    EXPECT_EQ(view->header()->descriptionDraft(), blob);
    PaintProbe* editing = PaintProbe::of(field);
    ASSERT_TRUE(editing->settles(
        [&] {
            field->setFocus();
            field->moveCursor(QTextCursor::End);
            QTest::keyClicks(field, "END");
        },
        int(deadline.remainingTime())));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(store->prompt(id)->promptDescription(), blob + "END");
    EXPECT_EQ(service(id).value("description").toString(), blob + "END");
}

} // namespace
} // namespace cadrel::test
