/*
 * Works the controls of the settings panes and checks what follows in the shared settings object,
 * the stored defaults, the fake hot key, the fixture's key store and the rendered pixels. The
 * panes in a test share one fixture, so a value changed through one is visible to whatever else
 * uses that fixture. The slider tests also count replacements of the preferences file and reopen
 * it through a new UserDefaults, which shows what reached the disk and not just memory. Signals
 * that Qt reserves for user actions are emitted by hand.
 */
#include "app/settings/AIModelsPane.h"
#include "app/settings/AboutPane.h"
#include "app/settings/AccountPane.h"
#include "app/settings/AppSettings.h"
#include "app/settings/AppearancePane.h"
#include "app/settings/QuickPanelPane.h"
#include "app/settings/SettingsShellHooks.h"
#include "app/settings/SharingPane.h"
#include "app/settings/UserDefaults.h"
#include "app/shell/PlaygroundComposition.h"
#include "core/api/AuthService.h"
#include "core/openrouter/OpenRouterKey.h"
#include "core/store/LibraryStore.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/settings-window/SettingsFixture.h"
#include "tests/support/FileReplacements.h"
#include "tests/support/FakeGlobalHotKey.h"
#include "tests/support/StandInDesktop.h"
#include "tests/support/WaitUntil.h"
#include "tests/theme/Contrast.h"
#include "theme/BrandLogo.h"
#include "theme/SystemColors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QJsonObject>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace cadrel::app;
using cadrel::test::SettingsFixture;

TEST(AppearancePane, ModeDensityAndFontSizeAreWrittenAtOnce) {
    SettingsFixture f;
    AppearancePane pane(f.services());
    AppSettings& settings = *f.graph->appSettings();
    EXPECT_TRUE(pane.modeButton(0)->isChecked());
    EXPECT_EQ(pane.modeButton(2)->text(), "Dark");
    pane.modeButton(2)->click();
    EXPECT_EQ(settings.appearanceMode(), AppearanceMode::dark);
    EXPECT_EQ(f.defaults->string(SettingsKeys::appearanceMode), std::optional<QString>("dark"));
    settings.setAppearanceMode(AppearanceMode::light); // from the tray menu: the pane follows
    EXPECT_TRUE(pane.modeButton(1)->isChecked());

    // Emitted without setting the picker's current index first; the argument 2 carries the choice.
    emit pane.densityPicker()->activated(2);
    EXPECT_EQ(f.defaults->string(SettingsKeys::listDensity), std::optional<QString>("comfortable"));

    EXPECT_EQ(pane.fontSizeLabel()->text(), "14 pt");
    EXPECT_EQ(pane.fontSizeSlider()->minimum(), 11);
    EXPECT_EQ(pane.fontSizeSlider()->maximum(), 20);
    // The value is set with no press or release around it, and the setting, the defaults, the
    // label and the sample must all be at 17 straight afterwards.
    pane.fontSizeSlider()->setValue(17);
    EXPECT_EQ(settings.promptBodyFontSize(), 17.0);
    EXPECT_EQ(f.defaults->real(SettingsKeys::promptBodyFontSize), 17.0);
    EXPECT_EQ(pane.fontSizeLabel()->text(), "17 pt");
    EXPECT_EQ(pane.sample()->font().pointSizeF(), 17.0);
}

// The chosen mode's white label reads on its accent fill as small text must, in dark as in light.
TEST(AppearancePane, TheChosenModeReadsInBothAppearances) {
    SettingsFixture f;
    for (const auto appearance : {cadrel::theme::Appearance::light, cadrel::theme::Appearance::dark}) {
        QWidget window;
        // The palette is set before the pane is created as the window's child, so the pane takes
        // up these colours from the start.
        window.setPalette(cadrel::theme::SystemColors::palette(appearance));
        AppearancePane pane(f.services(), &window);
        pane.modeButton(2)->click();
        window.resize(520, 460);
        window.show();
        // Lets the pending show and layout events run, so the button is grabbed at its final size
        // and look.
        QApplication::processEvents();
        ASSERT_TRUE(pane.modeButton(2)->isChecked());
        // 4.5 to 1 is the WCAG AA minimum contrast for text of normal size.
        EXPECT_GE(cadrel::test::labelContrast(pane.modeButton(2)->grab().toImage()), 4.5)
            << (appearance == cadrel::theme::Appearance::dark ? "dark" : "light");
    }
}

