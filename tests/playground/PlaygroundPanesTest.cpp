#include "app/model-picker/ModelPickerField.h"
#include "app/model-picker/ModelPickerFilter.h"
#include "app/model-picker/ModelPickerList.h"
#include "app/outputs/AutoHeightTextView.h"
#include "app/outputs/CodeBlockView.h"
#include "app/outputs/MarkdownOutputView.h"
#include "app/playground/PlaygroundEditorPane.h"
#include "app/playground/PlaygroundHistoryFormat.h"
#include "app/playground/PlaygroundHistoryPopover.h"
#include "app/playground/PlaygroundNotifications.h"
#include "app/playground/PlaygroundResponsePane.h"
#include "app/playground/PlaygroundResponseTextView.h"
#include "app/playground/SaveAsPromptSheet.h"
#include "app/playground/SaveRunAsPrompt.h"
#include "core/api/NotificationCenter.h"
#include "tests/playground/PlaygroundFixture.h"
#include "tests/support/BrightestInside.h"
#include "tests/support/LongTextProbe.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/StandInDesktop.h"
#include "tests/support/WaitUntil.h"
#include "tests/theme/Contrast.h"
#include "theme/LongLineBreaks.h"
#include "theme/LongTextEdit.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <unistd.h>

using namespace cadrel;
using namespace std::chrono_literals;
using app::PlaygroundHistoryEntry;

namespace {

core::AvailableModel available(const QString& slug, const QString& name, const QString& provider,
                               QStringList params = {}, std::optional<qint64> maxTokens = {}) {
    return {slug, name, name.section(": ", 1), provider, params, {"text"}, {}, maxTokens};
}

class PlaygroundPanesTest : public test::PlaygroundFixture {};

// The editor and response panes side by side in a shown window, as the Playground shows them.
struct SideBySide {
    QWidget window;
    app::PlaygroundEditorPane* editor;
    app::PlaygroundResponsePane* response;
    explicit SideBySide(app::PlaygroundController& controller)
        : editor(new app::PlaygroundEditorPane(controller, &window)),
          response(new app::PlaygroundResponsePane(controller, &window)) {
        auto* row = new QHBoxLayout(&window);
        row->addWidget(editor);
        row->addWidget(response);
        window.resize(1024, 700);
        window.show();
    }
};

// With no web browser set up, the card's link to OpenRouter's keys page says so with the address.
TEST_F(PlaygroundPanesTest, AKeysPageNoBrowserCouldOpenIsSaidWithItsAddress) {
    test::StandInDesktop desktop(3);
    key.remove();
    QWidget window;
    auto* pane = new app::PlaygroundEditorPane(controller, &window);
    window.show();
    // Shown, the pane loads the model list: let it end before the test does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.availableModels().isEmpty(); }, 10000));
    auto* link = pane->findChild<QPushButton*>(QStringLiteral("getKey"));
    ASSERT_NE(link, nullptr);
    link->click();
    const auto told = test::StandInDesktop::waitForUnopened();
    EXPECT_EQ(told.text, "No web browser could be opened. The page is at:\nhttps://openrouter.ai/keys");
    EXPECT_EQ(told.over, &window);
    EXPECT_EQ(desktop.opened(), QStringList{"https://openrouter.ai/keys"});
}

TEST_F(PlaygroundPanesTest, WithoutAKeyOnlyTheSetupCardShows) {
    key.remove();
    app::PlaygroundEditorPane pane(controller);
    model.setUserMessage("hello");
    EXPECT_EQ(pane.body()->currentIndex(), 0);
    EXPECT_FALSE(pane.keyMenuButton()->isVisibleTo(&pane));
    pane.runOrStop();
    EXPECT_FALSE(model.isRunning());
    EXPECT_TRUE(openRouter.requests().isEmpty());

    // Where the key is kept is named as this desktop calls it, on the card and in the key editor.
    const auto storeNamed = [&] {
        QStringList named;
        for (const QLabel* label : pane.findChildren<QLabel*>()) {
            if (label->text().contains("Keychain") || label->text().contains("keyring"))
                named << label->text();
        }
        return named;
    };
    ASSERT_EQ(storeNamed().size(), 1);
    for (QPushButton* button : pane.findChildren<QPushButton*>()) {
        if (button->text() == "Configure API Key")
            button->click();
    }
    const QStringList named = storeNamed();
    ASSERT_EQ(named.size(), 2);
    for (const QString& text : named)
        EXPECT_TRUE(text.contains("in your keyring") && !text.contains("Keychain")) << text.toStdString();

    controller.saveKey("sk-or-v1-typed");
    EXPECT_EQ(pane.body()->currentIndex(), 1);
    EXPECT_TRUE(pane.keyMenuButton()->isVisibleTo(&pane));
    controller.removeKey();
    EXPECT_EQ(pane.body()->currentIndex(), 0);
}

// Return (or Enter) in the key editor's secure field does nothing: the key is saved by its button.
TEST_F(PlaygroundPanesTest, ReturnInTheKeyEditorsFieldSavesNothing) {
    key.remove();
    app::PlaygroundEditorPane pane(controller);
    pane.show();
    // Shown, the pane loads the model list: let it end before the test does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.availableModels().isEmpty(); }, 10000));
    for (QPushButton* button : pane.findChildren<QPushButton*>()) {
        if (button->text() == "Configure API Key")
            button->click();
    }
    QDialog* editor = pane.keyEditor();
    ASSERT_NE(editor, nullptr);
    auto* field = editor->findChild<QLineEdit*>("keyDraft");
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, "sk-or-v1-typed");
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(field->text(), "sk-or-v1-typed");
    EXPECT_TRUE(controller.apiKey().isEmpty());

    for (QPushButton* button : editor->findChildren<QPushButton*>()) {
        if (button->text() == "Save")
            button->click();
    }
    EXPECT_EQ(controller.apiKey(), "sk-or-v1-typed");
}

