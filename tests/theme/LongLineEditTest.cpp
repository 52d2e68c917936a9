// A line field that takes any length, used as a user uses it: keys to the focused widget, the
// clipboard, the text read back.
#include "theme/LongLineEdit.h"
#include "theme/LongTextEdit.h"

#include "tests/support/LongTextProbe.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using cadrel::test::unbrokenText;
using cadrel::theme::LongLineEdit;

namespace {

constexpr int kWaitMs = 20000;

class LongLineEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        before = new QLineEdit(window.get());
        before->setObjectName("before");
        field = new LongLineEdit(window.get());
        after = new QLineEdit(window.get());
        after->setObjectName("after");
        layout->addWidget(before);
        layout->addWidget(field);
        layout->addWidget(after);
        window->resize(400, 120);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, kWaitMs));
    }

    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QTest::keyClick(focused, Qt::Key(key), modifiers);
    }

    static void typeText(const QString& text) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QTest::keyClicks(focused, text);
    }

    static void paste(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        press(Qt::Key_V, Qt::ControlModifier);
    }

    static QString copied() {
        press(Qt::Key_C, Qt::ControlModifier);
        return QGuiApplication::clipboard()->text();
    }

    std::unique_ptr<QWidget> window;
    QLineEdit* before = nullptr;
    LongLineEdit* field = nullptr;
    QLineEdit* after = nullptr;
};

// However a long text is made short by the user (deleted, cut, pasted over, backspaced to the
// limit), the field is a plain line again: the line edit shows the text and takes the keys. Undo
// and redo still reach back through the long text's history, to the character.
TEST_F(LongLineEditTest, EditedShortAgainItIsAPlainLineWhoseUndoReachesTheLongText) {
    const QString big = unbrokenText(5000);
    struct Case {
        const char* name;
        std::function<void()> shorten;
        QString left;
        QString redone;
    };
    const Case cases[] = {
        {"select all, Delete",
         [] {
             press(Qt::Key_A, Qt::ControlModifier);
             press(Qt::Key_Delete);
         },
         QString(), QString()},
        {"Shift+Home, cut",
         [&] {
             press(Qt::Key_End);
             press(Qt::Key_Home, Qt::ShiftModifier);
             press(Qt::Key_X, Qt::ControlModifier);
             EXPECT_EQ(QGuiApplication::clipboard()->text(), big);
         },
         QString(), QString()},
        {"select all, paste a word",
         [] {
             press(Qt::Key_A, Qt::ControlModifier);
             paste("word");
         },
         QStringLiteral("word"), QStringLiteral("word")},
        {"Backspace past the limit",
         [&] {
             press(Qt::Key_End);
             for (qsizetype i = big.size(); i > LongLineEdit::kLongestInLine - 10; --i)
                 press(Qt::Key_Backspace);
         },
         big.left(LongLineEdit::kLongestInLine - 10), big.left(LongLineEdit::kLongestInLine)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->clear();
        paste(big);
        ASSERT_TRUE(field->longView());
        ASSERT_EQ(field->text(), big);
        c.shorten();
        EXPECT_EQ(field->text().size(), c.left.size());
        EXPECT_EQ(field->text(), c.left);
        EXPECT_FALSE(field->longView());
        EXPECT_EQ(QApplication::focusWidget(), field);
        typeText("ok");
        EXPECT_EQ(field->text(), c.left + "ok");
        EXPECT_FALSE(field->longView());

        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(field->text(), c.left);
        // Past the line's own history: the edits that made it short are undone.
        for (int i = 0; i < 5000 && field->text() != big; ++i)
            press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(field->text(), big);
        EXPECT_TRUE(field->longView());
        press(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(copied(), big);
        press(Qt::Key_End);
        // Redone to where the text left the view.
        for (int i = 0; i < 5000 && field->longView(); ++i)
            press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(field->text(), c.redone);
        EXPECT_FALSE(field->longView());
    }
}

// A long field emptied while its window is not the active one (a question over it was just closed
// and the window manager has not given it back the focus yet) keeps its place: the keys the window
// gets next are typed into the field.
TEST_F(LongLineEditTest, EmptiedWhileItsWindowIsInactiveItStillTakesTheKeys) {
    paste(unbrokenText(5000));
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QWidget* keys = window->focusWidget();
    ASSERT_TRUE(keys);
    QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(keys, Qt::Key_Delete);
    EXPECT_EQ(field->text(), QString());
    other.hide();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    typeText("zz");
    EXPECT_EQ(field->text(), "zz");
    EXPECT_FALSE(field->longView());
}

// Tab and Shift+Tab from a field that went long go to the fields beside it, as from a short one.
TEST_F(LongLineEditTest, TabAndShiftTabFromALongFieldGoToItsNeighbours) {
    paste(unbrokenText(5000));
    ASSERT_TRUE(field->longView());
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(field->hasFocus());
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before);
    press(Qt::Key_Tab);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text().size(), 5000);
}

