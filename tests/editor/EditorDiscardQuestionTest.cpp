// What is typed in the prompt form is never dropped without asking: every way of closing a form
// with changes asks first, the question's own Escape and Return leave the form as it was, and only
// its "Discard" closes the form. A form without changes closes at once, as before.
#include "app/editor/PromptEditorSheets.h"
#include "app/editor/PromptFormController.h"
#include "app/editor/PromptFormModel.h"
#include "tests/editor/PromptFormFixture.h"
#include "tests/support/DiscardQuestion.h"
#include "tests/support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <functional>

namespace cadrel::test {
namespace {

class EditorDiscardQuestionTest : public PromptFormFixture {
protected:
    std::unique_ptr<app::PromptFormView> shownForm(std::unique_ptr<app::PromptFormView> form) {
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }

    // The question a form asks before it throws away what was typed, once it is shown.
    static QMessageBox* question() {
        QMessageBox* box = shownDiscardQuestion();
        // Keys go to the question once it is the active window, as a window manager makes it.
        if (box) {
            box->activateWindow();
            EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == box; }));
        }
        return box;
    }

    static QAbstractButton* button(QMessageBox* box, const QString& text) {
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
};

TEST_F(EditorDiscardQuestionTest, EveryCloseOfAFormWithTypedTextAsksAndOnlyDiscardCloses) {
    auto form = shownForm(newForm());
    type(form->titleField(), "Weekly digest");
    form->bodyEditor()->setFocus();
    QTest::keyClicks(form->bodyEditor(), "Summarise the week");
    QSignalSpy cancelled(form.get(), &app::PromptFormView::cancelled);
    QToolButton* close = form->findChild<QToolButton*>(QStringLiteral("close"));
    ASSERT_NE(close, nullptr);

    const std::pair<const char*, std::function<void()>> closes[] = {
        {"Escape", [&] { QTest::keyClick(form->bodyEditor(), Qt::Key_Escape); }},
        {"close button", [&] { close->click(); }},
        {"Cancel", [&] { form->cancelButton()->click(); }},
    };
    for (const auto& [name, closeForm] : closes) {
        SCOPED_TRACE(name);
        closeForm();
        QMessageBox* box = question();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Discard this new prompt?");
        QPointer<QMessageBox> alive(box);
        // Return presses neither "Discard" nor "Keep Editing".
        for (QAbstractButton* b : box->buttons()) {
            b->setFocus();
            QTest::keyClick(b, Qt::Key_Return);
            QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier);
            QCoreApplication::processEvents();
            ASSERT_TRUE(alive && alive->isVisible()) << b->text().toStdString();
        }
        // Escape closes only the question.
        QTest::keyClick(box, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !alive || !alive->isVisible(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(cancelled.count(), 0);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->titleField()->text(), "Weekly digest");
        EXPECT_EQ(form->bodyEditor()->text(), "Summarise the week");
    }

    form->cancelButton()->click();
    QMessageBox* box = question();
    ASSERT_NE(box, nullptr);
    QAbstractButton* discard = button(box, "Discard");
    ASSERT_NE(discard, nullptr);
    discard->click();
    EXPECT_TRUE(waitUntil([&] { return cancelled.count() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(cancelled.count(), 1);
}

// Nothing typed, or a change typed and taken back: Escape closes at once. An edit asks in its own
// words.
TEST_F(EditorDiscardQuestionTest, AFormWithoutChangesClosesAtOnce) {
    {
        auto form = shownForm(newForm());
        QSignalSpy cancelled(form.get(), &app::PromptFormView::cancelled);
        QTest::keyClick(form->titleField(), Qt::Key_Escape);
        EXPECT_EQ(cancelled.count(), 1);
        EXPECT_EQ(form->findChild<QMessageBox*>(QStringLiteral("discardQuestion")), nullptr);
    }
    const core::CachedPromptPtr prompt = cachedFromService({{"title", "Digest"}, {"prompt", "Body"}});
    auto form = shownForm(std::make_unique<app::PromptFormView>(prompt, services()));
    form->resize(720, 640);
    QSignalSpy cancelled(form.get(), &app::PromptFormView::cancelled);
    form->titleField()->setFocus();
    QTest::keyClick(form->titleField(), Qt::Key_End);
    QTest::keyClicks(form->titleField(), "s");
    QTest::keyClick(form->titleField(), Qt::Key_Escape);
    QMessageBox* box = question();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Discard your changes?");
    QTest::keyClick(box, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !box->isVisible(); }));
    // The window manager gives the form its focus back.
    form->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == form.get(); }));
    form->titleField()->setFocus();
    QTest::keyClick(form->titleField(), Qt::Key_Backspace);
    ASSERT_EQ(form->titleField()->text(), "Digest");
    QTest::keyClick(form->titleField(), Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 1);
}

// The sheet other features open asks too when the window itself is closed, and a saved edit closes
// it without a question.
TEST_F(EditorDiscardQuestionTest, TheSheetAsksWhenClosedAndClosesWhenSaved) {
    const core::CachedPromptPtr prompt = cachedFromService({{"title", "Digest"}, {"prompt", "Body"}});
    app::PromptEditorSheets sheets(services());
    QSignalSpy saved(&sheets, &app::PromptEditorSheets::promptSaved);
    sheets.editPrompt(prompt->id(), nullptr);
    app::PromptFormView* form = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && (form = top->findChild<app::PromptFormView*>()))
                return true;
        }
        return false;
    }));
    QPointer<QWidget> sheet = form->window();
    type(form->titleField(), " weekly");
    sheet->close();
    QMessageBox* box = question();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(sheet && sheet->isVisible());
    QTest::keyClick(box, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !box->isVisible(); }));
    EXPECT_TRUE(sheet->isVisible());

    form->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull() || !sheet->isVisible(); }));
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(store->prompt(prompt->id())->title(), "Digest weekly");
}

} // namespace
} // namespace cadrel::test