TEST_F(PlaygroundPanesTest, TheRunButtonFollowsTheMessageAndTheRun) {
    app::PlaygroundEditorPane pane(controller);
    pane.userEditor()->setPlainText("  \t ");
    EXPECT_EQ(model.userMessage(), "  \t ");
    EXPECT_FALSE(pane.runButton()->isEnabled());
    pane.userEditor()->setPlainText("\n\n");
    EXPECT_TRUE(pane.runButton()->isEnabled());

    openRouter.queueChat(200, {test::FakeOpenRouter::deltaEvent("slow"), "data: [DONE]\n"}, 400ms);
    pane.userEditor()->setPlainText("Go");
    pane.runButton()->click();
    EXPECT_EQ(pane.runButton()->accessibleName(), "Stop");
    pane.userEditor()->clear();
    EXPECT_TRUE(pane.runButton()->isEnabled());
    pane.runButton()->click();
    EXPECT_EQ(pane.runButton()->accessibleName(), "Run");
    EXPECT_FALSE(model.isRunning());

    // Ctrl+Return from inside the editor runs, also while a window shortcut claims the same keys.
    QWidget window;
    auto* other = new QAction(&window);
    other->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    window.addAction(other);
    QSignalSpy otherTriggered(other, &QAction::triggered);
    pane.setParent(&window);
    window.show();
    pane.show();
    pane.userEditor()->setPlainText("Again");
    pane.userEditor()->setFocus();
    openRouter.queueChat(200, {"data: [DONE]\n"});
    QTest::keyClick(pane.userEditor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(otherTriggered.size(), 0);
    EXPECT_TRUE(model.isRunning());
    EXPECT_EQ(pane.userEditor()->toPlainText(), "Again");
    waitForRunEnd();
    pane.setParent(nullptr);
}

// What the user runs is the loaded prompt's text as it stands in the editor, character for
// character, also after an edit there: no-break spaces, line and paragraph separators, tabs,
// blanks at either end, combining marks, joiners and a line with no break for 200 KB. A CR LF, a
// lone CR and a paragraph separator are each one line end, as in every text box of the application.
TEST_F(PlaygroundPanesTest, TheMessageSentIsTheTextInTheEditor) {
    const QList<QPair<const char*, QString>> texts = {
        {"no-break spaces", QStringLiteral("Price:\u00a0100\u00a0\u20ac, {{\u00a0name\u00a0}}")},
        {"separators", QStringLiteral("one\u2028two\u2029three")},
        {"tabs and blanks", QStringLiteral("  \tindented {{ name }} and {{x}}\t \n\n  ")},
        {"marks and joiners", QStringLiteral("e\u0301 \U0001F469\u200D\U0001F4BB zero\u200Bwidth\u200C")},
        {"line ends", QStringLiteral("windows\r\nold mac\rend\r\n")},
        {"unbroken", test::unbrokenText(200 * 1024)},
    };
    app::PlaygroundEditorPane pane(controller);
    pane.resize(500, 700);
    pane.show();
    qint64 id = 40;
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        cachePrompt(++id, QStringLiteral("Probe"), text);
        controller.requestLoad(id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.loadedPromptID() == id; }, 10000));
        const QString expected = theme::LongLineBreaks::withNewlines(text);
        EXPECT_TRUE(pane.userEditor()->text() == expected);

        // An edit that leaves the text as it was: the model takes the editor's text.
        pane.userEditor()->setFocus();
        QTest::keyClick(pane.userEditor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(pane.userEditor(), QStringLiteral("!"));
        QTest::keyClick(pane.userEditor(), Qt::Key_Backspace);
        EXPECT_TRUE(model.userMessage() == expected);

        openRouter.queueChat(200, {"data: [DONE]\n"});
        pane.runButton()->click();
        ASSERT_TRUE(waitForRunEnd());
        const QJsonObject body = openRouter.requests().last().json().toObject();
        const QString sent = body.value("messages").toArray().first().toObject().value("content").toString();
        EXPECT_TRUE(sent == expected) << sent.size() << " characters sent, " << expected.size() << " typed";
    }
}

// Run and Stop, white on the blue and on the red, read at 4.5:1 in both appearances. Their key is a
// chip of its own height in the middle of the button: a darker inset of the fill in a rounded
// rectangle, its small white words reading on it.
TEST_F(PlaygroundPanesTest, RunStopAndTheirKeyChipReadInBothAppearances) {
    const QPalette original = QApplication::palette();
    for (const auto appearance : {theme::Appearance::light, theme::Appearance::dark}) {
        QApplication::setPalette(theme::SystemColors::palette(appearance));
        app::PlaygroundEditorPane pane(controller);
        pane.resize(400, 640);
        pane.show();
        pane.userEditor()->setPlainText("Go");
        QPushButton* run = pane.runButton();
        const auto measure = [&](const char* state) {
            QApplication::processEvents();
            const QImage image = pane.grab().toImage();
            for (QLabel* label : run->findChildren<QLabel*>()) {
                if (label->text().isEmpty())
                    continue; // the icon
                const QRect area(label->mapTo(&pane, QPoint(0, 0)), label->size());
                EXPECT_GE(test::textContrast(image, area), 4.5)
                    << state << ", " << label->text().toStdString()
                    << (appearance == theme::Appearance::dark ? ", dark" : ", light");
            }
            SCOPED_TRACE(appearance == theme::Appearance::dark ? "key chip, dark" : "key chip, light");
            auto* chip = run->findChild<QWidget*>(QStringLiteral("shortcutBadge"));
            ASSERT_NE(chip, nullptr);
            EXPECT_EQ(chip->font().pixelSize(), 10);
            EXPECT_EQ(chip->font().weight(), QFont::Medium);
            const QRect area(chip->mapTo(&pane, QPoint(0, 0)), chip->size());
            const QRect button(run->mapTo(&pane, QPoint(0, 0)), run->size());
            // As tall as its line and its padding, centred on the button, not stretched over it.
            EXPECT_LE(area.height(), QFontMetrics(chip->font()).height() + 2) << state;
            EXPECT_LE(std::abs(area.center().y() - button.center().y()), 1) << state;
            const QColor fill = image.pixelColor(area.left() - 4, area.center().y());
            const QColor inset = image.pixelColor(area.left() + 1, area.center().y());
            const QColor corner = image.pixelColor(area.topLeft());
            EXPECT_LT(test::luminance(inset), test::luminance(fill) * 0.8) << state;
            EXPECT_GT(test::luminance(corner), test::luminance(inset)) << state << ": a rounded corner";
            EXPECT_GE(test::textContrast(image, area), 4.5) << state;
        };
        measure("run");
        openRouter.queueChat(200, {test::FakeOpenRouter::deltaEvent("slow"), "data: [DONE]\n"}, 400ms);
        run->click();
        ASSERT_EQ(run->accessibleName(), "Stop");
        measure("stop");
        run->click();
        ASSERT_FALSE(model.isRunning());
    }
    QApplication::setPalette(original);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.availableModels().isEmpty(); }, 10000));
}