// The fraction is cut, not rounded: 17.9 gives 17. A size outside the slider's range of 11 to 20,
// such as 42, is shown as it is. NaN and infinity have no integer value, and converting them to
// one is undefined in C++, so they become a question mark.
TEST(AppearancePane, SizeTextTruncatesAndSurvivesOddValues) {
    EXPECT_EQ(AppearancePane::sizeText(14.0), "14 pt");
    EXPECT_EQ(AppearancePane::sizeText(17.9), "17 pt");
    EXPECT_EQ(AppearancePane::sizeText(42.0), "42 pt");
    EXPECT_EQ(AppearancePane::sizeText(std::numeric_limits<double>::quiet_NaN()), "?");
    EXPECT_EQ(AppearancePane::sizeText(std::numeric_limits<double>::infinity()), "?");
}

TEST(QuickPanelPane, RecordingAShortcutGrabsItAndStoresIt) {
    SettingsFixture f;
    QuickPanelPane pane(f.services());
    EXPECT_EQ(pane.shortcutRecorder()->keySequence(), QKeySequence("Ctrl+Shift+Space"));
    // One call has to change two things, the chord held by the hot key and the text stored in the
    // defaults, and leave no error showing.
    pane.recordShortcut(QKeySequence("Ctrl+Alt+K"));
    EXPECT_EQ(f.hotKey->shortcut(), QKeySequence("Ctrl+Alt+K"));
    EXPECT_EQ(f.defaults->string("KeyboardShortcuts_quickPanel"), std::optional<QString>("Ctrl+Alt+K"));
    EXPECT_TRUE(pane.errorText().isEmpty());
    int toggles = 0;
    // Connected after the chord was changed, so the count shows that the hot key still reports one
    // activation for one press.
    QObject::connect(f.hotKey, &GlobalHotKey::activated, [&] { ++toggles; });
    f.hotKey->press();
    EXPECT_EQ(toggles, 1);
}

// Keys typed after the first chord are not kept, and the recorder says so: it shows the one chord
// stored, not the sequence typed (which read as a shortcut that was never set).
TEST(QuickPanelPane, TheRecorderShowsTheOneChordKept) {
    SettingsFixture f;
    QuickPanelPane pane(f.services());
    pane.show();
    // The third row repeats the second. Typing the chord that is already stored changes no
    // preference, yet the extra keys must still be dropped from the display.
    for (const auto& [typed, kept] : {std::pair{"Ctrl+Alt+K", "Ctrl+Alt+K"},
                                      {"Ctrl+Alt+J", "Ctrl+Alt+J"},
                                      {"Ctrl+Alt+J", "Ctrl+Alt+J"}}) {
        SCOPED_TRACE(typed);
        QKeySequenceEdit* recorder = pane.shortcutRecorder();
        recorder->setFocus();
        QTest::keySequence(recorder, QKeySequence(typed));
        // X and Y follow the chord while the edit is still recording, so they would extend the
        // sequence to something like Ctrl+Alt+K, X, Y.
        QTest::keyClick(recorder, Qt::Key_X);
        QTest::keyClick(recorder, Qt::Key_Y);
        // QKeySequenceEdit ends a recording a moment after the last key, so the display is polled
        // instead of read at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->keySequence() == QKeySequence(kept); }, 10000))
            << recorder->keySequence().toString().toStdString();
        EXPECT_EQ(f.defaults->string("KeyboardShortcuts_quickPanel"), std::optional<QString>(kept));
        EXPECT_EQ(f.hotKey->shortcut(), QKeySequence(kept));
    }
}

