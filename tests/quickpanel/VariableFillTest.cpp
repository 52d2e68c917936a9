#include "app/common/PromptCopier.h"
#include "app/quickpanel/PromptVariable.h"
#include "app/quickpanel/QuickPanelVariableFillView.h"
#include "app/quickpanel/QuickPanelView.h"
#include "app/quickpanel/QuickPanelWindow.h"
#include "app/quickpanel/VariableFillInputs.h"
#include "app/quickpanel/VariableFillModel.h"
#include "app/quickpanel/VariableFillSheet.h"
#include "app/quickpanel/VariableValueStore.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "core/store/CachedPrompt.h"
#include "tests/quickpanel/QuickPanelFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"
#include "tests/theme/Contrast.h"
#include "theme/LongLineBreaks.h"
#include "theme/PillLabel.h"
#include "theme/PlainToolTip.h"
#include "theme/SystemColors.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace cadrel;
using namespace cadrel::app;
using cadrel::test::QuickPanelFixture;
using cadrel::test::waitUntil;

namespace {

// The application's copier, recording each copy (id and the clipboard's text) and each report.
struct RecordingCopier {
    QList<std::pair<qint64, QString>> copies;
    QList<qint64> reports;
    PromptCopier copier;

    explicit RecordingCopier(core::LibraryStore& store)
        : copier(store, [this](qint64 id) { reports.append(id); }) {
        QObject::connect(&copier, &PromptCopier::copied, [this](qint64 id) {
            copies.append({id, QGuiApplication::clipboard()->text()});
        });
    }
    operator PromptCopier&() { return copier; }
};

struct Defaults {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("prefs.json")};
    VariableValueStore store{defaults};
};

using Values = QHash<QString, QString>;

} // namespace

TEST(PromptVariable, ParsesNamesAndOptions) {
    struct Case {
        QString inner;
        QString name;
        QStringList options;
    };
    const QList<Case> cases{
        {"tone", "tone", {}},
        {"tone / formal / casual", "tone", {"formal", "casual"}},
        {"tone: formal / casual", "tone: formal", {"casual"}},
        {"a//b", "a", {"b"}},
        {"a / / b", "a", {"", "b"}},
        {"style/", "style", {}},
        {"/", "/", {}},
        {"\ttabbed\t", "tabbed", {}},
    };
    for (const Case& c : cases) {
        const auto variables = PromptVariable::parse("{{" + c.inner + "}}");
        ASSERT_EQ(variables.size(), 1) << c.inner.toStdString();
        EXPECT_EQ(variables[0].name, c.name) << c.inner.toStdString();
        EXPECT_EQ(variables[0].options, c.options) << c.inner.toStdString();
    }
    EXPECT_TRUE(PromptVariable::parse("no placeholders").isEmpty());
    // Repeats and spacing inside the braces give one variable; case makes two.
    const auto variables = PromptVariable::parse("{{topic}} and {{ topic }} and {{Topic}} and {{topic/a/b}}");
    ASSERT_EQ(variables.size(), 3);
    EXPECT_EQ(variables[0].id, "topic");
    EXPECT_EQ(variables[1].id, "Topic");
    EXPECT_EQ(variables[2].name, "topic"); // shares the value of {{topic}}
}

TEST(PromptVariable, MissingCountAndFilledText) {
    const QString text = "Write {{topic}} in a {{tone / formal / casual}} tone for {{topic/x/y}}.";
    const auto variables = PromptVariable::parse(text);
    struct Case {
        Values values;
        int missing;
        QString filled;
    };
    const QList<Case> cases{
        // The option variable sharing the name falls back to its first option while no value is held...
        {{}, 1, "Write {{topic}} in a formal tone for x."},
        // ...and a blank value leaves both placeholders standing.
        {{{"topic", "   "}}, 1, "Write {{topic}} in a formal tone for {{topic/x/y}}."},
        {{{"topic", " AI "}}, 0, "Write  AI  in a formal tone for  AI ."},
        {{{"topic", "AI"}, {"tone", "casual"}}, 0, "Write AI in a casual tone for AI."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PromptVariables::missingCount(variables, c.values), c.missing);
        EXPECT_EQ(PromptVariables::filledText(text, variables, c.values), c.filled);
    }
    EXPECT_EQ(PromptVariables::firstMissing(PromptVariable::parse("{{a/x/y}} {{b}} {{c}}"), {{"c", "1"}}),
              "b");
}