// The mark in the Playground's header and on Run is the bolt the sidebar's Playground row shows
// (the symbol table's "bolt.fill"), not a play triangle (its "play.fill").
TEST_F(PlaygroundPanesTest, TheHeaderAndRunShowTheSidebarsBolt) {
    app::PlaygroundEditorPane pane(controller);
    pane.userEditor()->setPlainText("Go");
    // The shape of a drawn mark, whatever its colour: its coverage at 12 x 12.
    const auto shape = [](const QPixmap& drawn) {
        const QImage image = drawn.toImage()
                                 .convertToFormat(QImage::Format_ARGB32)
                                 .scaled(12, 12, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QList<int> coverage;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                coverage.append(qAlpha(image.pixel(x, y)));
        return coverage;
    };
    const auto distance = [](const QList<int>& a, const QList<int>& b) {
        int sum = 0;
        for (qsizetype i = 0; i < a.size(); ++i)
            sum += std::abs(a.at(i) - b.at(i));
        return sum;
    };
    const QList<int> bolt = shape(theme::SymbolImage::icon(QStringLiteral("bolt.fill")).pixmap(16));
    const QList<int> play = shape(theme::SymbolImage::icon(QStringLiteral("play.fill")).pixmap(16));
    ASSERT_GT(distance(bolt, play), 0);
    const auto markIn = [](const QWidget* holder) -> QPixmap {
        for (const QLabel* label : holder->findChildren<QLabel*>()) {
            if (!label->pixmap().isNull())
                return label->pixmap();
        }
        return {};
    };
    const auto* header = pane.findChild<QWidget*>(QStringLiteral("header"));
    ASSERT_NE(header, nullptr);
    const std::pair<const char*, QPixmap> marks[] = {{"header", markIn(header)},
                                                     {"Run", markIn(pane.runButton())}};
    for (const auto& [where, mark] : marks) {
        SCOPED_TRACE(where);
        ASSERT_FALSE(mark.isNull());
        const QList<int> drawn = shape(mark);
        EXPECT_LT(distance(drawn, bolt), distance(drawn, play));
    }
}

// The key card's mark is a processor chip: a body with pins standing out of each of its four sides.
TEST_F(PlaygroundPanesTest, TheKeyCardShowsAChip) {
    key.remove();
    app::PlaygroundEditorPane pane(controller);
    auto* card = pane.findChild<QWidget*>(QStringLiteral("keySetupCard"));
    ASSERT_NE(card, nullptr);
    QPixmap mark;
    for (const QLabel* label : card->findChildren<QLabel*>()) {
        if (!label->pixmap().isNull())
            mark = label->pixmap();
    }
    ASSERT_FALSE(mark.isNull());
    const QImage image = mark.toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque = std::max(opaque, qAlpha(image.pixel(x, y)));
    // Drawn in a translucent colour: ink is what is at least half as opaque as the mark gets.
    const auto inked = [&](int x, int y) { return qAlpha(image.pixel(x, y)) * 2 > opaque; };
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (inked(x, y))
                ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    // Separate strokes along a line of the mark.
    const auto runs = [&](QPoint from, QPoint step, int length) {
        int count = 0;
        bool in = false;
        for (int i = 0; i < length; ++i, from += step) {
            const bool now = inked(from.x(), from.y());
            count += now && !in;
            in = now;
        }
        return count;
    };
    // Just inside the mark's outer edge on every side: the pins, not one solid frame.
    EXPECT_GE(runs(QPoint(ink.left(), ink.top() + 1), QPoint(1, 0), ink.width()), 3) << "top";
    EXPECT_GE(runs(QPoint(ink.left(), ink.bottom() - 1), QPoint(1, 0), ink.width()), 3) << "bottom";
    EXPECT_GE(runs(QPoint(ink.left() + 1, ink.top()), QPoint(0, 1), ink.height()), 3) << "left";
    EXPECT_GE(runs(QPoint(ink.right() - 1, ink.top()), QPoint(0, 1), ink.height()), 3) << "right";
}

// With no message to send, Run does nothing, and on a dark pane it looks so too: its text fades
// with its fill.
TEST_F(PlaygroundPanesTest, InTheDarkRunLooksDisabledWhileThereIsNothingToSend) {
    const QPalette original = QApplication::palette();
    QApplication::setPalette(theme::SystemColors::darkPalette());
    app::PlaygroundEditorPane pane(controller);
    pane.resize(400, 640);
    pane.show();
    ASSERT_FALSE(pane.runButton()->isEnabled());
    EXPECT_LT(test::brightestInside(pane.runButton()), 200);
    pane.userEditor()->setPlainText("Go");
    ASSERT_TRUE(pane.runButton()->isEnabled());
    EXPECT_GT(test::brightestInside(pane.runButton()), 245);
    QApplication::setPalette(original);
    // Showing the pane asked for the model list: its answer ends that request before the test does.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.availableModels().isEmpty(); }, 10000));
}

// The keyring's read waits for its answer in an event loop of its own, in which a pane being built
// could be deleted (its window replaced meanwhile): building the panes reads nothing; the read
// follows from the event loop, and the panes then show what it found.
TEST_F(PlaygroundPanesTest, BuildingThePanesReadsNoKeyAndTheyFollowTheReadAfter) {
    app::PlaygroundEditorPane editor(controller);
    app::PlaygroundResponsePane response(controller);
    EXPECT_EQ(keyReads, 0);
    EXPECT_EQ(editor.body()->currentIndex(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return editor.body()->currentIndex() == 1; }));
    EXPECT_EQ(keyReads, 1);
    EXPECT_TRUE(editor.keyMenuButton()->isVisibleTo(&editor));
}

TEST_F(PlaygroundPanesTest, ParametersShowWhatTheSelectedModelTakes) {
    app::PlaygroundEditorPane pane(controller);
    ASSERT_TRUE(test::waitUntil([&] { return pane.body()->currentIndex() == 1; }));
    model.setAvailableModels({available("a/big", "A: Big", "A", {"max_tokens", "temperature"}, 4096),
                              available("a/small", "A: Small", "A", {"max_tokens"}, 512),
                              available("a/none", "A: None", "A", {"seed"})});
    model.setModel("a/big");
    EXPECT_EQ(256 + pane.maxTokensSlider()->maximum() * 128, 4096);
    EXPECT_TRUE(pane.temperatureSlider()->isVisibleTo(&pane));
    model.setModel("a/small");
    EXPECT_EQ(256 + pane.maxTokensSlider()->maximum() * 128, 1024);
    EXPECT_FALSE(pane.temperatureSlider()->isVisibleTo(&pane));
    model.setModel("a/none");
    EXPECT_TRUE(pane.noParametersNote()->isVisibleTo(&pane));
    EXPECT_FALSE(pane.imageNote()->isVisibleTo(&pane));
    model.setModel("x/flux-dev");
    EXPECT_FALSE(pane.noParametersNote()->isVisibleTo(&pane));
    EXPECT_TRUE(pane.imageNote()->isVisibleTo(&pane));
    EXPECT_FALSE(pane.maxTokensSlider()->isVisibleTo(&pane));
    EXPECT_EQ(app::PlaygroundEditorPane::maxTokensUpperBound(std::nullopt), 8192);

    // A stored value outside the slider's range stays as it is.
    model.setModel("a/small");
    model.setMaxTokens(9000);
    EXPECT_EQ(model.maxTokens(), 9000);
}