TEST(QuickPanelPane, AChordTheDesktopRefusesKeepsThePreviousOne) {
    SettingsFixture f;
    QuickPanelPane pane(f.services());
    f.hotKey->setAvailable(false);
    // Puts the refused chord in the recorder as typing would, so the last check shows that the old
    // chord was put back and not merely left alone.
    pane.shortcutRecorder()->setKeySequence(QKeySequence("Ctrl+Alt+K"));
    pane.recordShortcut(QKeySequence("Ctrl+Alt+K"));
    EXPECT_FALSE(pane.errorText().isEmpty());
    EXPECT_EQ(f.defaults->string("KeyboardShortcuts_quickPanel"), std::optional<QString>("Ctrl+Shift+Space"));
    EXPECT_EQ(pane.shortcutRecorder()->keySequence(), QKeySequence("Ctrl+Shift+Space"));
}

TEST(QuickPanelPane, CopyBehaviourAndClearingRememberedValues) {
    SettingsFixture f;
    {
        // This pane is destroyed at the end of the block, so the one opened next has to take its
        // checked button from the settings, not from a surviving widget.
        QuickPanelPane pane(f.services());
        pane.copyBehaviorButton(2)->click();
        EXPECT_EQ(f.defaults->string(SettingsKeys::quickPanelCopyBehavior),
                  std::optional<QString>("copyHide"));
    }
    QuickPanelPane reopened(f.services());
    EXPECT_TRUE(reopened.copyBehaviorButton(2)->isChecked());
    EXPECT_EQ(reopened.copyBehaviorButton(2)->text(), "Copy then hide app");

    // Planted straight into the defaults, so there is something to clear. Clearing drops the whole
    // entry but leaves the preference for remembering values switched on.
    f.defaults->setObject(SettingsKeys::varValues, QVariantMap{{"7", QVariantMap{{"name", "Ada"}}}});
    reopened.clearValuesButton()->click();
    EXPECT_FALSE(f.defaults->contains(SettingsKeys::varValues));
    EXPECT_TRUE(f.graph->appSettings()->rememberVarValues());
}

TEST(AIModelsPane, TheKeyIsSavedTrimmedAndNeverShown) {
    SettingsFixture f;
    AIModelsPane pane(f.services());
    EXPECT_EQ(pane.keyStateLabel()->text(), "No key set");
    EXPECT_EQ(pane.setKeyButton()->text(), QString::fromUtf8("Set Key\u2026"));
    // The pane is not shown here, so isVisible would be false whatever its state; isVisibleTo asks
    // whether the button would appear if the pane did.
    EXPECT_FALSE(pane.removeKeyButton()->isVisibleTo(&pane));

    // Nothing but whitespace trims to an empty key, which must not reach the store: the count of
    // saves stays at 0.
    pane.saveKey(" \t\n");
    EXPECT_EQ(f.keys.saves, 0);
    EXPECT_EQ(pane.keyStateLabel()->text(), "No key set");

    pane.saveKey(" sk-or-v1-abc\t\r\n");
    EXPECT_EQ(f.keys.stored, std::optional<QString>("sk-or-v1-abc"));
    EXPECT_EQ(f.graph->playground()->key().key(), "sk-or-v1-abc"); // the Playground uses it at once
    EXPECT_EQ(pane.keyStateLabel()->text(), "Key stored in keyring");
    EXPECT_EQ(pane.setKeyButton()->text(), QString::fromUtf8("Replace\u2026"));

    // The editor opens empty even though a key is stored, so the stored key is not put on screen.
    // Rejecting the dialog must drop the draft and leave the stored key as it was.
    QDialog* editor = pane.openKeyEditor();
    auto* field = editor->findChild<QLineEdit*>("keyDraft");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    field->setText("typed then cancelled");
    editor->reject();
    EXPECT_EQ(f.keys.stored, std::optional<QString>("sk-or-v1-abc"));

    // Removal has to clear both the store and the copy the Playground holds, whose key then reads
    // as empty.
    pane.removeKeyButton()->click();
    EXPECT_FALSE(f.keys.stored.has_value());
    EXPECT_EQ(f.graph->playground()->key().key(), "");
    EXPECT_EQ(pane.keyStateLabel()->text(), "No key set");
}