TEST(VariableValueStore, MergeRules) {
    Defaults d;
    EXPECT_TRUE(d.store.values(5).isEmpty());
    EXPECT_TRUE(d.store.isRememberEnabled());

    d.store.save({{"topic", "AI"}}, 5);
    d.store.save({{"topic", "   "}}, 5);
    EXPECT_FALSE(d.defaults.dictionary(VariableValueStore::key)->contains("5"));
    d.store.save({{"topic", "\t"}}, 5);
    EXPECT_TRUE(d.defaults.dictionary(VariableValueStore::key)->isEmpty());

    d.store.save({{"topic", " AI "}}, 5);
    EXPECT_EQ(d.store.values(5), Values({{"topic", " AI "}}));
    d.store.save({{"nl", "\n"}}, 5); // a line break is not blank
    EXPECT_EQ(d.store.values(5).value("nl"), "\n");

    d.defaults.setObject(VariableValueStore::key,
                         QVariantMap{{"5", QVariantMap{{"b", "y"}}}, {"9", QVariantMap{{"c", "z"}}}});
    d.store.save({{"a", "x"}}, 5);
    EXPECT_EQ(d.store.values(5), Values({{"a", "x"}, {"b", "y"}}));
    EXPECT_EQ(d.store.values(9), Values({{"c", "z"}}));
    d.store.save({}, 5);
    EXPECT_EQ(d.store.values(5), Values({{"a", "x"}, {"b", "y"}}));

    d.store.save({{"v", "neg"}}, -3);
    EXPECT_TRUE(d.defaults.dictionary(VariableValueStore::key)->contains("-3"));

    // One unreadable entry makes everything unreadable; the next save starts afresh.
    d.defaults.setObject(VariableValueStore::key, QVariantMap{{"5", QVariantMap{{"a", "x"}}}, {"9", 12}});
    EXPECT_TRUE(d.store.values(5).isEmpty());
    d.store.save({{"b", "y"}}, 5);
    EXPECT_EQ(*d.defaults.dictionary(VariableValueStore::key), QVariantMap({{"5", QVariantMap{{"b", "y"}}}}));

    d.store.clearAll();
    EXPECT_FALSE(d.defaults.contains(VariableValueStore::key));
    d.store.clearAll();
    EXPECT_TRUE(d.store.values(5).isEmpty());

    d.defaults.setString(VariableValueStore::rememberKey, "false");
    EXPECT_TRUE(d.store.isRememberEnabled());
    d.defaults.setBool(VariableValueStore::rememberKey, false);
    EXPECT_FALSE(d.store.isRememberEnabled());
}

TEST(VariableFillModel, BadgeAndFooterTexts) {
    Defaults d;
    struct Case {
        QString text;
        Values values;
        QString badge;
    };
    const QList<Case> cases{
        {"{{a/x/y}}", {}, QStringLiteral("All set \u2014 press \u21A9 to copy")},
        {"{{a}}", {}, "Fill 1 variable"},
        {"{{a}} {{b}}", {{"a", " "}}, "Fill 2 variables"},
        {"{{a}} {{b}}", {{"a", "1"}, {"b", "2"}}, QStringLiteral("All set \u2014 press \u21A9 to copy")},
    };
    for (const Case& c : cases) {
        VariableFillModel model(1, "", c.text, d.store);
        for (auto it = c.values.begin(); it != c.values.end(); ++it)
            model.setValue(it.key(), it.value());
        EXPECT_EQ(model.badgeText(), c.badge) << c.text.toStdString();
        EXPECT_EQ(model.displayTitle(), "Untitled");
    }
    VariableFillModel model(1, "T", "{{a}}", d.store);
    EXPECT_EQ(model.rememberFooterText(), "Filled values will be saved for next time");
    d.defaults.setBool(VariableValueStore::rememberKey, false);
    EXPECT_EQ(model.rememberFooterText(), "Values are not saved (toggle in Settings)");
}