TEST_F(PlaygroundPanesTest, TheFromCaptionFollowsTheLoadedPrompt) {
    cachePrompt(3, "Weekly report", "Write it");
    app::PlaygroundEditorPane pane(controller);
    controller.setPaneVisible(true);
    controller.requestLoad(3);
    EXPECT_TRUE(pane.fromCaption()->isVisibleTo(&pane));
    EXPECT_EQ(pane.fromCaption()->text(), "from Weekly report");
    EXPECT_EQ(pane.userEditor()->toPlainText(), "Write it");
    model.reset();
    EXPECT_FALSE(pane.fromCaption()->isVisibleTo(&pane));
}

// A loaded prompt whose title holds a line end (a drafted or imported one): the caption stays one
// line, the line end shown as a space, so the header keeps its height (it grew and cut both
// halves of the caption).
TEST_F(PlaygroundPanesTest, TheFromCaptionOfATitleWithALineEndStaysOneLine) {
    const QStringList lineEnds{"\n", "\r\n", "\r", QString(QChar::ParagraphSeparator),
                               QString(QChar::LineSeparator)};
    cachePrompt(1, "Weekly report", "Write it");
    for (qsizetype i = 0; i < lineEnds.size(); ++i)
        cachePrompt(i + 2, "Weekly" + lineEnds.at(i) + "report", "Write it");
    app::PlaygroundEditorPane pane(controller);
    pane.resize(380, 600);
    pane.show();
    controller.setPaneVisible(true);
    // Shown, the pane loads the model list: let it end first, so nothing else changes the pane
    // between the two captions compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.availableModels().isEmpty(); }, 10000));
    const auto caption = [&](qint64 id) {
        controller.requestLoad(id);
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        return std::make_pair(pane.fromCaption()->parentWidget()->sizeHint().height(),
                              pane.fromCaption()->grab().toImage());
    };
    for (qsizetype i = 0; i < lineEnds.size(); ++i) {
        SCOPED_TRACE(i);
        const auto [oneLineHeight, oneLine] = caption(1);
        const auto [height, image] = caption(i + 2);
        EXPECT_EQ(height, oneLineHeight);
        EXPECT_TRUE(image == oneLine);
        EXPECT_EQ(pane.fromCaption()->text(), "from Weekly" + lineEnds.at(i) + "report");
    }
}

// The empty response area names what gives a Run: without a key there is no Run button to press.
TEST_F(PlaygroundPanesTest, TheEmptyResponseSaysWhatGivesARun) {
    key.remove();
    SideBySide panes(controller);
    auto* editor = panes.editor;
    auto* response = panes.response;
    const auto runShown = [&] { return editor->runButton()->isVisible(); };
    const QLabel* hint = response->findChild<QLabel*>("emptyHint");
    ASSERT_NE(hint, nullptr);
    ASSERT_EQ(response->area()->currentIndex(), 1);
    EXPECT_FALSE(runShown());
    EXPECT_EQ(hint->text(), "Set up your API key to run the prompt.");

    controller.saveKey("sk-or-v1-typed");
    EXPECT_TRUE(runShown());
    EXPECT_EQ(hint->text(), "Press Run to send the prompt to the model.");
    controller.removeKey();
    EXPECT_EQ(hint->text(), "Set up your API key to run the prompt.");
    // The model list the shown panes asked for is in before the test ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.availableModels().isEmpty(); }, 10000));
}

TEST_F(PlaygroundPanesTest, TheResponseAreaShowsEmptyRunningErrorAndText) {
    app::PlaygroundResponsePane pane(controller);
    EXPECT_EQ(pane.area()->currentIndex(), 1);
    EXPECT_EQ(pane.modelName()->text(), "gpt-4o-mini");
    EXPECT_FALSE(pane.copyButton()->isVisibleTo(&pane));
    EXPECT_FALSE(pane.saveAsPromptButton()->isVisibleTo(&pane));
    EXPECT_TRUE(pane.historyButton()->isVisibleTo(&pane));

    model.setRunning(true);
    EXPECT_EQ(pane.area()->currentIndex(), 2);
    model.appendResponseText("Hello");
    // A streamed piece is drawn on the pane's next update, not on its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.textView()->text() == "Hello"; }, 5000));
    EXPECT_TRUE(pane.copyButton()->isVisibleTo(&pane));
    EXPECT_FALSE(pane.saveAsSampleButton()->isVisibleTo(&pane));
    model.setError(QString("OpenRouter (500) — down"));
    EXPECT_EQ(pane.area()->currentIndex(), 0);
    EXPECT_EQ(pane.errorLabel()->text(), "OpenRouter (500) — down");
    EXPECT_TRUE(pane.copyButton()->isVisibleTo(&pane));

    pane.copyResponseText();
    EXPECT_EQ(pane.copyButton()->text(), "Copied");
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.copyButton()->text() == "Copy text"; }, 5000));
    model.setModel("trailing/");
    EXPECT_EQ(pane.modelName()->text(), "trailing");
}

// The answer starts right under the header's hairline: nothing empty stands above it. A notice of
// the run sits above the answer.
TEST_F(PlaygroundPanesTest, TheAnswerStartsAtTheTopOfTheResponseArea) {
    app::PlaygroundResponsePane pane(controller);
    pane.resize(600, 500);
    pane.show();
    model.setRunning(true);
    model.appendResponseText("Hello");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.textView()->text() == "Hello"; }, 5000));
    model.setRunning(false);
    QApplication::processEvents();
    const auto* content = pane.findChild<QWidget*>(QStringLiteral("responseContent"));
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(pane.textView()->mapTo(content, QPoint(0, 0)).y(), 0);

    model.setNotice(QString("The answer was cut off at the token limit."));
    QApplication::processEvents();
    const auto* notice = pane.findChild<QLabel*>(QStringLiteral("runNotice"));
    ASSERT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->mapTo(content, QPoint(0, 0)).y(), 0);
    EXPECT_LT(pane.textView()->mapTo(content, QPoint(0, 0)).y(), notice->height() + 20);
}

// The pane's style sheet pins its palette; its background and the drawn empty-state icon still
// follow a switch of appearance both ways.
TEST_F(PlaygroundPanesTest, TheResponsePaneFollowsALightDarkSwitch) {
    const QPalette original = QApplication::palette();
    QApplication::setPalette(theme::SystemColors::lightPalette());
    app::PlaygroundResponsePane pane(controller);
    auto* icon = pane.findChild<QLabel*>(QStringLiteral("emptyIcon"));
    ASSERT_NE(icon, nullptr);
    const QImage lightIcon = icon->pixmap().toImage();
    const QString lightSheet = pane.styleSheet();

    QApplication::setPalette(theme::SystemColors::darkPalette());
    EXPECT_NE(icon->pixmap().toImage(), lightIcon);
    EXPECT_NE(pane.styleSheet(), lightSheet);
    EXPECT_EQ(theme::appearanceOf(&pane), theme::Appearance::dark);

    QApplication::setPalette(theme::SystemColors::lightPalette());
    EXPECT_EQ(icon->pixmap().toImage(), lightIcon);
    EXPECT_EQ(pane.styleSheet(), lightSheet);
    QApplication::setPalette(original);
}

