/*
 * Pins the theme's colours by value and checks that text drawn in them can be read. The first
 * tests compare tokens, gradients and output type colours with fixed components or with one
 * another, for the light and the dark appearance. The contrast tests judge what is seen on screen:
 * a translucent colour is first laid over its surface with over(), and contrast() then compares
 * the result with the text. textSurfaces() supplies the backgrounds the text tests loop over, so a
 * surface added there is checked by each of them. SCOPED_TRACE names the colour and surface when a
 * check inside such a loop fails.
 */
#include "tests/theme/Contrast.h"
#include "theme/AppColors.h"
#include "theme/CadrelCoreOutputTypeMacBridge.h"
#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cmath>
#include <optional>

using namespace cadrel::theme;
using cadrel::core::OutputType;

namespace {

// Components are kept at 16 bits, so compare to well within one 8-bit step.
void expectColor(const QColor& c, double r, double g, double b, double a = 1.0) {
    // A 16-bit step is about 0.000015 and an 8-bit step about 0.0039, so 1e-4 forgives storage
    // rounding but not a component one 8-bit step off. A failure is reported at these lines, not
    // at the caller's, so look at the test's name and the values.
    EXPECT_NEAR(c.redF(), r, 1e-4);
    EXPECT_NEAR(c.greenF(), g, 1e-4);
    EXPECT_NEAR(c.blueF(), b, 1e-4);
    EXPECT_NEAR(c.alphaF(), a, 1e-4);
}

} // namespace

TEST(AppColors, AccentResolvesPerAppearance) {
    expectColor(AppColors::accent().resolve(Appearance::dark), 0.506, 0.549, 0.973);
    expectColor(AppColors::accent().resolve(Appearance::light), 0.31, 0.275, 0.898);
}

TEST(AppColors, DarkVariantsWithOpacityReuseTheLightForeground) {
    // The expected components are those of the opaque colour with the opacity kept apart, not a
    // blend with a background. The two rose tokens show it: the same 0.882, 0.239, 0.38, once at
    // 0.15 and once at 0.4.
    expectColor(AppColors::violetBorder().resolve(Appearance::dark), 0.427, 0.157, 0.851, 0.5);
    expectColor(AppColors::roseBackground().resolve(Appearance::dark), 0.882, 0.239, 0.38, 0.15);
    expectColor(AppColors::roseBorder().resolve(Appearance::dark), 0.882, 0.239, 0.38, 0.4);
    expectColor(AppColors::accentBackground().resolve(Appearance::dark), 0.192, 0.181, 0.506, 0.5);
    // The light variant is a pale colour of its own at full opacity.
    expectColor(AppColors::amberBackground().resolve(Appearance::light), 1.0, 0.95, 0.88);
}

TEST(AppColors, PaletteDecidesTheAppearanceAWidgetIsDrawnFor) {
    QWidget widget;
    // The palette is set on the widget itself, so the result does not depend on the desktop the
    // test runs on. Swapping it on the same widget below shows that the appearance is read anew
    // and not remembered.
    widget.setPalette(SystemColors::darkPalette());
    EXPECT_EQ(appearanceOf(&widget), Appearance::dark);
    EXPECT_EQ(AppColors::violet().resolve(&widget), AppColors::violet().dark());
    widget.setPalette(SystemColors::lightPalette());
    EXPECT_EQ(AppColors::violet().resolve(&widget), AppColors::violet().light());
}

TEST(AppColors, AnyDarkPaletteIsTheDarkAppearance) {
    struct Case {
        QColor window, text;
        Appearance expected;
    };
    // In the dark cases the text is lighter than the window, in the light ones darker. They reach
    // from pure black and white to a mid-dark 60 under 220, and an alpha of 217, about 85%, must
    // not change the answer.
    const Case cases[] = {
        {Qt::black, Qt::white, Appearance::dark}, // high contrast dark
        {QColor(60, 60, 64), QColor(220, 220, 220), Appearance::dark},
        {QColor(45, 45, 45), QColor(255, 255, 255, 217), Appearance::dark}, // translucent text
        {Qt::white, Qt::black, Appearance::light},                          // high contrast light
        {QColor(239, 239, 239), QColor(0, 0, 0, 217), Appearance::light},
    };
    for (const Case& c : cases) {
        // Just these two roles are set; the rest keep their defaults, so the verdict has to come
        // from window and window text.
        QPalette palette;
        palette.setColor(QPalette::Window, c.window);
        palette.setColor(QPalette::WindowText, c.text);
        // The window colour's name tells which case failed, as the loop has no other label.
        EXPECT_EQ(appearanceOf(palette), c.expected) << c.window.name().toStdString();
    }
    EXPECT_EQ(appearanceOf(SystemColors::darkPalette()), Appearance::dark);
    EXPECT_EQ(appearanceOf(SystemColors::lightPalette()), Appearance::light);
}