// Return in the Quick Panel's form: with a free-text input empty it focuses the first such input;
// otherwise it saves (when remembering) and copies; Escape never copies or saves.
TEST(QuickPanelVariableFillView, ReturnRules) {
    QuickPanelFixture f;
    RecordingCopier copier(f.store());
    auto* model = new VariableFillModel(7, "Brief", "{{tone/formal/casual}} on {{topic}} for {{who}}",
                                        VariableValueStore(*f.shell.defaults));
    QuickPanelVariableFillView view(model, copier);
    view.show();
    QSignalSpy copied(&view, &QuickPanelVariableFillView::copied);
    QSignalSpy cancelled(&view, &QuickPanelVariableFillView::cancelled);
    EXPECT_EQ(view.badgeText(), "Fill 2 variables");

    QLineEdit* topic = view.inputs()->textField("topic");
    QLineEdit* who = view.inputs()->textField("who");
    ASSERT_TRUE(topic && who);
    QTest::keyClicks(who, " team ");
    QTest::keyClick(who, Qt::Key_Return);
    EXPECT_TRUE(copier.copies.isEmpty());
    EXPECT_EQ(model->focusedField(), "topic");
    EXPECT_EQ(view.badgeText(), "Fill 1 variable");

    QTest::keyClicks(topic, "AI");
    QTest::keyClick(topic, Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_TRUE(copier.copies.isEmpty());
    EXPECT_TRUE(VariableValueStore(*f.shell.defaults).values(7).isEmpty());

    QTest::keyClick(topic, Qt::Key_Return);
    ASSERT_EQ(copier.copies.size(), 1);
    EXPECT_EQ(copier.copies[0], std::make_pair(qint64(7), QString("formal on AI for  team ")));
    EXPECT_EQ(copier.reports, QList<qint64>{7});
    EXPECT_EQ(copied.count(), 1);
    EXPECT_EQ(VariableValueStore(*f.shell.defaults).values(7), Values({{"topic", "AI"}, {"who", " team "}}));

    // The next fill of the prompt opens with the remembered values.
    auto* again = new VariableFillModel(7, "Brief", "{{topic}}", VariableValueStore(*f.shell.defaults));
    QuickPanelVariableFillView second(again, copier);
    second.show();
    EXPECT_EQ(second.inputs()->textField("topic")->text(), "AI");
    EXPECT_EQ(second.badgeText(), QStringLiteral("All set \u2014 press \u21A9 to copy"));
}

TEST(QuickPanelVariableFillView, RememberingOffPrefillsAndSavesNothing) {
    QuickPanelFixture f;
    RecordingCopier copier(f.store());
    VariableValueStore(*f.shell.defaults).save({{"topic", "old"}}, 7);
    f.shell.defaults->setBool(VariableValueStore::rememberKey, false);
    auto* model = new VariableFillModel(7, "", "{{topic}}", VariableValueStore(*f.shell.defaults));
    QuickPanelVariableFillView view(model, copier);
    view.show();
    EXPECT_EQ(view.inputs()->textField("topic")->text(), "");
    EXPECT_EQ(view.footerText(), "Values are not saved (toggle in Settings)");
    model->setValue("topic", "new");
    view.copyFilled();
    EXPECT_EQ(VariableValueStore(*f.shell.defaults).values(7), Values({{"topic", "old"}}));
    EXPECT_EQ(copier.copies.size(), 1);
}

TEST(VariableFillSheet, FillsCopiesAndClosesAfterADelay) {
    QuickPanelFixture f;
    const auto prompt =
        f.addPrompt(3, "Article", "Write about {{topic}} for {{audience}}, {{tone / formal / casual}}.");
    PromptCopier& copier = f.services->promptCopier();
    QPointer<VariableFillSheet> sheet =
        VariableFillSheet::open(nullptr, *prompt, {copier, *f.shell.defaults, *f.services->appSettings()});
    EXPECT_FALSE(sheet->copyButton()->isEnabled());
    EXPECT_EQ(sheet->inputs()->placeholder("topic"), QStringLiteral("topic\u2026"));
    EXPECT_EQ(sheet->model().focusedField(), "topic");

    sheet->model().focusNextField();
    EXPECT_EQ(sheet->model().focusedField(), "audience");
    sheet->model().focusNextField();
    sheet->model().focusNextField();
    EXPECT_EQ(sheet->model().focusedField(), "topic"); // wraps past the option row

    QTest::keyClicks(sheet->inputs()->input("topic"), " cats ");
    QTest::keyClicks(sheet->inputs()->input("audience"), "   ");
    EXPECT_FALSE(sheet->copyButton()->isEnabled());
    QTest::keyClicks(sheet->inputs()->input("audience"), "kids");
    sheet->inputs()->optionButton("tone / formal / casual", "casual")->click();
    EXPECT_TRUE(sheet->copyButton()->isEnabled());

    sheet->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Write about  cats  for    kids, casual.");
    EXPECT_EQ(sheet->copyText()->text(), "Copied");
    EXPECT_EQ(sheet->copyButton()->accessibleName(), "Copied");
    EXPECT_TRUE(f.store().prompt(3)->lastUsedAt().has_value());
    EXPECT_EQ(VariableValueStore(*f.shell.defaults).values(3).value("tone"), "casual");
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
}

TEST(VariableFillSheet, RememberCheckboxWritesTheApplicationPreference) {
    QuickPanelFixture f;
    const auto prompt = f.addPrompt(3, "", "{{a}}");
    PromptCopier& copier = f.services->promptCopier();
    VariableFillSheet sheet(*prompt, {copier, *f.shell.defaults, *f.services->appSettings()});
    EXPECT_TRUE(sheet.rememberBox()->isChecked());
    sheet.rememberBox()->click();
    EXPECT_EQ(f.shell.defaults->kind(VariableValueStore::rememberKey), UserDefaults::Kind::boolean);
    EXPECT_FALSE(VariableValueStore(*f.shell.defaults).isRememberEnabled());
    EXPECT_FALSE(f.services->appSettings()->rememberVarValues());
}

// The sheet's own style sheet pins its palette; its colours still follow a switch of appearance.
TEST(VariableFillSheet, ColoursFollowALightDarkSwitch) {
    const QPalette original = QApplication::palette();
    QApplication::setPalette(cadrel::theme::SystemColors::lightPalette());
    QuickPanelFixture f;
    const auto prompt = f.addPrompt(3, "", "{{a}}");
    VariableFillSheet sheet(*prompt,
                            {f.services->promptCopier(), *f.shell.defaults, *f.services->appSettings()});
    sheet.show();
    const QString light = sheet.styleSheet();
    const QColor lightBackground = sheet.palette().color(QPalette::Window);

    QApplication::setPalette(cadrel::theme::SystemColors::darkPalette());
    EXPECT_NE(sheet.styleSheet(), light);
    EXPECT_EQ(cadrel::theme::appearanceOf(&sheet), cadrel::theme::Appearance::dark);
    EXPECT_LT(sheet.palette().color(QPalette::Window).lightness(), lightBackground.lightness());

    QApplication::setPalette(cadrel::theme::SystemColors::lightPalette());
    EXPECT_EQ(sheet.styleSheet(), light);
    QApplication::setPalette(original);
}

namespace {

// How well the text drawn in `part` reads, as painted in `window`, with `inset` left out at the
// part's edges (a field's frame and padding).
double readsAt(QWidget& window, const QWidget* part, const QMargins& inset = {}) {
    const QImage image = window.grab().toImage();
    const QRect area(part->mapTo(&window, QPoint(0, 0)), part->size());
    return cadrel::test::textContrast(image, area.marginsRemoved(inset));
}

} // namespace

// The sheet's small texts read at 4.5:1 in both appearances: the caption over the title (a caption,
// not a disabled control) and Copy, white on the blue. While a value is missing Copy cannot copy, and
// looks so in both: its words fade with its fill.
TEST(VariableFillSheet, SmallTextsReadInLightAndDark) {
    const QPalette original = QApplication::palette();
    QuickPanelFixture f;
    const auto prompt = f.addPrompt(3, "Brief", "{{a}}");
    for (const auto appearance : {cadrel::theme::Appearance::light, cadrel::theme::Appearance::dark}) {
        SCOPED_TRACE(appearance == cadrel::theme::Appearance::dark ? "dark" : "light");
        QApplication::setPalette(cadrel::theme::SystemColors::palette(appearance));
        VariableFillSheet sheet(*prompt,
                                {f.services->promptCopier(), *f.shell.defaults, *f.services->appSettings()});
        sheet.model().setValue("a", "filled");
        sheet.show();
        QApplication::processEvents();
        QLabel* caption = nullptr;
        for (QLabel* label : sheet.findChildren<QLabel*>())
            if (label->text() == QStringLiteral("SHEET \u00B7 ATTACHED TO WINDOW"))
                caption = label;
        ASSERT_TRUE(caption);
        EXPECT_TRUE(caption->isEnabled());
        EXPECT_GE(readsAt(sheet, caption), 4.5) << "caption";
        ASSERT_TRUE(sheet.copyButton()->isEnabled());
        EXPECT_GE(readsAt(sheet, sheet.copyButton(), {4, 4, 4, 4}), 4.5) << "Copy";
        sheet.model().setValue("a", "");
        ASSERT_FALSE(sheet.copyButton()->isEnabled());
        EXPECT_LT(readsAt(sheet, sheet.copyButton(), {4, 4, 4, 4}), 3.0) << "disabled Copy";
    }
    QApplication::setPalette(original);
}

// Copy's key is a small chip beside its word, not words of the label: a smaller type on a darker
// inset of the blue, within the button, reading at 4.5:1 in light and dark and fading with the
// button. The key it shows does what the button does: it copies once every value is given, and
// nothing before.
TEST(VariableFillSheet, CopysKeyIsAChipThatCopiesAsTheButtonDoes) {
    const QPalette original = QApplication::palette();
    QuickPanelFixture f;
    const auto prompt = f.addPrompt(3, "Brief", "Write about {{a}}");
    for (const auto appearance : {cadrel::theme::Appearance::light, cadrel::theme::Appearance::dark}) {
        SCOPED_TRACE(appearance == cadrel::theme::Appearance::dark ? "dark" : "light");
        QApplication::setPalette(cadrel::theme::SystemColors::palette(appearance));
        QPointer<VariableFillSheet> sheet = VariableFillSheet::open(
            nullptr, *prompt, {f.services->promptCopier(), *f.shell.defaults, *f.services->appSettings()});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        QPushButton* copy = sheet->copyButton();
        auto* chip = copy->findChild<cadrel::theme::PillLabel*>();
        ASSERT_NE(chip, nullptr) << "no chip in " << copy->text().toStdString();
        EXPECT_EQ(chip->text(), QStringLiteral("Ctrl+\u21B5"));
        EXPECT_FALSE(copy->text().contains("Ctrl"));
        for (const QLabel* label : copy->findChildren<QLabel*>())
            EXPECT_FALSE(label->text().contains("Ctrl")) << label->text().toStdString();
        EXPECT_EQ(chip->font().pixelSize(), 10);
        EXPECT_EQ(chip->font().weight(), QFont::Medium);
        EXPECT_EQ(chip->cornerRadius(), 3);
        EXPECT_EQ(chip->padding(), QMargins(4, 1, 4, 1));
        const QRect inButton(chip->mapTo(copy, QPoint(0, 0)), chip->size());
        EXPECT_TRUE(copy->rect().contains(inButton));
        EXPECT_GT(inButton.left(), copy->rect().left() + 20) << "after the word";


        const QRect area(chip->mapTo(sheet, QPoint(0, 0)), chip->size());
        const QRect button(copy->mapTo(sheet, QPoint(0, 0)), copy->size());
        const auto look = [&](const char* state) {
            QApplication::processEvents();
            const QImage image = sheet->grab().toImage();
            const QColor blue = image.pixelColor(button.left() + 4, button.center().y());
            const QColor inset = image.pixelColor(area.left() + 2, area.center().y());
            EXPECT_LT(test::luminance(inset), test::luminance(blue)) << state;
            return test::textContrast(image, area);
        };
        sheet->model().setValue("a", "");
        ASSERT_FALSE(copy->isEnabled());
        EXPECT_LT(look("disabled"), 3.0);
        sheet->model().setValue("a", "x");
        ASSERT_TRUE(copy->isEnabled());
        EXPECT_GE(look("enabled"), 4.5);

        // The key as the chip shows it, Return drawn as its arrow.
        const QKeySequence keys =
            QKeySequence::fromString(chip->text().replace(QChar(0x21B5), QStringLiteral("Return")));
        ASSERT_EQ(keys.count(), 1);
        QGuiApplication::clipboard()->clear();
        sheet->model().setValue("a", "");
        QTest::keySequence(sheet->inputs()->input("a"), keys);
        EXPECT_FALSE(sheet->isCopied());
        EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
        QTest::keyClicks(sheet->inputs()->input("a"), "cats");
        QTest::keySequence(sheet->inputs()->input("a"), keys);
        EXPECT_TRUE(sheet->isCopied());
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "Write about cats");
        EXPECT_EQ(sheet->copyText()->text(), "Copied");
        EXPECT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    }
    QApplication::setPalette(original);
}