TEST_F(PlaygroundPanesTest, SaveAsSampleIsOfferedForALoadedPromptAndThenSaysSaved) {
    cachePrompt(4, "P", "text");
    app::PlaygroundResponsePane pane(controller);
    controller.setPaneVisible(true);
    controller.requestLoad(4);
    model.appendResponseImage({QUuid::createUuid(), "image/png", "not an image"});
    EXPECT_TRUE(pane.saveAsSampleButton()->isVisibleTo(&pane));
    EXPECT_FALSE(pane.copyButton()->isVisibleTo(&pane));
    pane.saveAsSampleButton()->click();
    EXPECT_EQ(pane.saveAsSampleButton()->text(), "Saved");
    EXPECT_FALSE(pane.saveAsSampleButton()->isEnabled());
    EXPECT_EQ(store.prompt(4)->outputJSON(), "\"\"");
    EXPECT_NE(pane.findChild<QLabel*>(), nullptr);
    bool undecodable = false;
    for (QLabel* label : pane.findChildren<QLabel*>())
        undecodable |= label->text() == "Image data could not be decoded (12 bytes, image/png).";
    EXPECT_TRUE(undecodable);
    EXPECT_EQ(app::PlaygroundResponsePane::proposedImageName("image/jpeg"), "playground-output.jpeg");
    EXPECT_EQ(app::PlaygroundResponsePane::proposedImageName("/"), "playground-output.png");
}

// The history file on a disk that fills up (reached through a link from the data folder, as a
// data folder moved to another disk is): the run that cannot be saved is said above the
// Playground, stays in its history, and is written with the next run once there is room.
TEST_F(PlaygroundPanesTest, AHistoryThatCannotBeSavedIsSaidAndItsRunKeptForTheNextSave) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file system of its own needs root to mount";
    test::SmallDisk disk(dir.filePath("disk"), 256);
    ASSERT_TRUE(disk.mounted());
    ASSERT_TRUE(QFile::link(dir.filePath("disk/history.json"), history.path()));
    SideBySide shown(controller);
    auto* notice = shown.response->findChild<QLabel*>(QStringLiteral("PlaygroundHistoryNotice"));
    ASSERT_NE(notice, nullptr);
    QSignalSpy posts(&core::NotificationCenter::instance(), &core::NotificationCenter::posted);
    const auto runTo = [&](const QString& asked, const QByteArray& answer) {
        posts.clear();
        openRouter.queueChat(200, {test::FakeOpenRouter::deltaEvent(answer), "data: [DONE]\n"});
        shown.editor->userEditor()->setPlainText(asked);
        shown.editor->runButton()->click();
        ASSERT_TRUE(waitForRunEnd());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return std::any_of(posts.begin(), posts.end(), [](const QList<QVariant>& post) {
                    return post.at(0).toString() == app::PlaygroundNotifications::historyChanged;
                });
            },
            10000));
    };
    const auto answers = [](const QList<PlaygroundHistoryEntry>& entries) {
        QStringList texts;
        for (const PlaygroundHistoryEntry& entry : entries)
            texts << entry.responseText;
        return texts;
    };
    // What the next start reads: the file alone.
    const auto inTheFile = [&] { return answers(app::PlaygroundHistoryStore(history.path()).load()); };

    runTo("first", "one");
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(inTheFile(), QStringList{"one"});

    ASSERT_TRUE(disk.fill());
    runTo("second", "two");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), "Cadrel could not save your Playground history (the disk is full): the runs not "
                              "saved yet hold only until Cadrel quits.");
    EXPECT_EQ(inTheFile(), QStringList{"one"});
    shown.response->toggleHistory();
    ASSERT_NE(shown.response->historyPopover(), nullptr);
    EXPECT_EQ(answers(shown.response->historyPopover()->entries()), (QStringList{"two", "one"}));
    shown.response->toggleHistory();

    disk.makeRoom();
    runTo("third", "three");
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(inTheFile(), (QStringList{"three", "two", "one"}));
    EXPECT_TRUE(QFileInfo(history.path()).isSymLink());
}

TEST_F(PlaygroundPanesTest, HistoryPopoverListsRemovesClearsAndRestores) {
    PlaygroundHistoryEntry first;
    first.id = QUuid::createUuid();
    first.userMessage = "\n  first question\nmore";
    first.responseText = "first answer";
    first.model = "openai/gpt-4o-mini";
    first.durationMs = 2345;
    PlaygroundHistoryEntry second = first;
    second.id = QUuid::createUuid();
    second.responseText = "second";
    second.images = {{"image/png", "aGk="}};
    history.save({second, first});

    app::PlaygroundResponsePane pane(controller);
    pane.toggleHistory();
    app::PlaygroundHistoryPopover* popover = pane.historyPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->entries().size(), 2);
    EXPECT_EQ(popover->findChildren<QLabel*>("photoMark").size(), 1);

    popover->remove(second.id);
    EXPECT_EQ(history.load().size(), 1);
    history.append(second);
    core::NotificationCenter::instance().post(app::PlaygroundNotifications::historyChanged);
    EXPECT_EQ(popover->entries().size(), 2);

    emit popover->selected(first);
    EXPECT_EQ(model.responseText(), "first answer");
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.historyPopover() == nullptr; }, 5000));

    pane.toggleHistory();
    pane.historyPopover()->clearAll();
    EXPECT_TRUE(history.load().isEmpty());
    EXPECT_TRUE(pane.historyPopover()->entries().isEmpty());
}

// With no runs yet, the popover's hint is shown whole, its lines centred within at most 240 wide
// (they were cut to a line and a half).
TEST_F(PlaygroundPanesTest, TheEmptyHistorysHintIsShownWhole) {
    app::PlaygroundResponsePane pane(controller);
    pane.resize(440, 600);
    pane.show();
    pane.toggleHistory();
    app::PlaygroundHistoryPopover* popover = pane.historyPopover();
    ASSERT_NE(popover, nullptr);
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    QLabel* hint = nullptr;
    for (QLabel* label : popover->findChildren<QLabel*>()) {
        if (label->text() == "Successful Playground runs are kept here automatically.")
            hint = label;
    }
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(hint->isVisible());
    EXPECT_LE(hint->width(), 240);
    EXPECT_GE(hint->height(), hint->heightForWidth(hint->width()));
    const QRect inPopover(hint->mapTo(popover, QPoint(0, 0)), hint->size());
    EXPECT_LE(std::abs(inPopover.center().x() - popover->rect().center().x()), 1);
}