TEST(AppColors, StoredTokensAreBuiltOnceAndDerivedFillsAreEqual) {
    EXPECT_EQ(AppColors::subtleFill(), AppColors::subtleFill());
    // Equal addresses prove that one stored object is returned by reference, while subtleFill()
    // above is compared by value. Returning these tokens by value would break this test.
    EXPECT_EQ(&AppColors::accent(), &AppColors::accent());
    EXPECT_EQ(&MacDesignTokens::hairline(), &MacDesignTokens::hairline());
    const QPalette light = SystemColors::lightPalette();
    EXPECT_EQ(AppColors::subtleFill(light), AppColors::subtleFill(light));
    // Quaternary label at half and three tenths of its opacity.
    const double quaternary = SystemColors::quaternaryLabel(light).alphaF();
    // The expectation follows the label's own opacity instead of a fixed number: a quaternary
    // label at 0.1 would need fills at 0.05 and 0.03. Retuning the label therefore leaves this
    // valid as long as the ratios hold.
    EXPECT_NEAR(AppColors::subtleFill(light).alphaF(), quaternary * 0.5, 1e-4);
    EXPECT_NEAR(AppColors::faintFill(light).alphaF(), quaternary * 0.3, 1e-4);
    EXPECT_EQ(AppColors::windowBackground(light), light.color(QPalette::Window));
}

TEST(AppColors, GradientsRunBetweenTheirStops) {
    const QLinearGradient& g = AppColors::accentGradient();
    // Fatal, because the lines below read the first and last stop and an empty list has neither.
    ASSERT_EQ(g.stops().size(), 2);
    expectColor(g.stops().first().second, 0.388, 0.4, 0.945);
    expectColor(g.stops().last().second, 0.545, 0.361, 0.945);
    // Points are in unit coordinates, not pixels: (0, 0.5) to (1, 0.5) is a level line from left
    // to right, and (0, 0) to (1, 1) further down is the diagonal.
    EXPECT_EQ(g.start(), QPointF(0, 0.5));
    EXPECT_EQ(g.finalStop(), QPointF(1, 0.5));
    EXPECT_EQ(MacDesignTokens::brandGradient().start(), QPointF(0, 0));
    EXPECT_EQ(MacDesignTokens::brandGradient().finalStop(), QPointF(1, 1));
    // Tied to the named tokens and not to numbers, so a new purple or magenta must reach the
    // gradients too.
    EXPECT_EQ(MacDesignTokens::brandGradient().stops().first().second, MacDesignTokens::purple());
    EXPECT_EQ(MacDesignTokens::brandGradientHorizontal().stops().last().second, MacDesignTokens::magenta());
}

TEST(MacDesignTokens, FixedColoursTintsAndHairlines) {
    // Opaque colours made from whole 8-bit values can be compared exactly. The tints below need
    // the tolerance, since an opacity such as 0.16 falls between 8-bit steps (0.16 * 255 = 40.8).
    EXPECT_EQ(MacDesignTokens::blue(), QColor(0x0A, 0x84, 0xFF));
    EXPECT_EQ(MacDesignTokens::teal(), QColor(0x63, 0xE6, 0xE2));
    EXPECT_EQ(MacDesignTokens::magenta(), QColor(0xEC, 0x48, 0x99));
    expectColor(MacDesignTokens::greenTint(), 48 / 255.0, 209 / 255.0, 88 / 255.0, 0.16);
    expectColor(MacDesignTokens::orangeTint(), 255 / 255.0, 159 / 255.0, 10 / 255.0, 0.18);

    // The hairline changes from black to white with the appearance and is slightly fainter in
    // dark.
    expectColor(MacDesignTokens::hairline().resolve(Appearance::light), 0, 0, 0, 0.08);
    expectColor(MacDesignTokens::hairline().resolve(Appearance::dark), 1, 1, 1, 0.07);
    expectColor(MacDesignTokens::selectionFill().resolve(Appearance::dark), 10 / 255.0, 132 / 255.0, 1, 0.24);
    EXPECT_EQ(MacDesignTokens::surface().resolve(Appearance::dark), QColor(0x1F, 0x1F, 0x21));
    expectColor(MacDesignTokens::focusRing(), 94 / 255.0, 92 / 255.0, 230 / 255.0, 0.32);
}