// Return (or Enter) in the key editor's secure field does nothing, wherever the editor is opened
// from: the key is saved by the Save button alone.
TEST(AIModelsPane, ReturnInTheKeyEditorsFieldSavesNothing) {
    SettingsFixture f;
    AIModelsPane pane(f.services());
    pane.show();
    pane.setKeyButton()->click();
    auto* editor = pane.findChild<QDialog*>();
    ASSERT_NE(editor, nullptr);
    // Waits until the dialog is on screen before keys are sent to its field.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    auto* field = editor->findChild<QLineEdit*>("keyDraft");
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, "sk-or-v1-typed");
    // Return and the keypad's Enter are different key codes in Qt, and a QDialog normally presses
    // its default button on either, so both are tried.
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(field->text(), "sk-or-v1-typed");
    EXPECT_EQ(f.keys.saves, 0);
    EXPECT_EQ(pane.keyStateLabel()->text(), "No key set");

    // The Save button is found by its text. Clicking it shows that the draft survived both keys
    // and can still be saved.
    for (QPushButton* button : editor->findChildren<QPushButton*>()) {
        if (button->text() == "Save")
            button->click();
    }
    EXPECT_EQ(f.keys.stored, std::optional<QString>("sk-or-v1-typed"));
    EXPECT_EQ(pane.keyStateLabel()->text(), "Key stored in keyring");
}

TEST(AIModelsPane, AKeyringFailureKeepsThePreviousStateAndSaysWhy) {
    SettingsFixture f;
    // The key is planted before the pane is built and the failure switched on after, so the pane
    // starts out with a stored key and fails only on the changes that follow.
    f.keys.stored = "sk-or-old";
    AIModelsPane pane(f.services());
    f.keys.failing = true;
    pane.saveKey("sk-or-new");
    EXPECT_EQ(f.keys.stored, std::optional<QString>("sk-or-old"));
    EXPECT_EQ(pane.keyStateLabel()->text(), "Key stored in keyring");
    EXPECT_FALSE(pane.errorText().isEmpty());
    // Removal fails in the same way: the key stays in the store and the pane must go on reporting
    // that it has one.
    pane.removeKey();
    EXPECT_EQ(f.keys.stored, std::optional<QString>("sk-or-old"));
    EXPECT_TRUE(pane.hasKey());
}

TEST(AIModelsPane, DefaultModelAndTemperature) {
    SettingsFixture f;
    // Zero is a real temperature, and the pane must show it as 0.00 instead of taking it for a
    // missing value.
    f.graph->appSettings()->setAiDefaultTemperature(0.0);
    AIModelsPane pane(f.services());
    EXPECT_EQ(pane.temperatureLabel()->text(), "0.00");
    EXPECT_EQ(pane.temperatureSlider()->value(), 0);
    EXPECT_EQ(pane.temperatureSlider()->maximum(), 40);
    pane.temperatureSlider()->setValue(14);
    // The slider counts twentieths: 14 / 20 = 0.7 and 40 / 20 = 2.0. EXPECT_EQ compares doubles
    // exactly, so how the value is computed matters: 14 / 20.0 gives the same double as 0.7, while
    // 14 * 0.05 comes out slightly larger.
    EXPECT_EQ(f.graph->appSettings()->aiDefaultTemperature(), 0.7);
    EXPECT_EQ(f.defaults->real(SettingsKeys::aiDefaultTemperature), 0.7);
    EXPECT_EQ(pane.temperatureLabel()->text(), "0.70");
    pane.temperatureSlider()->setValue(40);
    EXPECT_EQ(pane.temperatureLabel()->text(), "2.00");
    pane.temperatureSlider()->setValue(0);
    // A second settings object over the same defaults has to read the stored zero back, and not
    // fall back to a default.
    EXPECT_EQ(AppSettings(*f.defaults).aiDefaultTemperature(), 0.0);

    pane.modelField()->setText("");
    // QLineEdit sends textEdited for typing but not for setText, so it is emitted here. An emptied
    // field is stored as an empty string, and the placeholder then names a model.
    emit pane.modelField()->textEdited("");
    EXPECT_EQ(f.defaults->string(SettingsKeys::aiDefaultModel), std::optional<QString>(""));
    EXPECT_EQ(pane.modelField()->placeholderText(), "openai/gpt-4o-mini");
}