// The Quick Panel's fill form is dark in either appearance; the "value" placeholder of an empty
// field reads at 4.5:1 on the field, also while the field has the focus and its violet tint.
TEST(QuickPanelVariableFillView, PlaceholderReadsOnTheField) {
    const QPalette original = QApplication::palette();
    for (const auto appearance : {cadrel::theme::Appearance::light, cadrel::theme::Appearance::dark}) {
        SCOPED_TRACE(appearance == cadrel::theme::Appearance::dark ? "dark" : "light");
        QApplication::setPalette(cadrel::theme::SystemColors::palette(appearance));
        QuickPanelFixture f;
        f.addPrompt(2, "Brief", "Write about {{topic}} for {{who}}");
        f.model().setSignedIn(true);
        f.controller().show();
        QuickPanelView* panel = f.controller().panel()->view();
        // Typed once the shown panel has put the focus in its search field, as a user would.
        ASSERT_TRUE(waitUntil([&] { return panel->searchField()->hasFocus(); }));
        QTest::keyClicks(panel->searchField(), "brief");
        QTest::keyClick(panel->searchField(), Qt::Key_Tab);
        ASSERT_TRUE(panel->fillView());
        QLineEdit* topic = panel->fillView()->inputs()->textField("topic");
        QLineEdit* who = panel->fillView()->inputs()->textField("who");
        ASSERT_TRUE(topic && who);
        topic->setFocus();
        ASSERT_TRUE(waitUntil([&] { return topic->hasFocus(); }));
        EXPECT_EQ(who->placeholderText(), "value");
        // Inside the field's padding, clear of its focus outline and of the text cursor.
        const QMargins padding(14, 5, 8, 5);
        EXPECT_GE(readsAt(*panel, topic, padding), 4.5) << "focused";
        EXPECT_GE(readsAt(*panel, who, padding), 4.5) << "unfocused";
        f.controller().hide();
    }
    QApplication::setPalette(original);
}

