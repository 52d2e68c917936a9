#include "app/editor/PromptFormController.h"
#include "app/editor/PromptFormModel.h"
#include "app/model-picker/ModelPickerField.h"
#include "tests/editor/PromptFormFixture.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace cadrel::test {
namespace {

// Keys pressed while a popup of the form is open belong to that popup: they reach the popup's
// focused widget as they would from the keyboard, shortcuts of the form included.
class EditorPopupKeysTest : public PromptFormFixture {
protected:
    std::unique_ptr<app::PromptFormView> typedForm() {
        auto form = newForm();
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        type(form->titleField(), "Kept title");
        form->bodyEditor()->setPlainText("Kept body about {{topic}}");
        settings->setAiDefaultModel("openai/gpt-4o-mini");
        return form;
    }

    static void pressInPopup(QKeySequence keys) {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QWidget* target = popup->focusWidget() ? popup->focusWidget() : popup;
        QTest::keyClick(target, Qt::Key(keys[0].key()), keys[0].keyboardModifiers());
    }
};

TEST_F(EditorPopupKeysTest, EscapeInTheGeneratePopoverClosesOnlyThePopover) {
    auto form = typedForm();
    QSignalSpy cancelled(form.get(), &app::PromptFormView::cancelled);
    form->generateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == form->generateSetup(); }));

    pressInPopup(QKeySequence(Qt::Key_Escape));
    EXPECT_TRUE(waitUntil([&] { return !form->generateSetup()->isVisible(); }));
    EXPECT_EQ(cancelled.count(), 0);
    EXPECT_EQ(form->titleField()->text(), "Kept title");
    EXPECT_EQ(form->bodyEditor()->toPlainText(), "Kept body about {{topic}}");
}

// With the AI Generate button near the bottom of the screen (the form scrolled to its sample on a
// short screen), the popover opens above the button, so its Generate button can be reached.
TEST_F(EditorPopupKeysTest, TheGeneratePopoverNearTheScreenBottomOpensAboveItsButton) {
    auto form = typedForm();
    const QRect screen = form->screen()->availableGeometry();
    QToolButton* button = form->generateButton();
    form->move(form->pos() + QPoint(0, screen.bottom() - 40 - button->mapToGlobal(QPoint(0, 0)).y()));
    ASSERT_TRUE(waitUntil([&] { return button->mapToGlobal(QPoint(0, 0)).y() > screen.bottom() - 60; }));

    button->click();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == form->generateSetup(); }));
    const QRect popover = form->generateSetup()->frameGeometry();
    EXPECT_TRUE(screen.contains(popover))
        << popover.y() << "+" << popover.height() << " on " << screen.height();
    EXPECT_LT(popover.bottom(), button->mapToGlobal(button->rect().center()).y());
    form->generateSetup()->hide();
}

// A sample streamed and stopped survives a second visit to the popover and its Escape.
TEST_F(EditorPopupKeysTest, AStoppedSampleSurvivesEscapeInThePopover) {
    auto form = typedForm();
    QSignalSpy cancelled(form.get(), &app::PromptFormView::cancelled);
    form->generateButton()->click();
    form->generateSetup()->findChild<QPushButton*>("generate")->click();
    source.run()->send("Streamed sample");
    form->generateButton()->click(); // Stop
    ASSERT_EQ(form->outputEditor()->toPlainText(), "Streamed sample");

    form->generateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == form->generateSetup(); }));
    pressInPopup(QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(cancelled.count(), 0);
    EXPECT_EQ(form->outputEditor()->toPlainText(), "Streamed sample");
}

// The model list inside the popover is the innermost popup: Escape closes it and nothing more.
TEST_F(EditorPopupKeysTest, EscapeInTheModelListClosesOnlyTheList) {
    auto form = typedForm();
    QSignalSpy cancelled(form.get(), &app::PromptFormView::cancelled);
    form->generateButton()->click();
    app::ModelPickerField* models = form->generateModelPicker();
    ASSERT_NE(models, nullptr);
    models->showPopup();
    ASSERT_TRUE(waitUntil([&] {
        QWidget* popup = QApplication::activePopupWidget();
        return popup && popup != form->generateSetup();
    }));

    pressInPopup(QKeySequence(Qt::Key_Escape));
    EXPECT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == form->generateSetup(); }));
    EXPECT_TRUE(form->generateSetup()->isVisible());
    EXPECT_EQ(cancelled.count(), 0);
}

// Ctrl+S waits while a popup is open: the popover's model field is still being chosen.
TEST_F(EditorPopupKeysTest, CtrlSWhileThePopoverIsOpenSavesNothing) {
    auto form = typedForm();
    QSignalSpy saved(form.get(), &app::PromptFormView::saved);
    form->generateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == form->generateSetup(); }));

    pressInPopup(QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_FALSE(form->model().saving);
    EXPECT_TRUE(requestsTo("POST", "/api/prompts").isEmpty());
    EXPECT_EQ(saved.count(), 0);
    form->generateSetup()->hide();
}

} // namespace
} // namespace cadrel::test