namespace {

// Sends the event straight to the widget, so neither focus nor a shown window is needed. The
// repeated flag marks the event as auto-repeat, which QTest's key helpers give no way to set.
void sendKey(QWidget* to, QEvent::Type type, Qt::Key key, bool repeated) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), repeated);
    QApplication::sendEvent(to, &event);
}

// Where a slider's handle is drawn now, in its own coordinates.
QPoint sliderHandle(const QSlider* slider) {
    // QSlider's own initStyleOption is protected, so the option is filled in from the public
    // getters. The style then returns the handle's rectangle, and its centre is where a mouse
    // press takes hold of the handle.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.state |= QStyle::State_Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    // The style places the handle by sliderPosition, which can differ from value during a drag
    // when tracking is off.
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
}

} // namespace

// A setting's slider held (a key held down on it, its handle dragged) changes the setting on every
// step and writes the preferences file once, when it is let go, at once (a program stopped right
// after keeps it); a quit while it is still held writes it too.
TEST(AppearancePane, ASliderHeldIsSavedOnceWhenLetGoAndAtAQuit) {
    SettingsFixture f;
    AppSettings& settings = *f.graph->appSettings();
    const QString path = f.defaults->filePath();
    // Watches the file from here on. The result of look is a running total, as the expected 0, 1,
    // 2 and 3 below show.
    cadrel::test::FileReplacements writes(path);

    AppearancePane appearance(f.services());
    QSlider* font = appearance.fontSizeSlider();
    sendKey(font, QEvent::KeyPress, Qt::Key_Right, false);
    for (int repeat = 0; repeat < 4; ++repeat) {
        // A held key arrives as pairs of release and press, both flagged as repeats. Such a
        // release must not count as letting go, or each repeat would write the file.
        sendKey(font, QEvent::KeyRelease, Qt::Key_Right, true);
        sendKey(font, QEvent::KeyPress, Qt::Key_Right, true);
        EXPECT_EQ(writes.look(), 0);
    }
    // One press and four repeats make five steps: 14 + 5 = 19.
    EXPECT_EQ(settings.promptBodyFontSize(), 19.0);
    sendKey(font, QEvent::KeyRelease, Qt::Key_Right, false);
    EXPECT_EQ(writes.look(), 1);
    // A new UserDefaults reads the file itself, so the value is shown to be on disk and not just
    // in the fixture's copy.
    EXPECT_EQ(UserDefaults(path).real(SettingsKeys::promptBodyFontSize), 19.0);
    // A key tapped is one step, saved as it is let go.
    sendKey(font, QEvent::KeyPress, Qt::Key_Left, false);
    sendKey(font, QEvent::KeyRelease, Qt::Key_Left, false);
    EXPECT_EQ(writes.look(), 2);
    EXPECT_EQ(UserDefaults(path).real(SettingsKeys::promptBodyFontSize), 18.0);

    AIModelsPane ai(f.services());
    ai.resize(600, 500);
    ai.show();
    QSlider* temperature = ai.temperatureSlider();
    ASSERT_EQ(temperature->value(), 14);
    const QPoint start = sliderHandle(temperature);
    // The press lands on the handle's centre, because a press on the groove may move the slider by
    // a page or a jump, depending on the style.
    QTest::mousePress(temperature, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 20; ++step) {
        // Twenty moves of 4 pixels carry the handle 80 pixels to the right, with no write while
        // the button is down.
        QTest::mouseMove(temperature, start + QPoint(4 * step, 0));
        EXPECT_EQ(writes.look(), 2);
    }
    // How many steps 80 pixels make depends on the style and the slider's width, so the value is
    // recorded and just required to exceed the starting 0.7.
    const double dragged = settings.aiDefaultTemperature();
    EXPECT_GT(dragged, 0.7);
    // The quit is queued so that it runs inside exec; called before the event loop starts, it
    // would have no effect. The button is still down at that point, so the third write has to come
    // from quitting.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    QApplication::exec();
    EXPECT_EQ(writes.look(), 3);
    EXPECT_EQ(UserDefaults(path).real(SettingsKeys::aiDefaultTemperature), dragged);
    // The value was already saved at the quit, so letting go must not write the file again.
    QTest::mouseRelease(temperature, Qt::LeftButton, {}, start + QPoint(80, 0));
    EXPECT_EQ(writes.look(), 3);
}