TEST(OutputTypeBridge, AccentsBackgroundsAndTints) {
    // Accents are shared: code and links are both indigo, text and markdown both blue. An accent
    // alone does not tell one type from another.
    EXPECT_EQ(CadrelCoreOutputTypeMacBridge::accentColor(OutputType::code), MacDesignTokens::indigo());
    EXPECT_EQ(CadrelCoreOutputTypeMacBridge::accentColor(OutputType::links), MacDesignTokens::indigo());
    EXPECT_EQ(CadrelCoreOutputTypeMacBridge::accentColor(OutputType::text), MacDesignTokens::blue());
    EXPECT_EQ(CadrelCoreOutputTypeMacBridge::accentColor(OutputType::markdown), MacDesignTokens::blue());
    EXPECT_EQ(CadrelCoreOutputTypeMacBridge::accentColor(OutputType::grokimagine), MacDesignTokens::teal());

    expectColor(CadrelCoreOutputTypeMacBridge::backgroundColor(OutputType::grokimagine).light(), 0.957, 0.957,
                0.961);
    expectColor(CadrelCoreOutputTypeMacBridge::tintColor(OutputType::grokimagine).light(), 0.247, 0.247,
                0.275);
    // Runs over allCases(), so a type added to that list is checked without a change here.
    for (OutputType type : cadrel::core::OutputTypes::allCases()) {
        EXPECT_EQ(CadrelCoreOutputTypeMacBridge::textColor(type),
                  CadrelCoreOutputTypeMacBridge::tintColor(type));
        // The badge test below relies on this: it compares the light text with the light pill
        // directly, without laying the pill over a window.
        EXPECT_EQ(CadrelCoreOutputTypeMacBridge::backgroundColor(type).light().alphaF(), 1.0);
    }
}

using cadrel::test::contrast;
using cadrel::test::luminance;
using cadrel::test::over;

// A badge reads in both appearances: its text stands out from its pill, and in dark the pill does
// not glare out of the window as a pale light-mode pill would.
TEST(OutputTypeBridge, BadgesReadInBothAppearances) {
    // A dark pill may be translucent, so what is seen depends on what lies behind it; the dark
    // surface token stands for the window.
    const QColor darkWindow = MacDesignTokens::surface().resolve(Appearance::dark);
    for (OutputType type : cadrel::core::OutputTypes::allCases()) {
        SCOPED_TRACE(cadrel::core::OutputTypes::label(type).toStdString());
        const auto background = CadrelCoreOutputTypeMacBridge::backgroundColor(type);
        const auto tint = CadrelCoreOutputTypeMacBridge::tintColor(type);
        // The limit in light is 4.0, lower than the 4.5 asked of the dark badges below.
        EXPECT_GE(contrast(tint.light(), background.light()), 4.0);
        const QColor darkPill = over(background.dark(), darkWindow);
        EXPECT_GE(contrast(tint.dark(), darkPill), 4.5);
        // Contrast alone would also accept dark text on a pale pill. This upper limit on the
        // pill's own luminance rules that out.
        EXPECT_LT(luminance(darkPill), 0.1);
    }
}

namespace {

// The name serves the failure trace only; no check depends on it.
struct NamedColor {
    const char* name;
    QColor color;
};

// The surfaces texts are drawn on in an appearance.
QList<NamedColor> textSurfaces(Appearance appearance) {
    // Three roles come from the palette and two from the design tokens. The tests use these as the
    // bottom layer and compare against them directly, so a colour added here should be opaque.
    const QPalette palette = SystemColors::palette(appearance);
    return {{"window", palette.color(QPalette::Window)},
            {"base", palette.color(QPalette::Base)},
            {"alternate base", palette.color(QPalette::AlternateBase)},
            {"surface", MacDesignTokens::surface().resolve(appearance)},
            {"raised surface", MacDesignTokens::surfaceRaised().resolve(appearance)}};
}

} // namespace