// A search field's clear button stays in sight and clickable over a long text: the view showing
// the text leaves it free, and a click on it empties the field.
TEST_F(LongLineEditTest, ALongTextLeavesTheClearButtonFree) {
    field->setClearButtonEnabled(true);
    paste(unbrokenText(5000));
    ASSERT_TRUE(field->longView());
    QToolButton* clear = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QToolButton* button : field->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
                if (button->isVisible())
                    clear = button;
            }
            return clear != nullptr;
        },
        kWaitMs));
    EXPECT_FALSE(field->longView()->geometry().intersects(clear->geometry()))
        << "view " << field->longView()->geometry().x() << "+" << field->longView()->width() << ", button "
        << clear->geometry().x();
    EXPECT_EQ(field->childAt(clear->geometry().center()), clear);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->text().isEmpty(); }, kWaitMs));
}

// Ctrl+Right and Ctrl+Left walk a long text word by word, each press moving the caret, where the
// text is cut into pieces after a blank and where an unbroken run is cut; Ctrl+Shift+Right selects
// as it walks.
TEST_F(LongLineEditTest, WordMovesStepOverPieceEndsInOnePress) {
    QString text;
    while (text.size() < 5000)
        text += QStringLiteral("alpha beta gamma ");
    text += unbrokenText(5000) + QStringLiteral(" tail");
    paste(text);
    ASSERT_TRUE(field->longView());
    press(Qt::Key_Home);
    int presses = 0;
    for (int last = 0; field->cursorPosition() < text.size() && presses < 2000; ++presses) {
        press(Qt::Key_Right, Qt::ControlModifier);
        ASSERT_GT(field->cursorPosition(), last) << "press " << presses;
        last = field->cursorPosition();
    }
    EXPECT_EQ(field->cursorPosition(), text.size());
    for (int last = int(text.size()); field->cursorPosition() > 0 && presses < 4000; ++presses) {
        press(Qt::Key_Left, Qt::ControlModifier);
        ASSERT_LT(field->cursorPosition(), last) << "press " << presses;
        last = field->cursorPosition();
    }
    EXPECT_EQ(field->cursorPosition(), 0);
    for (int i = 0; i < 600; ++i)
        press(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(text.startsWith(field->selectedText()));
    EXPECT_GT(field->selectedText().size(), 3000);
    EXPECT_EQ(field->text(), text);
}

// A paste with line ends is kept as a line edit keeps it, whatever the field's length: a long field
// (or one made long by the paste) holds, copies and shows on one line exactly the characters a
// plain line edit holds for the same paste.
TEST_F(LongLineEditTest, LineEndsPastedAreKeptAsAShortFieldKeepsThem) {
    const struct {
        const char* kind;
        QString lineEnd;
    } kinds[] = {
        {"CR LF", QStringLiteral("\r\n")},
        {"lone CR", QStringLiteral("\r")},
        {"LF", QStringLiteral("\n")},
        {"U+2029", QString(QChar::ParagraphSeparator)},
        {"U+2028", QString(QChar::LineSeparator)},
        {"CR CR LF", QStringLiteral("\r\r\n")},
    };
    const QString longText = QStringLiteral("word ").repeated(700);
    // Only the first paragraph is real, the others are pieces of the one line, and none of those
    // laid out (the caret's) breaks into lines.
    const auto oneLine = [](const cadrel::theme::LongTextEdit* view) {
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            if (block.blockNumber() > 0 && !cadrel::theme::LongTextEdit::continuesLine(block))
                return false;
            if (block.layout() && block.layout()->lineCount() > 1)
                return false;
        }
        return true;
    };
    for (const auto& [kind, lineEnd] : kinds) {
        SCOPED_TRACE(kind);
        const QString pasted = QStringLiteral("one") + lineEnd + QStringLiteral("two") + lineEnd;
        before->clear();
        before->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return before->hasFocus(); }, kWaitMs));
        paste(pasted);
        const QString kept = before->text();
        ASSERT_FALSE(kept.isEmpty());

        const struct {
            const char* field;
            QString start;
        } fields[] = {{"short", QString()}, {"made long", longText}, {"long", longText + longText}};
        for (const auto& [which, start] : fields) {
            SCOPED_TRACE(which);
            field->setText(start);
            field->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus() || field->longView(); }, kWaitMs));
            press(Qt::Key_End);
            paste(pasted);
            EXPECT_EQ(field->text(), start + kept);
            EXPECT_EQ(bool(field->longView()), !start.isEmpty());
            if (const auto* view = field->longView()) {
                EXPECT_TRUE(oneLine(view));
            }
            press(Qt::Key_A, Qt::ControlModifier);
            EXPECT_EQ(copied(), start + kept);
            // Typed next to a line end, a blank is a blank.
            press(Qt::Key_End);
            typeText(QStringLiteral(" x"));
            EXPECT_EQ(field->text(), start + kept + QStringLiteral(" x"));
        }
        // Set whole, as a stored title comes in.
        field->setText(longText + kept);
        EXPECT_EQ(field->text(), longText + kept);
        ASSERT_TRUE(field->longView());
        EXPECT_TRUE(oneLine(field->longView()));
        press(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(copied(), longText + kept);
    }
}