// A slider dragged and then held still, its button still down, is saved after a second's rest: a
// program stopped while the hand rests keeps where it rests. Each rest saves what changed since.
TEST(AppearancePane, ASliderHeldStillIsSavedAtEachRest) {
    SettingsFixture f;
    AppSettings& settings = *f.graph->appSettings();
    const QString path = f.defaults->filePath();
    cadrel::test::FileReplacements writes(path);

    AppearancePane appearance(f.services());
    appearance.resize(600, 500);
    appearance.show();
    QSlider* font = appearance.fontSizeSlider();
    ASSERT_EQ(font->value(), 14);
    const QPoint start = sliderHandle(font);
    QTest::mousePress(font, Qt::LeftButton, {}, start);
    // Carried over between rounds, so the second drag goes on from where the first came to rest: 8
    // moves of 8 pixels end at 64, then at 128.
    int x = 0;
    for (const int rest : {1, 2}) {
        SCOPED_TRACE(rest);
        const double before = settings.promptBodyFontSize();
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(font, start + QPoint(x += 8, 0));
        // The drag has to change the value, since a rest with nothing new to save would give no
        // write to wait for.
        ASSERT_NE(settings.promptBodyFontSize(), before);
        // No write may happen during the movement itself: the total is still 0 in the first round
        // and 1 in the second.
        EXPECT_EQ(writes.look(), rest - 1);
        // No mouse event is sent while waiting, so the write has to come from the rest alone.
        EXPECT_TRUE(cadrel::test::waitUntil([&] { return writes.look() == rest; }));
        EXPECT_EQ(UserDefaults(path).real(SettingsKeys::promptBodyFontSize), settings.promptBodyFontSize());
    }
    // Nothing changed since the second rest, so the release adds no write and the total stays at
    // 2.
    QTest::mouseRelease(font, Qt::LeftButton, {}, start + QPoint(x, 0));
    EXPECT_EQ(writes.look(), 2);
}