// Blue small text (the editor's notes, tag pills, a selected sidebar row, links) and indigo small text
// (variable counts, the variables chip) read at 4.5:1 on every surface in light and dark, also over
// their tint and the selection fill; blue also over both at once, a tag pill in a selected list row.
TEST(SystemColorsContrast, BlueAndIndigoTextReadOnEverySurface) {
    // The text has a variant for each appearance and is resolved in the loop; the tint is a single
    // colour used for both.
    const struct {
        const char* name;
        const DynamicColor& text;
        QColor tint;
    } cases[] = {{"blue", MacDesignTokens::blueText(), MacDesignTokens::blueTint()},
                 {"indigo", MacDesignTokens::indigoText(), MacDesignTokens::indigoTint()}};
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QColor selection = MacDesignTokens::selectionFill().resolve(appearance);
        const QPalette palette = SystemColors::palette(appearance);
        for (const auto& c : cases) {
            const QColor text = c.text.resolve(appearance);
            for (const NamedColor& surface : textSurfaces(appearance)) {
                SCOPED_TRACE(std::string(appearance == Appearance::dark ? "dark " : "light ") + c.name +
                             " on " + surface.name);
                // The same text is held to the limit on the bare surface, on its tint and on the
                // selection. A tint pulls the background towards the text's own hue, so passing on
                // the bare surface does not imply passing on the tint.
                EXPECT_GE(contrast(text, surface.color), 4.5);
                EXPECT_GE(contrast(text, over(c.tint, surface.color)), 4.5) << "tinted";
                EXPECT_GE(contrast(text, over(selection, surface.color)), 4.5) << "selected";
            }
        }
        // The list's rows stand on the base colour.
        const QColor selectedRow = over(selection, palette.color(QPalette::Base));
        // Order matters: the selection is laid over the base first and the pill's tint over that
        // result, as blending the two the other way round gives another colour.
        EXPECT_GE(contrast(MacDesignTokens::blueText().resolve(appearance),
                           over(MacDesignTokens::blueTint(), selectedRow)),
                  4.5)
            << "a tag pill in a selected row";
    }
    // Deeper or lighter shades of the same hues.
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        // Hue runs from 0 to 1, so 0.01 allows 3.6 degrees. Qt reports -1 for a colour without
        // hue, so a text shade that has turned grey fails as well.
        EXPECT_NEAR(MacDesignTokens::blueText().resolve(appearance).hslHueF(),
                    MacDesignTokens::blue().hslHueF(), 0.01);
        EXPECT_NEAR(MacDesignTokens::indigoText().resolve(appearance).hslHueF(),
                    MacDesignTokens::indigo().hslHueF(), 0.01);
    }
}

// Pink, rose, orange, green, amber and red small text (the editor's "required" marks, hints and good
// signs, the share badge and Revoke, the sensitive chip, a draft badge, a pending count, error labels,
// a failed step and a version's count on its tint) read at 4.5:1 on every surface in light and dark, also
// over their own tint (a badge, a pill), and keep the hue of their colour.
TEST(SystemColorsContrast, PinkOrangeGreenAmberAndRedTextReadOnEverySurface) {
    // Plain function pointers let one table hold both kinds of colour: tokens with a variant per
    // appearance use the argument, fixed ones ignore it. The lambdas must stay without captures to
    // convert to these pointers, and the two SystemColors functions fit as they are.
    const struct {
        const char* name;
        QColor (*text)(Appearance);
        QColor (*hue)(Appearance);
        QColor (*tint)(Appearance);
    } cases[] = {
        {"pink", [](Appearance a) { return MacDesignTokens::pinkText().resolve(a); },
         [](Appearance) { return MacDesignTokens::pink(); },
         [](Appearance) { return MacDesignTokens::pinkTint(); }},
        {"rose", [](Appearance a) { return AppColors::roseText().resolve(a); },
         [](Appearance a) { return AppColors::rose().resolve(a); },
         [](Appearance a) { return AppColors::roseBackground().resolve(a); }},
        {"orange", [](Appearance a) { return MacDesignTokens::orangeText().resolve(a); },
         [](Appearance) { return MacDesignTokens::orange(); },
         [](Appearance) { return MacDesignTokens::orangeTint(); }},
        {"green", [](Appearance a) { return MacDesignTokens::greenText().resolve(a); },
         [](Appearance) { return MacDesignTokens::green(); },
         [](Appearance) { return MacDesignTokens::greenTint(); }},
        {"amber", [](Appearance a) { return AppColors::amberText().resolve(a); },
         [](Appearance a) { return AppColors::amber().resolve(a); },
         [](Appearance a) { return AppColors::amberBackground().resolve(a); }},
        {"red", SystemColors::redText, SystemColors::red,
         [](Appearance a) {
             // Red's tint is built here from the base red at 12% opacity, where the other rows
             // take theirs from a token.
             QColor tint = SystemColors::red(a);
             tint.setAlphaF(0.12f);
             return tint;
         }},
    };
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        for (const auto& c : cases) {
            const QColor text = c.text(appearance);
            // Checked once per appearance, outside the surface loop, because a hue does not depend
            // on the background.
            EXPECT_NEAR(text.hslHueF(), c.hue(appearance).hslHueF(), 0.01) << c.name;
            for (const NamedColor& surface : textSurfaces(appearance)) {
                SCOPED_TRACE(std::string(appearance == Appearance::dark ? "dark " : "light ") + c.name +
                             " on " + surface.name);
                EXPECT_GE(contrast(text, surface.color), 4.5);
                // The tint is resolved for the appearance under test, since the rose, amber and
                // red ones change with it.
                EXPECT_GE(contrast(text, over(c.tint(appearance), surface.color)), 4.5) << "tinted";
            }
        }
    }
}