// The option chips read at 4.5:1, chosen or not, in the Quick Panel's dark fill form and in the
// detail's fill sheet, whichever appearance the application has.
TEST(VariableFillInputs, OptionChipsReadInLightAndDark) {
    const QPalette original = QApplication::palette();
    for (const auto appearance : {cadrel::theme::Appearance::light, cadrel::theme::Appearance::dark}) {
        SCOPED_TRACE(appearance == cadrel::theme::Appearance::dark ? "dark" : "light");
        QApplication::setPalette(cadrel::theme::SystemColors::palette(appearance));
        QuickPanelFixture f;
        const auto prompt = f.addPrompt(2, "Tone", "Say it {{tone/formal/casual}}");
        f.model().setSignedIn(true);
        f.showSettled();
        QuickPanelView* panel = f.controller().panel()->view();
        ASSERT_TRUE(waitUntil([&] { return panel->searchField()->hasFocus(); }));
        QTest::keyClicks(panel->searchField(), "tone");
        QTest::keyClick(panel->searchField(), Qt::Key_Tab);
        ASSERT_TRUE(panel->fillView());
        QApplication::processEvents();
        const QMargins inset(3, 2, 3, 2);
        for (const QString& option : {QStringLiteral("formal"), QStringLiteral("casual")}) {
            QAbstractButton* chip = panel->fillView()->inputs()->optionButton("tone/formal/casual", option);
            ASSERT_TRUE(chip);
            EXPECT_GE(readsAt(*panel, chip, inset), 4.5) << "panel " << option.toStdString();
        }
        f.controller().hide();

        VariableFillSheet sheet(*prompt,
                                {f.services->promptCopier(), *f.shell.defaults, *f.services->appSettings()});
        sheet.show();
        QApplication::processEvents();
        for (const QString& option : {QStringLiteral("formal"), QStringLiteral("casual")}) {
            QAbstractButton* chip = sheet.inputs()->optionButton("tone/formal/casual", option);
            ASSERT_TRUE(chip);
            EXPECT_GE(readsAt(sheet, chip, inset), 4.5) << "sheet " << option.toStdString();
        }
    }
    QApplication::setPalette(original);
}

// The 0.8 s close belongs to the sheet: one closed by the user before it fires is left alone.
TEST(VariableFillSheet, DelayedCloseDiesWithTheSheet) {
    QuickPanelFixture f;
    const auto prompt = f.addPrompt(3, "", "plain");
    PromptCopier& copier = f.services->promptCopier();
    auto* sheet =
        VariableFillSheet::open(nullptr, *prompt, {copier, *f.shell.defaults, *f.services->appSettings()});
    QPointer<VariableFillSheet> guard(sheet);
    EXPECT_TRUE(sheet->copyButton()->isEnabled()); // no variables: Copy copies the text unchanged
    sheet->copyFilled();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "plain");
    delete sheet;
    QTest::qWait(VariableFillSheet::closeDelayMs + 200);
    EXPECT_TRUE(guard.isNull());
}