// After a long paste the caret is at the end of a last piece shorter than the others: that piece is
// in view, shown up to the caret from as far left as the field allows, with no empty space after it
// while its start is cut off.
TEST_F(LongLineEditTest, TheLastPieceOfALongPasteFillsTheField) {
    for (const int tail : {7, 40, 200, -7, -40}) {
        SCOPED_TRACE(tail);
        const QString text = QStringLiteral("word ").repeated(1000) + unbrokenText(qAbs(tail));
        // Pasted, or set and gone to with End.
        if (tail > 0) {
            field->setText(QString());
            paste(text);
        } else {
            field->setText(text);
            press(Qt::Key_End);
        }
        const auto* view = field->longView();
        ASSERT_TRUE(view);
        const QTextBlock block = view->textCursor().block();
        ASSERT_TRUE(block.layout() && block.layout()->lineCount() == 1);
        const qreal shownFrom = view->horizontalScrollBar()->value();
        const qreal pieceEnd = block.layout()->lineAt(0).naturalTextWidth() + view->cursorWidth();
        EXPECT_LE(shownFrom, qMax(0.0, pieceEnd - view->viewport()->width()) + 1);
        EXPECT_TRUE(view->viewport()->rect().contains(view->cursorRect().center()));
        // Scrolled to the caret's piece itself, not past it.
        EXPECT_EQ(view->verticalScrollBar()->value(), block.firstLineNumber());
    }
}

// A CR LF is one line end, short field or long, and wherever the pieces of a long one are cut: the
// arrow keys pass it in one step, a selection takes both characters or neither, and Backspace or
// Delete removes it whole. The text read back, copied and undone is the text as it was.
TEST_F(LongLineEditTest, ACarriageReturnLineFeedIsOneLineEnd) {
    const struct {
        const char* name;
        QString head;
        bool isLong;
    } fields[] = {
        {"short", QStringLiteral("one "), false},
        {"long", QStringLiteral("word ").repeated(700), true},
        // The view cuts an unbroken run at its longest piece: between the CR and the LF.
        {"long, cut between CR and LF", unbrokenText(2047), true},
    };
    for (const auto& [name, head, isLong] : fields) {
        SCOPED_TRACE(name);
        const QString text = head + QStringLiteral("\r\ntwo") + unbrokenText(isLong ? 3000 : 10, 7);
        const int crAt = int(head.size());
        field->setText(text);
        ASSERT_EQ(bool(field->longView()), isLong);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, kWaitMs));
        press(Qt::Key_Home);
        for (int i = 0; i < crAt; ++i)
            press(Qt::Key_Right);
        ASSERT_EQ(field->cursorPosition(), crAt);
        press(Qt::Key_Right);
        EXPECT_EQ(field->cursorPosition(), crAt + 2);
        press(Qt::Key_Left);
        EXPECT_EQ(field->cursorPosition(), crAt);
        press(Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_EQ(field->selectedText(), QStringLiteral("\r\n"));
        EXPECT_EQ(copied(), QStringLiteral("\r\n"));
        press(Qt::Key_Home);
        for (int i = 0; i <= crAt; ++i)
            press(Qt::Key_Right);
        press(Qt::Key_Left, Qt::ShiftModifier);
        EXPECT_EQ(field->selectedText(), QStringLiteral("\r\n"));
        press(Qt::Key_Home);
        for (int i = 0; i <= crAt; ++i)
            press(Qt::Key_Right);
        EXPECT_EQ(field->cursorPosition(), crAt + 2);

        const QString joined = head + QStringLiteral("two") + text.mid(crAt + 5);
        press(Qt::Key_Backspace);
        EXPECT_EQ(field->text(), joined);
        EXPECT_EQ(field->cursorPosition(), crAt);
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(field->text(), text);
        press(Qt::Key_Home);
        for (int i = 0; i < crAt; ++i)
            press(Qt::Key_Right);
        press(Qt::Key_Delete);
        EXPECT_EQ(field->text(), joined);
        EXPECT_EQ(field->cursorPosition(), crAt);
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(field->text(), text);
        press(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(copied(), text);

        // A click between the two blanks puts the caret on one side of the line end.
        if (const auto* view = field->longView()) {
            QTextCursor between(view->document());
            between.setPosition(view->documentPosition(crAt + 1));
            const QPoint where = view->cursorRect(between).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, where);
            EXPECT_TRUE(field->cursorPosition() == crAt || field->cursorPosition() == crAt + 2)
                << field->cursorPosition();
            typeText("|");
            EXPECT_TRUE(field->text().contains(QStringLiteral("|\r\n")) ||
                        field->text().contains(QStringLiteral("\r\n|")));
        }
    }
}