TEST(AccountPane, ShowsTheUserAndSignsOutThroughTheOneSignOutPath) {
    SettingsFixture f;
    // Gives the library one prompt, brought in by the pull below, so that the empty library after
    // signing out means something.
    f.service.addPrompt(f.userId, QJsonObject{{"title", "Mine"}, {"prompt", "text"}});
    QCoro::waitFor(f.graph->sync()->pullDeltas());
    ASSERT_EQ(f.graph->libraryStore()->allPrompts().size(), 1);
    AccountPane pane(f.services());
    const auto user = f.graph->auth()->currentUser();
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(pane.initialsLabel()->text(), user->initials());
    EXPECT_EQ(pane.nameLabel()->text(), user->displayName());
    // Plain text keeps characters such as < in a user's initials from being read as markup.
    EXPECT_EQ(pane.initialsLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(pane.signedOutLabel()->isVisibleTo(&pane));

    // A single click has to end the session, empty the library and drop the saved token, then
    // switch the pane to its signed-out text.
    pane.signOutButton()->click();
    EXPECT_FALSE(f.graph->auth()->isAuthenticated());
    EXPECT_TRUE(f.graph->libraryStore()->allPrompts(true).isEmpty());
    EXPECT_FALSE(f.token->has_value());
    EXPECT_TRUE(pane.signedOutLabel()->isVisibleTo(&pane));
    EXPECT_EQ(pane.signedOutLabel()->text(), "Not signed in.");
}

// The rule between the user and Sign Out is a hairline, not a line in the text colour, in light and
// in dark.
TEST(AccountPane, TheDividerIsAHairlineInBothAppearances) {
    SettingsFixture f;
    for (const auto appearance : {cadrel::theme::Appearance::light, cadrel::theme::Appearance::dark}) {
        SCOPED_TRACE(appearance == cadrel::theme::Appearance::dark ? "dark" : "light");
        AccountPane pane(f.services());
        pane.setPalette(cadrel::theme::SystemColors::palette(appearance));
        pane.resize(560, 400);
        pane.show();
        QApplication::processEvents();
        // The button's parent holds the user's details and the rule as well, so grabbing it leaves
        // the rest of the pane out of the picture.
        QWidget* user = pane.signOutButton()->parentWidget();
        ASSERT_TRUE(user->isVisible());
        // An empty list means that no hard line was found in the image.
        EXPECT_EQ(cadrel::test::hardRules(user->grab().toImage()), QList<int>{});
    }
}

TEST(SharingPane, CaptionNamesTheDashboardHost) {
    // The host is passed without a scheme and goes into the sentence as given, while <token> is
    // literal text in the caption and not a place to fill in.
    EXPECT_EQ(SharingPane::captionText("dashboard.example.com"),
              "Shared prompts get a public URL at dashboard.example.com/share/<token>. "
              "Password-protect a link from the prompt's Share sheet.");
}

TEST(AboutPane, VersionLineFallsBackToQuestionMarks) {
    // The variables are set but empty, and that must count as having no version.
    qputenv("CFBundleShortVersionString", "");
    qputenv("CFBundleVersion", "");
    EXPECT_EQ(AboutPane::versionText(), "Version ? (build ?)");
    qputenv("CFBundleShortVersionString", "1.4");
    qputenv("CFBundleVersion", "77");
    // The pane is built after the variables have their new values, so its label can show 1.4 and
    // 77.
    SettingsFixture f;
    AboutPane pane(f.services().shell);
    EXPECT_NE(pane.findChild<cadrel::theme::BrandLogo*>(), nullptr); // the logo, not the window icon
    EXPECT_EQ(pane.versionLabel()->text(), "Version 1.4 (build 77)");
    EXPECT_FALSE(pane.systemLabel()->text().isEmpty());
    // The environment belongs to the whole process, so the variables are removed before other
    // tests run.
    qunsetenv("CFBundleShortVersionString");
    qunsetenv("CFBundleVersion");
}

// With no web browser set up, each page link says so with its address to copy, over the window.
TEST(AboutPane, APageNoBrowserCouldOpenIsSaidWithItsAddress) {
    // Takes the desktop's place before any link is clicked, so the clicks below are recorded by
    // it.
    cadrel::test::StandInDesktop desktop(3);
    SettingsFixture f;
    QWidget window;
    // The window owns the pane and deletes it, and being its parent it is also the window the
    // message has to appear over.
    auto* pane = new AboutPane(f.services().shell, &window);
    window.show();
    const struct {
        const char* button;
        const char* address;
    } cases[] = {{"Website", "https://cadrel.app"},
                 {"Privacy", "https://cadrel.app/privacy"},
                 {"Terms", "https://cadrel.app/terms"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        QPushButton* button = nullptr;
        // Buttons are found by their visible text, so renaming one in the pane means changing the
        // table above.
        for (QPushButton* each : pane->findChildren<QPushButton*>())
            if (each->text() == c.button)
                button = each;
        ASSERT_NE(button, nullptr);
        button->click();
        const auto told = cadrel::test::StandInDesktop::waitForUnopened();
        EXPECT_EQ(told.text, QString("No web browser could be opened. The page is at:\n") + c.address);
        EXPECT_EQ(told.over, &window);
        // The list of opened addresses grows from round to round, so this click's address is the
        // last entry.
        EXPECT_EQ(desktop.opened().value(desktop.opened().size() - 1), c.address);
    }
}