// What is pasted into a field is what the copied prompt carries, character for character, and the
// prompt's own text around the placeholders is copied as stored (its CR LF included). A pasted
// CR LF or lone CR is one line end, as in every text box of the application.
TEST(VariableFillSheet, CopiesPastedValuesExactly) {
    QuickPanelFixture f;
    const QString body = QStringLiteral("A\u00a0{{ topic  }}\r\n\tB {{topic}}.  ");
    const auto prompt = f.addPrompt(5, "Exact", body);
    PromptCopier& copier = f.services->promptCopier();
    const QList<QPair<const char*, QString>> values = {
        {"no-break spaces", QStringLiteral("\u00a0cats\u00a0")},
        {"separators", QStringLiteral("one\u2028two")},
        {"tabs and blanks", QStringLiteral("\t two  words \t")},
        {"marks and joiners", QStringLiteral("e\u0301 \U0001F469\u200D\U0001F4BB zero\u200Bwidth")},
        {"line ends", QStringLiteral("one\r\ntwo\rthree")},
        {"braces", QStringLiteral("{{ other }}")},
    };
    for (const auto& [name, value] : values) {
        SCOPED_TRACE(name);
        VariableFillSheet sheet(*prompt, {copier, *f.shell.defaults, *f.services->appSettings()});
        sheet.show();
        QWidget* field = sheet.inputs()->input("topic");
        ASSERT_TRUE(field);
        QGuiApplication::clipboard()->setText(value);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier); // over the remembered value
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        const QString typed = theme::LongLineBreaks::withNewlines(value);
        EXPECT_EQ(sheet.model().value("topic"), typed);
        sheet.copyButton()->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("A\u00a0") + typed +
                                                            QStringLiteral("\r\n\tB ") + typed +
                                                            QStringLiteral(".  "));
    }
}

// Return in a field moves on, Alt+Return keeps a line break, Tab cycles, Ctrl+Return copies, and
// Escape closes without copying.
// A variable's name wider than the form: its label ends in "…" instead of being cut off, and its
// field stays inside the form, in the Quick Panel's fill form and in the detail's fill sheet alike,
// neither of which grows or scrolls sideways for it.
TEST(VariableFillInputs, AVariableNameWiderThanTheFormIsShortenedAndItsFieldFits) {
    const QString name = QStringLiteral("averyveryverylongvariablenamewithoutanyspaces").repeated(4);
    const auto check = [&](VariableFillInputs* inputs, QWidget* form, int width) {
        ASSERT_TRUE(waitUntil([&] { return inputs->isVisible() && inputs->input(name)->width() > 0; }));
        QApplication::processEvents();
        EXPECT_EQ(form->width(), width);
        QLabel* label = nullptr;
        for (QLabel* candidate : inputs->findChildren<QLabel*>()) {
            if (candidate->text() == name.toUpper())
                label = candidate;
        }
        ASSERT_NE(label, nullptr);
        EXPECT_GE(label->width(), label->minimumSizeHint().width()) << "the name is cut off, not shortened";
        EXPECT_EQ(label->toolTip(), theme::plainToolTip(name.toUpper()));
        QWidget* field = inputs->input(name);
        const QRect inForm(field->mapTo(form, QPoint(0, 0)), field->size());
        EXPECT_TRUE(form->rect().contains(inForm)) << inForm.x() << "+" << inForm.width() << " in " << width;
        auto* scroll = qobject_cast<QScrollArea*>(inputs->parentWidget()->parentWidget());
        ASSERT_NE(scroll, nullptr);
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    };

    QuickPanelFixture f;
    const auto prompt = f.addPrompt(1, "Long name", "Say {{" + name + "}} twice");
    f.model().setSignedIn(true);
    f.showSettled();
    f.model().setQuery("long name");
    f.model().fillSelection();
    QuickPanelVariableFillView* form = f.controller().panel()->view()->fillView();
    ASSERT_NE(form, nullptr);
    check(form->inputs(), form, 720);

    PromptCopier& copier = f.services->promptCopier();
    VariableFillSheet sheet(*prompt, {copier, *f.shell.defaults, *f.services->appSettings()});
    sheet.show();
    check(sheet.inputs(), &sheet, 520);
}