// A long question's row title ends in a whole ellipsis within its line, also when a run with images
// puts the photo mark beside it (the title was shortened for the whole line, and the mark cut its
// end, ellipsis and all).
TEST_F(PlaygroundPanesTest, ALongHistoryTitleEndsWithinItsLineBesideThePhotoMark) {
    PlaygroundHistoryEntry text;
    text.id = QUuid::createUuid();
    text.userMessage = "A rain-soaked street at night, neon signs reflected in puddles, cinematic, 35mm";
    text.responseText = "answer";
    text.model = "openai/gpt-4o-mini";
    PlaygroundHistoryEntry image = text;
    image.id = QUuid::createUuid();
    image.model = "black-forest-labs/flux-1.1-pro";
    image.images = {{"image/png", "aGk="}};
    history.save({image, text});

    app::PlaygroundResponsePane pane(controller);
    pane.resize(440, 600);
    pane.show();
    pane.toggleHistory();
    app::PlaygroundHistoryPopover* popover = pane.historyPopover();
    ASSERT_NE(popover, nullptr);
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    const QList<QLabel*> titles = popover->findChildren<QLabel*>("historyTitle");
    ASSERT_EQ(titles.size(), 2);
    for (const QLabel* title : titles) {
        SCOPED_TRACE(title->text().toStdString());
        EXPECT_TRUE(title->text().endsWith(QChar(0x2026)));
        EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width());
    }
}

// A run whose question and answer are one unbroken run: its history row shows their starts within
// the popover's width, and picking it shows the whole answer.
TEST_F(PlaygroundPanesTest, AnUnbrokenRunKeepsItsHistoryRowWithinThePopover) {
    QString run;
    for (int i = 0; run.size() < 990'000; ++i)
        run += QChar(u'a' + (i * 7 + i / 26) % 26);
    PlaygroundHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.userMessage = run;
    entry.responseText = run;
    entry.model = "openai/gpt-4o-mini";
    history.save({entry});

    app::PlaygroundResponsePane pane(controller);
    pane.resize(700, 600);
    pane.show();
    pane.toggleHistory();
    app::PlaygroundHistoryPopover* popover = pane.historyPopover();
    ASSERT_NE(popover, nullptr);
    ASSERT_EQ(popover->entries().size(), 1);
    EXPECT_LE(popover->sizeHint().width(), popover->width());
    for (const QLabel* label : popover->findChildren<QLabel*>())
        EXPECT_LE(label->minimumSizeHint().width(), popover->width()) << label->text().left(40).toStdString();

    emit popover->selected(entry);
    EXPECT_EQ(model.responseText(), run);
    auto* view = pane.findChild<app::PlaygroundResponseTextView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->plain() && view->plain()->text() == run; }, 60000));
}

TEST_F(PlaygroundPanesTest, SaveSheetEnablesSaveOnlyWithATitleAndClosesWhenSaved) {
    app::PlaygroundResponsePane pane(controller);
    PlaygroundHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.userMessage = "Write a poem";
    entry.model = "openai/gpt-4o-mini";
    entry.responseText = "Roses";
    pane.openSaveSheet(entry);
    app::SaveAsPromptSheet* sheet = pane.saveSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleField()->text(), "Write a poem");
    EXPECT_EQ(sheet->saveButton()->text(), "Save Prompt");
    sheet->titleField()->setText("   ");
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    sheet->titleField()->setText("Poem");
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    sheet->saveButton()->click();
    EXPECT_EQ(sheet->saveButton()->text(), "Saving…");
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.saveSheet() == nullptr; }, 10000));
    EXPECT_EQ(service.prompts(account.userId, false).size(), 1);
}

// A title of 100,000 characters pasted over the suggested one, then saved: the service keeps every
// character of it.
TEST_F(PlaygroundPanesTest, SaveSheetSavesAPastedHundredThousandCharacterTitleWhole) {
    app::PlaygroundResponsePane pane(controller);
    pane.show();
    PlaygroundHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.userMessage = "Write a poem";
    entry.model = "openai/gpt-4o-mini";
    entry.responseText = "Roses";
    pane.openSaveSheet(entry);
    app::SaveAsPromptSheet* sheet = pane.saveSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet->window()));
    QString pasted;
    while (pasted.size() < 50000)
        pasted += QStringLiteral("a poem about roses and rain ");
    pasted += QString(50000, u'R');
    QGuiApplication::clipboard()->setText(pasted);
    sheet->titleField()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->titleField()->hasFocus(); }, 10000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(sheet->titleField()->text(), pasted);
    sheet->saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.saveSheet() == nullptr; }, 10000));
    const QJsonArray saved = service.prompts(account.userId, false);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().toObject().value("title").toString(), pasted);
}

// The sheet over a run whose answer is a million characters, one unbroken run or words: it opens
// and scrolls through the answer without the window's thread going long without turning its event
// loop (a label took seconds to measure it; a box as tall as the answer laid it all out, a fifth of
// a megabyte per turn), its box lays out only the lines it shows, and what is copied from it and
// saved is the answer exactly.
TEST_F(PlaygroundPanesTest, SaveSheetOpensOverAMillionCharacterAnswerAndSavesItExactly) {
    const QString unbroken = test::unbrokenText(1'000'000);
    QString words = unbroken;
    for (qsizetype at = 7; at < words.size(); at += 8)
        words[at] = u' ';
    for (const QString& answer : {unbroken, words}) {
        app::PlaygroundResponsePane pane(controller);
        pane.show();
        PlaygroundHistoryEntry entry;
        entry.id = QUuid::createUuid();
        entry.userMessage = "Say it";
        entry.model = "openai/gpt-4o-mini";
        entry.responseText = answer;
        const QDeadlineTimer deadline(30000);
        QWidget beside;
        auto* turns = new test::PaintProbe(&beside);
        turns->takeLongestGap();
        pane.openSaveSheet(entry);
        app::SaveAsPromptSheet* sheet = pane.saveSheet();
        ASSERT_NE(sheet, nullptr);
        const QList<QWidget*> boxes = sheet->findChildren<QWidget*>("sectionText");
        ASSERT_EQ(boxes.size(), 2);
        auto* response = qobject_cast<theme::LongTextEdit*>(boxes.last());
        ASSERT_NE(response, nullptr) << "the answer is in a box that lays out only what it shows";
        auto* probe = test::PaintProbe::of(response);
        ASSERT_TRUE(probe->settles([&] { response->viewport()->update(); }, int(deadline.remainingTime()),
                                   [&] { return response->text() == answer; }));
        QScrollBar* bar = response->verticalScrollBar();
        ASSERT_TRUE(probe->settles([&] { bar->setValue(bar->maximum()); }, int(deadline.remainingTime())));
        ASSERT_TRUE(
            probe->settles([&] { bar->setValue(bar->maximum() / 2); }, int(deadline.remainingTime())));
        EXPECT_LT(turns->takeLongestGap(), test::kGenerousGapMs);
        int laidOut = 0;
        for (QTextBlock block = response->document()->begin(); block.isValid(); block = block.next())
            laidOut += block.layout() && block.layout()->lineCount() > 0 ? 1 : 0;
        EXPECT_LE(laidOut, 12) << "the pieces shown, not the answer";
        EXPECT_LE(sheet->height(), 700);
        response->selectAll();
        response->copy();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), answer);

        const qsizetype before = service.prompts(account.userId, false).size();
        sheet->titleField()->setText("Long answer");
        sheet->saveButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return pane.saveSheet() == nullptr; }, 60000));
        const QJsonArray saved = service.prompts(account.userId, false);
        ASSERT_EQ(saved.size(), before + 1);
        EXPECT_EQ(saved.last().toObject().value("output").toString(), answer);
    }
}