// Ctrl+Right, Ctrl+Left (with Shift too), Ctrl+Backspace, Ctrl+Delete and a double click act on a
// long field as on a short line edit holding the same text: the places where the view cuts a long
// unbroken run are no word ends.
TEST_F(LongLineEditTest, WordKeysAndDoubleClickActAsInAShortField) {
    const QString run = unbrokenText(5000);
    const QString text = QStringLiteral("alpha ") + run + QStringLiteral(" omega");
    before->setMaxLength(100000);
    const struct {
        const char* name;
        QList<std::pair<int, Qt::KeyboardModifiers>> keys;
    } scripts[] = {
        {"Ctrl+Right", {{Qt::Key_Right, Qt::ControlModifier}, {Qt::Key_Right, Qt::ControlModifier}}},
        {"Ctrl+Right, Ctrl+Left",
         {{Qt::Key_Right, Qt::ControlModifier},
          {Qt::Key_Right, Qt::ControlModifier},
          {Qt::Key_Right, Qt::ControlModifier},
          {Qt::Key_Left, Qt::ControlModifier},
          {Qt::Key_Left, Qt::ControlModifier}}},
        {"Ctrl+Shift+Right",
         {{Qt::Key_Right, Qt::ControlModifier}, {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier}}},
        {"Ctrl+Delete", {{Qt::Key_Right, Qt::ControlModifier}, {Qt::Key_Delete, Qt::ControlModifier}}},
        {"Ctrl+Backspace",
         {{Qt::Key_Right, Qt::ControlModifier},
          {Qt::Key_Right, Qt::ControlModifier},
          {Qt::Key_Left, Qt::NoModifier},
          {Qt::Key_Backspace, Qt::ControlModifier}}},
    };
    for (const auto& [name, keys] : scripts) {
        SCOPED_TRACE(name);
        // Each field's state is read before the other takes the focus, which drops a selection.
        QList<std::tuple<int, QString, QString>> states;
        for (QLineEdit* line : {before, static_cast<QLineEdit*>(field)}) {
            line->setText(text);
            line->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return line->hasFocus(); }, kWaitMs));
            press(Qt::Key_Home);
            for (const auto& [key, modifiers] : keys)
                press(key, modifiers);
            states.append({line->cursorPosition(), line->selectedText(), line->text()});
        }
        EXPECT_EQ(states[1], states[0]);
    }

    // A double click where the run is cut selects the whole run.
    field->setText(text);
    const auto* view = field->longView();
    ASSERT_TRUE(view);
    const QTextBlock second = view->document()->firstBlock().next();
    ASSERT_TRUE(cadrel::theme::LongTextEdit::continuesLine(second));
    QTextCursor atCut(view->document());
    atCut.setPosition(second.position() + 1);
    const_cast<cadrel::theme::LongTextEdit*>(view)->setTextCursor(atCut);
    const QPoint where = view->cursorRect().center();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, where);
    EXPECT_EQ(field->selectedText(), run);
    EXPECT_EQ(field->text(), text);
}