// Many options of a variable go on as many rows as they need: every chip shows its whole option
// inside the form, which neither grows nor scrolls sideways for them, in both fill forms.
TEST(VariableFillInputs, ManyOptionsWrapOntoRowsWithinTheForm) {
    const QStringList languages{"English", "French",  "German",    "Spanish", "Italian", "Portuguese",
                                "Dutch",   "Swedish", "Norwegian", "Danish",  "Finnish", "Q&A Polish"};
    const QString id = "lang/" + languages.join('/');
    const auto check = [&](VariableFillInputs* inputs, QWidget* form, int width) {
        ASSERT_TRUE(waitUntil([&] { return inputs->isVisible() && inputs->input(id)->width() > 0; }));
        QApplication::processEvents();
        EXPECT_EQ(form->width(), width);
        QSet<int> rows;
        for (const QString& language : languages) {
            QAbstractButton* chip = inputs->optionButton(id, language);
            ASSERT_NE(chip, nullptr) << language.toStdString();
            EXPECT_GE(chip->width(), chip->sizeHint().width()) << language.toStdString() << " is squeezed";
            // What the chip shows: Qt draws "&&" as "&" and takes a lone "&" for a mnemonic mark.
            EXPECT_EQ(QString(chip->text()).replace("&&", "\x01").remove('&').replace('\x01', '&'), language);
            const QRect inForm(chip->mapTo(form, QPoint(0, 0)), chip->size());
            EXPECT_TRUE(form->rect().contains(inForm)) << language.toStdString();
            rows.insert(inForm.y());
        }
        EXPECT_GE(rows.size(), 2);
        auto* scroll = qobject_cast<QScrollArea*>(inputs->parentWidget()->parentWidget());
        ASSERT_NE(scroll, nullptr);
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    };

    QuickPanelFixture f;
    const auto prompt = f.addPrompt(1, "Translate", "Translate into {{" + id + "}}: {{text}}");
    f.model().setSignedIn(true);
    f.showSettled();
    f.model().setQuery("translate");
    f.model().fillSelection();
    QuickPanelVariableFillView* form = f.controller().panel()->view()->fillView();
    ASSERT_NE(form, nullptr);
    check(form->inputs(), form, 720);

    PromptCopier& copier = f.services->promptCopier();
    VariableFillSheet sheet(*prompt, {copier, *f.shell.defaults, *f.services->appSettings()});
    sheet.show();
    check(sheet.inputs(), &sheet, 520);
    // Choosing a chip on a later row still fills the value.
    QTest::mouseClick(sheet.inputs()->optionButton(id, "Q&A Polish"), Qt::LeftButton);
    EXPECT_EQ(sheet.model().value("lang"), "Q&A Polish");
    EXPECT_TRUE(sheet.inputs()->optionButton(id, "Q&A Polish")->isChecked());
    EXPECT_FALSE(sheet.inputs()->optionButton(id, "English")->isChecked());
    // A value set from outside (a remembered one) marks its chip too.
    sheet.model().setValue("lang", "English");
    sheet.model().setValue("lang", "Q&A Polish");
    EXPECT_TRUE(sheet.inputs()->optionButton(id, "Q&A Polish")->isChecked());
    EXPECT_FALSE(sheet.inputs()->optionButton(id, "English")->isChecked());
}

// The sheet names the prompt on one line: a title wider than the sheet ends in "…" (the tooltip has
// it whole) instead of being cut off at the sheet's edge.
TEST(VariableFillSheet, ATitleWiderThanTheSheetIsShortenedNotCut) {
    QuickPanelFixture f;
    const QString title = QStringLiteral("Quarterly report ") + QStringLiteral("lorem ipsum ").repeated(20);
    const auto prompt = f.addPrompt(3, title, "{{a}}");
    VariableFillSheet sheet(*prompt,
                            {f.services->promptCopier(), *f.shell.defaults, *f.services->appSettings()});
    sheet.show();
    QApplication::processEvents();
    auto* shown = sheet.findChild<QLabel*>("sheetPromptTitle");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(sheet.width(), 520);
    EXPECT_EQ(shown->text(), title);
    EXPECT_GE(shown->width(), shown->minimumSizeHint().width()) << "the title is cut off, not shortened";
    EXPECT_EQ(shown->toolTip(), theme::plainToolTip(title));
}

TEST(VariableFillSheet, Keys) {
    QuickPanelFixture f;
    const auto prompt = f.addPrompt(4, "Two", "{{first}} / {{second}}");
    PromptCopier& copier = f.services->promptCopier();
    VariableFillSheet sheet(*prompt, {copier, *f.shell.defaults, *f.services->appSettings()});
    sheet.show();
    QWidget* first = sheet.inputs()->input("first");
    QTest::keyClicks(first, "one");
    QTest::keyClick(first, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClicks(first, "two");
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(sheet.model().value("first"), "one\ntwo");
    EXPECT_EQ(sheet.model().focusedField(), "second");
    QTest::keyClick(sheet.inputs()->input("second"), Qt::Key_Tab);
    EXPECT_EQ(sheet.model().focusedField(), "first");
    sheet.model().setFocusedField(std::nullopt);
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(sheet.model().focusedField(), "first"); // with no field focused, Tab goes to the first

    QGuiApplication::clipboard()->setText("before");
    QTest::keyClick(sheet.inputs()->input("second"), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before"); // second is still empty
    QTest::keyClicks(sheet.inputs()->input("second"), "x");
    QTest::keyClick(sheet.inputs()->input("second"), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "one\ntwo / x");

    VariableFillSheet other(*prompt, {copier, *f.shell.defaults, *f.services->appSettings()});
    other.show();
    QSignalSpy rejected(&other, &QDialog::rejected);
    QTest::keyClick(other.inputs()->input("first"), Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
}

// A prompt of a thousand variables: a key typed into one field of the sheet lays out only what it
// changed. Each key used to lay every row of the form out again, a fifth of a second a key.
TEST(VariableFillSheet, AKeyInOneOfManyFieldsLaysNothingElseOut) {
    QuickPanelFixture f;
    QStringList placeholders;
    for (int i = 0; i < 1000; ++i)
        placeholders.append(QStringLiteral("{{v%1}}").arg(i));
    const auto prompt = f.addPrompt(6, "Thousand", placeholders.join(u' '));
    PromptCopier& copier = f.services->promptCopier();
    VariableFillSheet sheet(*prompt, {copier, *f.shell.defaults, *f.services->appSettings()});
    sheet.show();
    QWidget* first = sheet.inputs()->input("v0");
    ASSERT_TRUE(first);
    // What laying the form out again shows: a layout asked for, or a field resized or moved.
    struct Relayouts : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* event) override {
            seen |= event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize ||
                    event->type() == QEvent::Move;
            return false;
        }
    } relayouts;
    sheet.inputs()->installEventFilter(&relayouts);
    // Once every row is made and a turn of the event loop lays nothing out any more.
    QWidget* last = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        last = sheet.inputs()->input("v999");
        relayouts.seen = false;
        QCoreApplication::processEvents();
        return last && last->isVisible() && !relayouts.seen;
    }));
    const int oneLine = first->height();
    last->installEventFilter(&relayouts);
    QTest::keyClicks(first, "short");
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.model().value("v0"), "short");
    EXPECT_FALSE(relayouts.seen) << "keys that leave the field one line high lay nothing out";
    EXPECT_EQ(first->height(), oneLine);

    // A field that needs another line still grows, and the rows below it move down.
    const int lastTop = last->mapTo(sheet.inputs(), QPoint()).y();
    QTest::keyClick(first, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClicks(first, "second line");
    EXPECT_EQ(sheet.model().value("v0"), "short\nsecond line");
    EXPECT_TRUE(waitUntil(
        [&] { return first->height() > oneLine && last->mapTo(sheet.inputs(), QPoint()).y() > lastTop; }));
}