// White labels on the blue, orange and red fills (primary and destructive buttons, a chosen chip, a
// conflict's "Use server") read at 4.5:1; the fills are deeper shades of their colours.
TEST(SystemColorsContrast, WhiteReadsOnTheBlueOrangeAndRedFills) {
    const QColor white(Qt::white);
    // Blue and orange fills are the same in both appearances, so one pass is enough; red depends
    // on the appearance and has its own loop below.
    for (const auto& [fill, colour] : {std::pair{MacDesignTokens::blueFill(), MacDesignTokens::blue()},
                                       std::pair{MacDesignTokens::orangeFill(), MacDesignTokens::orange()}}) {
        EXPECT_GE(contrast(white, fill), 4.5) << fill.name().toStdString();
        EXPECT_NEAR(fill.hslHueF(), colour.hslHueF(), 0.01) << fill.name().toStdString();
        // The three checks work together: contrast alone would accept black, the hue ties the fill
        // to its colour, and the lower luminance makes it the deeper shade.
        EXPECT_LT(luminance(fill), luminance(colour));
    }
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QColor red = SystemColors::redFill(appearance);
        EXPECT_GE(contrast(white, red), 4.5);
        EXPECT_NEAR(red.hslHueF(), SystemColors::red(appearance).hslHueF(), 0.01);
        EXPECT_LT(luminance(red), luminance(SystemColors::red(appearance)));
    }
}

// Secondary texts (the list footer's "Offline", sidebar counts, captions, placeholders) read at
// 4.5:1 on every surface they are drawn on, in light and dark.
TEST(SystemColorsContrast, SecondaryTextsReadOnEverySurface) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        // The label colours are derived from this palette, so text and surfaces belong to the same
        // appearance.
        const QPalette palette = SystemColors::palette(appearance);
        const struct {
            const char* name;
            QColor color;
        } texts[] = {{"label", SystemColors::label(palette)},
                     {"secondary", SystemColors::secondaryLabel(palette)},
                     {"tertiary", SystemColors::tertiaryLabel(palette)},
                     {"placeholder role", palette.color(QPalette::PlaceholderText)}};
        for (const auto& text : texts) {
            for (const NamedColor& surface : textSurfaces(appearance)) {
                SCOPED_TRACE(std::string(appearance == Appearance::dark ? "dark " : "light ") + text.name +
                             " on " + surface.name);
                // The text is blended with the surface it stands on before it is measured. Black
                // at half opacity on white shows as a mid grey with about 4:1, which fails, though
                // the unblended black would score 21:1.
                EXPECT_GE(contrast(over(text.color, surface.color), surface.color), 4.5);
            }
        }
        // The contrast limit could also be met by making both labels equally strong. This keeps
        // the tertiary one fainter, so raising its opacity is bounded by the secondary's.
        EXPECT_LT(SystemColors::tertiaryLabel(palette).alphaF(),
                  SystemColors::secondaryLabel(palette).alphaF())
            << "the tiers stay apart";
    }
}