TEST_F(PlaygroundPanesTest, ModelPickerFiltersGroupsAndChooses) {
    const QList<core::AvailableModel> models{available("openai/gpt-4o-mini", "OpenAI: GPT-4o mini", "OpenAI"),
                                             available("z/flux-image", "Zeta: Flux", "zeta"),
                                             available("x/y", "Odd: Name", "OpenAI"),
                                             available("z/two  spaces", "Zeta: Two", "Zeta")};
    using namespace app::ModelPickerFilter;
    EXPECT_EQ(filtered(models, "").size(), 4);
    EXPECT_EQ(filtered(models, "GPT-4O").size(), 1);
    EXPECT_EQ(filtered(models, "openai").size(), 2);
    EXPECT_EQ(filtered(models, "  ").size(), 1);
    EXPECT_EQ(emptyText(false, "x"), "No models loaded yet.");
    EXPECT_EQ(emptyText(true, "  "), "No models match “  ”.");
    const QList<Group> groups = grouped(models);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].first, "OpenAI");
    EXPECT_EQ(groups[0].second.size(), 2);
    EXPECT_EQ(groups[0].second[1].slug, "x/y");

    app::ModelPickerField field([] {});
    field.setModels(models);
    field.setSelection("unknown/model");
    field.showPopup();
    field.setQuery("zeta");
    EXPECT_EQ(field.list()->model()->rowCount(), 4); // two headers ("ZETA" twice) and two rows
    QSignalSpy chosen(&field, &app::ModelPickerField::selectionChosen);
    field.choose("z/flux-image");
    EXPECT_EQ(chosen.size(), 1);
    EXPECT_EQ(field.selection(), "z/flux-image");
    EXPECT_TRUE(field.query().isEmpty());
    EXPECT_FALSE(field.popup()->isVisible());
    field.setModels({});
    field.showPopup();
    EXPECT_EQ(field.emptyLabel()->text(), "No models loaded yet.");
}

TEST_F(PlaygroundPanesTest, TheResponseIsDrawnByTheRendererOfTheOutputType) {
    app::PlaygroundResponseTextView view({images});
    view.show(core::OutputType::markdown, "# Title");
    view.show(core::OutputType::markdown, "# Title\n\nstreamed on");
    ASSERT_NE(view.markdown(), nullptr);
    EXPECT_EQ(view.markdown()->text(), "# Title\n\nstreamed on");
    view.show(core::OutputType::json, "{\"a\": 1}");
    ASSERT_NE(view.code(), nullptr);
    EXPECT_EQ(view.code()->language(), "json");
    EXPECT_EQ(view.code()->code(), "{\"a\": 1}");
    view.show(core::OutputType::code, "int x;");
    EXPECT_EQ(view.code()->language(), "plaintext");
    for (core::OutputType plain :
         {core::OutputType::text, core::OutputType::links, core::OutputType::mixed}) {
        view.show(plain, "plain text");
        ASSERT_NE(view.plain(), nullptr);
        EXPECT_EQ(view.markdown(), nullptr);
        EXPECT_EQ(view.plain()->text(), "plain text");
    }
}

TEST(PlaygroundHistoryFormat, LinesNamesAndDurations) {
    using namespace app::PlaygroundHistoryFormat;
    EXPECT_EQ(firstNonEmptyLine("\n \t\n  hello there \nnext"), "hello there");
    EXPECT_EQ(firstNonEmptyLine(" \n\t\n"), "");
    EXPECT_EQ(firstNonEmptyLine("a\r\nb"), "a\r");
    EXPECT_EQ(firstCharacters(QString(100, u'x'), 80).size(), 80);
    EXPECT_EQ(firstCharacters("e\u0301e\u0301", 1), "e\u0301");
    EXPECT_EQ(shortModelName("openai/gpt-4o-mini"), "gpt-4o-mini");
    EXPECT_EQ(shortModelName("plain"), "plain");
    EXPECT_EQ(shortModelName("a/b/"), "b");
    EXPECT_EQ(duration(2345), "2.3s");
}

TEST_F(PlaygroundPanesTest, TheEditorPaneAppliesAWaitingLoadWhenShown) {
    cachePrompt(9, "Later", "loaded when shown");
    controller.requestLoad(9);
    app::PlaygroundEditorPane pane(controller);
    EXPECT_TRUE(model.userMessage().isEmpty());
    pane.show();
    EXPECT_EQ(model.userMessage(), "loaded when shown");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.availableModels().isEmpty(); }, 10000));
    pane.hide();
    controller.requestLoad(9);
    EXPECT_TRUE(controller.pendingLoad().has_value());
}

} // namespace