// A field that takes another line makes a short sheet taller, so nothing of it scrolls away.
TEST(VariableFillSheet, AFieldThatGrowsMakesAShortSheetTaller) {
    QuickPanelFixture f;
    const auto prompt = f.addPrompt(7, "Two", "{{first}} and {{second}}");
    PromptCopier& copier = f.services->promptCopier();
    VariableFillSheet sheet(*prompt, {copier, *f.shell.defaults, *f.services->appSettings()});
    sheet.show();
    QWidget* first = sheet.inputs()->input("first");
    ASSERT_TRUE(first);
    QCoreApplication::processEvents();
    const int before = sheet.height();
    QTest::keyClicks(first, "one");
    QTest::keyClick(first, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClicks(first, "two");
    EXPECT_TRUE(waitUntil([&] { return sheet.height() > before; }));
}

// A sheet of a thousand variables opens with its first rows and makes the others over the next
// turns of the event loop (making them all at once held the window for a second or two): keys go
// to the field they were typed in meanwhile, a field far down is made as soon as it is asked for,
// and the sheet's keys work in the rows made later.
TEST(VariableFillSheet, AThousandVariablesOpenAtOnceAndEveryRowWorks) {
    QuickPanelFixture f;
    QStringList placeholders;
    for (int i = 0; i < 1000; ++i)
        placeholders.append(QStringLiteral("{{v%1}}").arg(i));
    const auto prompt = f.addPrompt(8, "Thousand", placeholders.join(u' '));
    PromptCopier& copier = f.services->promptCopier();
    VariableFillSheet sheet(*prompt, {copier, *f.shell.defaults, *f.services->appSettings()});
    sheet.show();
    QWidget* first = sheet.inputs()->input("v0");
    ASSERT_TRUE(first);
    EXPECT_EQ(sheet.model().focusedField(), "v0");
    EXPECT_EQ(sheet.inputs()->input("v999"), nullptr) << "the rows far down come on later turns";
    QTest::keyClicks(first, "first");
    EXPECT_EQ(sheet.model().value("v0"), "first");

    sheet.model().setFocusedField("v600");
    QWidget* far = sheet.inputs()->input("v600");
    ASSERT_TRUE(far) << "a field asked for is made at once";
    QTest::keyClicks(far, "far");
    EXPECT_EQ(sheet.model().value("v600"), "far");

    ASSERT_TRUE(waitUntil([&] { return sheet.inputs()->input("v999") != nullptr; }));
    // Shift+Tab from a row made on a later turn goes to the row above it, not to the form's buttons.
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    for (const char* from : {"v12", "v700"}) {
        SCOPED_TRACE(from);
        sheet.inputs()->input(from)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        const QString above = QStringLiteral("v%1").arg(QString::fromLatin1(from).mid(1).toInt() - 1);
        EXPECT_EQ(QApplication::focusWidget(), sheet.inputs()->input(above));
    }
    QStringList filled;
    for (int i = 0; i < 1000; ++i) {
        const QString name = QStringLiteral("v%1").arg(i);
        if (i != 0 && i != 600 && i != 999)
            sheet.model().setValue(name, name.toUpper());
        filled.append(sheet.model().value(name));
    }
    QWidget* last = sheet.inputs()->input("v999");
    EXPECT_EQ(sheet.inputs()->fieldText("v998"), "V998") << "values set before a row is made show in it";
    QTest::keyClicks(last, "end");
    filled.last() = "end";
    QTest::keyClick(last, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), filled.join(u' '));
    QSignalSpy rejected(&sheet, &QDialog::rejected);
    QTest::keyClick(sheet.inputs()->input("v998"), Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
}