// The field's edits are one history whatever its length: typed short, made long by a paste, made
// short again, Undo goes back to the start and Redo forth to the end, from the keys and from the
// context menu.
TEST_F(LongLineEditTest, UndoAndRedoAreOneHistoryAcrossLongAndShort) {
    const QString big = unbrokenText(5000);
    const auto menuItem = [&](const QString& name) {
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
        QWidget* target = field->longView() ? static_cast<QWidget*>(field->longView()->viewport()) : field;
        QApplication::sendEvent(target, &event);
        QMenu* menu = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, kWaitMs));
        if (!menu)
            return false;
        QAction* found = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text().remove(u'&').startsWith(name))
                found = action;
        }
        const bool enabled = found && found->isEnabled();
        menu->close();
        if (enabled)
            found->trigger();
        return enabled;
    };
    struct Step {
        QString text;
        bool isLong;
    };
    typeText("Draft: ");
    paste(big);
    EXPECT_TRUE(field->longView());
    press(Qt::Key_A, Qt::ControlModifier);
    typeText("S");
    EXPECT_FALSE(field->longView());
    typeText("hort again");
    const Step steps[] = {{"Short again", false},
                          {"S", false},
                          {"Draft: " + big, true},
                          {"Draft: ", false},
                          {QString(), false}};
    for (const bool fromMenu : {false, true}) {
        SCOPED_TRACE(fromMenu ? "context menu" : "keys");
        for (const Step& step : steps) {
            EXPECT_EQ(field->text(), step.text);
            EXPECT_EQ(bool(field->longView()), step.isLong);
            if (fromMenu)
                menuItem("Undo");
            else
                press(Qt::Key_Z, Qt::ControlModifier);
        }
        EXPECT_EQ(field->text(), QString());
        for (auto step = std::rbegin(steps); step != std::rend(steps); ++step) {
            EXPECT_EQ(field->text(), step->text);
            EXPECT_EQ(bool(field->longView()), step->isLong);
            if (fromMenu)
                menuItem("Redo");
            else
                press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        }
        EXPECT_EQ(field->text(), "Short again");
    }
}

// A caller holding the field as a QLineEdit (a view keeps its fields so) sets or pastes through
// the line edit's own functions: the text still goes to the long view, a paste is an edit Undo
// takes back, and a text set anew has no history.
TEST_F(LongLineEditTest, TextSetOrPastedThroughTheLineEditGoesLongWithItsHistory) {
    QLineEdit* line = field;
    const QString big = QStringLiteral("word\r\n").repeated(800);
    typeText("Draft: ");
    QGuiApplication::clipboard()->setText(big);
    line->paste();
    ASSERT_TRUE(field->longView());
    EXPECT_EQ(field->text(), "Draft: " + big);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "Draft: ");
    EXPECT_FALSE(field->longView());

    line->setText(big + "set");
    ASSERT_TRUE(field->longView());
    EXPECT_EQ(field->text(), big + "set");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), big + "set");
    press(Qt::Key_End);
    typeText("!");
    line->setText("short");
    EXPECT_FALSE(field->longView());
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "short");
    // clear() is an edit of a short line edit's history.
    typeText(" one");
    line->clear();
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "short one");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "short");
}

// A screen reader asking the field for its text gets the whole text, long or short, through the
// field's value and its text interface.
TEST_F(LongLineEditTest, AssistiveToolsReadTheWholeTextOfALongField) {
    for (const QString& text : {QStringLiteral("short one"), QStringLiteral("long\r\none ").repeated(500)}) {
        field->setText(text);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
        ASSERT_TRUE(accessible);
        EXPECT_EQ(accessible->role(), QAccessible::EditableText);
        EXPECT_EQ(accessible->text(QAccessible::Value), text);
        QAccessibleTextInterface* textInterface = accessible->textInterface();
        ASSERT_TRUE(textInterface);
        EXPECT_EQ(textInterface->characterCount(), text.size());
        EXPECT_EQ(textInterface->text(0, int(text.size())), text);
        press(Qt::Key_End);
        EXPECT_EQ(textInterface->cursorPosition(), text.size());
        // The view a long text is shown in, which has the focus, is the same field to them.
        if (auto* view = field->longView()) {
            QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(view);
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->text(QAccessible::Value), text);
            EXPECT_TRUE(shown->state().focused);
            EXPECT_EQ(accessible->childCount(), 0);
        }
    }
}

} // namespace