// However many header buttons a run brings, the response pane fits a narrow detail column: the
// buttons move under the model and run summary and wrap there, each shown whole, so no content
// widens the window.
TEST_F(PlaygroundPanesTest, TheResponseHeaderFitsANarrowColumn) {
    cachePrompt(3, "Product launch email with a rather long title", "Write it");
    app::PlaygroundEditorPane editor(controller);
    controller.setPaneVisible(true);
    controller.requestLoad(3);
    app::PlaygroundResponsePane pane(controller);
    model.setStartedAt(QDateTime::currentDateTimeUtc().addSecs(-12));
    model.setCompletedAt(QDateTime::currentDateTimeUtc());
    model.appendResponseText(QString("word ").repeated(4000));
    // The pane follows a growing answer on its next update, not on every piece.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.saveAsSampleButton()->isVisibleTo(&pane); }, 5000));
    for (const int width : {320, 460, 900}) {
        SCOPED_TRACE(width);
        EXPECT_LE(pane.minimumSizeHint().width(), 320);
        pane.resize(width, 500);
        pane.show();
        QCoreApplication::sendPostedEvents();
        for (QToolButton* button : {pane.historyButton(), pane.saveAsPromptButton(), pane.copyButton(),
                                    pane.saveAsSampleButton()}) {
            const QRect inPane(button->mapTo(&pane, QPoint(0, 0)), button->size());
            EXPECT_TRUE(pane.rect().contains(inPane)) << button->text().toStdString();
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
    }
}

namespace {

// A model answering as fast as loopback carries it, seen through both panes: a window that falls
// behind (here: not reading at all for a while) takes what arrived meanwhile a slice at a time, the
// event loop turning between them, and Stop ends the run at once with what was kept.
TEST_F(PlaygroundPanesTest, AnEndlessFastStreamIsTakenInAtTheWindowsPaceAndStopsAtOnce) {
    SideBySide panes(controller);
    auto* editor = panes.editor;
    openRouter.queueEndlessChat(&test::FakeOpenRouter::wordBurst);
    editor->userEditor()->setPlainText("Go on forever");
    editor->runButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.responseText().isEmpty(); }, 10000));

    // The window stops reading while the peer keeps writing, as when a paint takes long.
    const qint64 before = openRouter.chatBytesWritten();
    QElapsedTimer blocked;
    blocked.start();
    while (openRouter.chatBytesWritten() - before < (8 << 20) && blocked.elapsed() < 1000)
        QThread::msleep(5);

    // Every turn of the event loop takes in a bounded share of what waits.
    qsizetype turns = 0, largestTurn = 0, last = model.responseText().size();
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        ++turns;
        largestTurn = std::max(largestTurn, model.responseText().size() - last);
        last = model.responseText().size();
    });
    turn.start(0);
    const qsizetype target = model.responseText().size() + 200'000;
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.responseText().size() >= target; }, 20000));
    ASSERT_LE(largestTurn, client.streamLimits().readBufferBytes) << "after " << turns << " turns";
    ASSERT_TRUE(model.isRunning());

    // Stop acts before the next turn: the run is over, the button says Run, nothing more arrives.
    editor->runButton()->click();
    EXPECT_FALSE(model.isRunning());
    EXPECT_EQ(editor->runButton()->accessibleName(), "Run");
    const QString kept = model.responseText();
    EXPECT_LE(kept.size(), client.streamLimits().maxAnswerCharacters);
    EXPECT_TRUE(QTest::qWaitFor([&] { return openRouter.abandonedStreams() == 1; }, 10000));
    EXPECT_EQ(model.responseText(), kept);
    ASSERT_EQ(history.load().size(), 1);
    EXPECT_EQ(history.load().first().responseText, kept);
}

// One word without end, as fast as loopback carries it: the response view takes each part in at the
// cost of the part (laid out whole again on each part, the run soon holds the window's thread for
// seconds at a time), Stop answers at once from the button and from Ctrl+Return, and what is shown
// and copied is the stream as it came.
TEST_F(PlaygroundPanesTest, AnEndlessOneWordStreamStaysLiveAndStopsFromTheButtonAndTheKeys) {
    SideBySide panes(controller);
    auto* editor = panes.editor;
    auto* response = panes.response;
    auto* view = response->findChild<app::PlaygroundResponseTextView*>();
    ASSERT_NE(view, nullptr);
    for (const bool byKeys : {false, true}) {
        openRouter.queueEndlessChat(&test::FakeOpenRouter::oneWordBurst);
        editor->userEditor()->setPlainText("Say one word forever");
        editor->runButton()->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return view->plain() && view->plain()->text().size() >= 600'000 && view->plain()->isVisible();
            },
            60000));
        ASSERT_TRUE(model.isRunning());
        if (byKeys)
            QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        else
            editor->runButton()->click();
        EXPECT_FALSE(model.isRunning());
        EXPECT_EQ(editor->runButton()->accessibleName(), "Run");
        const QString kept = model.responseText();
        EXPECT_FALSE(kept.contains(u' '));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->plain()->text() == kept; }, 30000));
        view->plain()->selectAll();
        view->plain()->copy();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), kept);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return openRouter.abandonedStreams() == (byKeys ? 2 : 1); }, 10000));
    }
}

// A model answering with one unbroken run (a token, minified JSON) in a prompt's Markdown or JSON
// view: the run is shown whole, the pane scrolls to its end, and a copy of it is the answer as it
// came.
TEST_F(PlaygroundPanesTest, AnUnbrokenAnswerShowsScrollsAndCopiesAsItCameInTheMarkdownAndJsonViews) {
    // Nearly the most a response keeps.
    QString run;
    for (int i = 0; run.size() < 990'000; ++i)
        run += QChar(u'a' + (i * 7 + i / 26) % 26);
    struct Case {
        core::OutputType type;
        QString answer;
    };
    const Case cases[] = {
        {core::OutputType::markdown, run},
        {core::OutputType::json, QStringLiteral("{\"token\":\"") + run + QStringLiteral("\"}")},
    };
    SideBySide panes(controller);
    auto* editor = panes.editor;
    auto* response = panes.response;
    auto* view = response->findChild<app::PlaygroundResponseTextView*>();
    ASSERT_NE(view, nullptr);
    qint64 id = 40;
    for (const Case& c : cases) {
        core::Prompt prompt = cachePrompt(++id, "One run", "Say it");
        prompt.outputType = c.type;
        store.upsertFromServer(prompt);
        controller.requestLoad(id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.loadedPromptOutputType() == c.type; }, 10000));
        QList<QByteArray> chunks;
        for (qsizetype at = 0; at < c.answer.size(); at += 64 * 1024)
            chunks << test::FakeOpenRouter::deltaEvent(c.answer.mid(at, 64 * 1024));
        chunks << "data: [DONE]\n";
        openRouter.queueChat(200, chunks);
        editor->runButton()->click();
        ASSERT_TRUE(waitForRunEnd(120000));
        ASSERT_EQ(model.responseText(), c.answer);
        QPlainTextEdit* code = nullptr;
        QTextEdit* paragraph = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (view->text() != c.answer)
                    return false;
                // A long paragraph shows once a worker has built it.
                if (auto* markdown = view->markdown(); markdown && !markdown->isParsing())
                    if (auto* text = markdown->renderedContent()->findChild<app::AutoHeightTextView*>();
                        text && !text->isBuilding())
                        paragraph = text;
                if (auto* json = view->code(); json && json->filledCharacters() == json->targetCharacters())
                    code = json->textView();
                return paragraph || code;
            },
            120000));
        auto* scroll = response->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        if (code)
            code->horizontalScrollBar()->setValue(code->horizontalScrollBar()->maximum());
        panes.window.grab();
        if (paragraph) {
            paragraph->selectAll();
            paragraph->copy();
            EXPECT_EQ(QGuiApplication::clipboard()->text(), c.answer);
        } else {
            code->selectAll();
            code->copy();
            EXPECT_TRUE(c.answer.startsWith(QGuiApplication::clipboard()->text()));
            view->code()->copyButton()->click();
            EXPECT_EQ(QGuiApplication::clipboard()->text(), c.answer);
        }
    }
}

} // namespace
