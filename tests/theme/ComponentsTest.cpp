/*
 * Exercises the themed widgets in three ways: through their text and colour getters, through their
 * geometry once laid out, and through pixels grabbed from the painted widget. Where light or dark
 * values are expected, the test sets that palette itself, so the result does not hang on the
 * desktop's appearance. Geometry is read only after the widget is shown and pending events have
 * run. The contrast test at the end measures painted labels with the helpers from Contrast.h.
 */
#include "tests/theme/Contrast.h"
#include "theme/AccentButton.h"
#include "theme/AppColors.h"
#include "theme/EmptyStateView.h"
#include "theme/FilterChip.h"
#include "theme/OutputTypeBadge.h"
#include "theme/PrimaryButtonStyle.h"
#include "theme/PromptTextView.h"
#include "theme/SystemColors.h"
#include "theme/TagPill.h"
#include "theme/VariableChip.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <QFontDatabase>

#include <gtest/gtest.h>

using namespace cadrel::theme;
using cadrel::core::OutputType;

namespace {

// Channels are fractions from 0 to 1. A 16-bit channel has steps of about 0.000015, so rounding
// passes at 1e-4, while a single 8-bit step, about 0.004, fails. Alpha is not compared.
void expectColor(const QColor& c, double r, double g, double b) {
    EXPECT_NEAR(c.redF(), r, 1e-4);
    EXPECT_NEAR(c.greenF(), g, 1e-4);
    EXPECT_NEAR(c.blueF(), b, 1e-4);
}

// Painted pixels are 8-bit; the colours are kept at 16 bits.
bool samePixel(const QColor& a, const QColor& b) {
    // One step of difference per channel allows for rounding when a 16-bit colour is painted into
    // 8 bits.
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1 && std::abs(a.alpha() - b.alpha()) <= 1;
}

// Samples the middle column but only row 3 from the top, where the fill shows above a vertically
// centred label; the true centre could land on a letter. grab() renders the widget itself, so it
// works on one that was never shown.
QColor pixelAtCentre(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    return image.pixelColor(image.width() / 2, 3);
}

} // namespace

TEST(OutputTypeBadge, ShowsTheLabelInTheTypesColours) {
    OutputTypeBadge badge(OutputType::grokimagine);
    EXPECT_EQ(badge.text(), "Grok Imagine");
    expectColor(badge.colors().text, 0.247, 0.247, 0.275);
    expectColor(badge.colors().fill, 0.957, 0.957, 0.961);

    // The label shows whatever showLabel holds.
    OutputTypeBadge hidden(OutputType::json, false);
    // Passing false for showLabel does not empty text(), and setType() must replace it on the same
    // object.
    EXPECT_EQ(hidden.text(), "JSON");
    hidden.setType(OutputType::mixed);
    EXPECT_EQ(hidden.text(), "Mixed");

    // The padding is 16 across and 8 down in total, both sides together. Measuring with the
    // badge's own font keeps the check valid whatever font the machine supplies.
    const QSize hint = badge.sizeHint();
    EXPECT_EQ(hint.width(), badge.fontMetrics().horizontalAdvance("Grok Imagine") + 16);
    EXPECT_EQ(hint.height(), badge.fontMetrics().height() + 8);
}

TEST(VariableChip, WrapsTheNameInBracesAndFollowsTheAppearance) {
    VariableChip chip("topic");
    EXPECT_EQ(chip.text(), "{{topic}}");
    // The desktop's monospace face: whether fontconfig flags that face as fixed-pitch depends
    // on which fonts the machine has, so compare the family asked for.
    EXPECT_EQ(chip.font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());

    // The colours are read straight after setPalette with no event loop run in between, so a new
    // palette has to take effect at once. Switching the same chip from light to dark also catches
    // colours kept from the first palette.
    chip.setPalette(SystemColors::lightPalette());
    EXPECT_EQ(chip.colors().fill, AppColors::violetBackground().light());
    EXPECT_EQ(chip.colors().border, AppColors::violetBorder().light());
    chip.setPalette(SystemColors::darkPalette());
    EXPECT_EQ(chip.colors().text, AppColors::violet().dark());
    EXPECT_EQ(chip.colors().border, AppColors::violetBorder().dark());
}

TEST(TagPill, ShowsTheTagUnchanged) {
    TagPill pill("writing");
    EXPECT_EQ(pill.text(), "writing");
    // A leading # is neither added nor stripped: "writing" stays bare and "#already" keeps its one
    // sign.
    TagPill hashed("#already");
    EXPECT_EQ(hashed.text(), "#already");
    // No palette is set here, so the expected colours are worked out from the pill's own palette
    // and hold in either appearance.
    EXPECT_EQ(pill.colors().fill, AppColors::subtleFill(pill.palette()));
    EXPECT_EQ(pill.colors().text, SystemColors::secondaryLabel(pill.palette()));
}

TEST(EmptyStateView, AButtonNeedsBothATitleAndAnAction) {
    int calls = 0;
    EmptyStateView titleOnly("tray", "No prompts", "Create one.", QString("New Prompt"));
    EXPECT_EQ(titleOnly.button(), nullptr);
    EmptyStateView actionOnly("tray", "No prompts", "Create one.", std::nullopt, [&] { ++calls; });
    EXPECT_EQ(actionOnly.button(), nullptr);
    // Searches the whole widget tree, so a button that was created but not returned by button()
    // would fail too.
    EXPECT_EQ(actionOnly.findChildren<QAbstractButton*>().size(), 0);

    EmptyStateView both("tray", "No prompts", "Create one.", QString("New Prompt"), [&] { ++calls; });
    ASSERT_NE(both.button(), nullptr);
    EXPECT_EQ(both.button()->text(), "New Prompt");
    // The click goes to the middle of the button, so the view gets a size and is shown first to
    // lay the button out.
    both.resize(500, 400);
    both.show();
    QTest::mouseClick(both.button(), Qt::LeftButton);
    // Both lambdas count into the same variable, so 1 also shows that merely building actionOnly
    // did not run its action.
    EXPECT_EQ(calls, 1);
}

TEST(EmptyStateView, ColumnIsAtMost280WideCentredAndWrapsItsDescription) {
    const QString longText =
        QString("A description long enough to need several lines in the column. ").repeated(4);
    EmptyStateView view("magnifyingglass", "Nothing found", longText);
    view.resize(900, 600);
    view.show();
    // Lets the pending layout work finish; geometry read earlier could still be the unplaced
    // default.
    QApplication::processEvents();

    const QRect column = view.column()->geometry();
    EXPECT_EQ(column.width(), 280);
    // QRect::center() rounds to whole pixels, so two centred rectangles of odd and even size can
    // differ by one.
    EXPECT_NEAR(column.center().x(), view.rect().center().x(), 1);
    EXPECT_NEAR(column.center().y(), view.rect().center().y(), 1);

    auto labels = view.column()->findChildren<QLabel*>();
    QLabel* description = nullptr;
    // The description is found by its exact text. If the view altered the text, say by shortening
    // it, the pointer would stay null and the assertion below would stop the test before it is
    // used.
    for (QLabel* label : labels) {
        if (label->text() == longText)
            description = label;
    }
    ASSERT_NE(description, nullptr);
    EXPECT_LE(description->width(), 280);
    // Taller than two lines of its font, which a label that did not wrap could not be by its text
    // alone.
    EXPECT_GT(description->height(), 2 * description->fontMetrics().height());
    EXPECT_TRUE(description->alignment() & Qt::AlignHCenter);
    // Plain text keeps markup in a description from being interpreted; the characters are shown as
    // typed.
    EXPECT_EQ(description->textFormat(), Qt::PlainText);

    // In a narrow window the column takes the width there is.
    view.resize(200, 600);
    QApplication::processEvents();
    // The width is the smaller of 280 and the window: 280 of 900 above, all of 200 here.
    EXPECT_EQ(view.column()->width(), 200);
}

TEST(PrimaryButtonStyle, FullWidthFiftyHighAccentOrRed) {
    QWidget container;
    auto* layout = new QVBoxLayout(&container);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton("Sign In", &container);
    PrimaryButtonStyle* style = PrimaryButtonStyle::apply(button);
    layout->addWidget(button);
    // The stretch takes the rest of the container's 200 pixels, so the button's height comes from
    // the style and not from spare room.
    layout->addStretch();
    // Set on the container only; the button takes it over by Qt's palette inheritance from parent
    // to child.
    container.setPalette(SystemColors::lightPalette());
    container.resize(320, 200);
    container.show();
    QApplication::processEvents();

    EXPECT_EQ(button->height(), 50);
    EXPECT_EQ(button->width(), 320);
    EXPECT_EQ(style->fillColor(button), AppColors::accent().light());
    EXPECT_TRUE(samePixel(pixelAtCentre(*button), AppColors::accent().light().toRgb()));

    // The flag is changed on the style after it was applied, so the style must look it up at each
    // use and not fix the fill at apply time.
    style->setIsDestructive(true);
    EXPECT_EQ(style->fillColor(button), SystemColors::redFill(Appearance::light));
    button->update();
    EXPECT_TRUE(samePixel(pixelAtCentre(*button), SystemColors::redFill(Appearance::light)));

    // The opacity depends on the state flags alone: enabled and sunken gives 0.8, enabled without
    // sunken gives 1.0.
    EXPECT_EQ(PrimaryButtonStyle::opacity(QStyle::State_Sunken | QStyle::State_Enabled), 0.8);
    EXPECT_EQ(PrimaryButtonStyle::opacity(QStyle::State_Enabled), 1.0);
    // setDown() gives the pressed look without a mouse event, so no click is triggered.
    button->setDown(true);
    const QColor pressed = pixelAtCentre(*button);
    EXPECT_FALSE(
        samePixel(pressed, SystemColors::redFill(Appearance::light))); // dimmed over the window behind
}

TEST(FilterChip, SelectionColoursIconAndAction) {
    int calls = 0;
    FilterChip chip("Favorites", std::nullopt, false, [&] { ++calls; });
    chip.setPalette(SystemColors::lightPalette());
    EXPECT_EQ(chip.title(), "Favorites");
    // 28 is the horizontal padding of a chip without an icon, both sides together.
    EXPECT_EQ(chip.sizeHint().width(), chip.fontMetrics().horizontalAdvance("Favorites") + 28);
    EXPECT_EQ(chip.colors().fill, AppColors::subtleFill(chip.palette()));
    EXPECT_EQ(chip.colors().text, SystemColors::label(chip.palette()));
    EXPECT_EQ(chip.colors().border, AppColors::chipOutline().light());
    chip.setPalette(SystemColors::darkPalette());
    EXPECT_EQ(chip.colors().border, AppColors::chipOutline().dark()); // outlined on dark windows too
    // Back to light, because the selected fill below is compared with the light accent.
    chip.setPalette(SystemColors::lightPalette());

    chip.setSelected(true);
    EXPECT_EQ(chip.colors().fill, AppColors::accent().light());
    EXPECT_EQ(chip.colors().text, QColor(Qt::white));

    // Only growth is checked, so the icon's size and gap may change without breaking this test.
    const int withoutIcon = chip.sizeHint().width();
    chip.setIcon(QString("star"));
    EXPECT_GT(chip.sizeHint().width(), withoutIcon);

    chip.resize(chip.sizeHint());
    chip.show();
    QTest::mouseClick(&chip, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    // The chip was selected before the click, so one that toggled itself would now report false. A
    // click only runs the action, and the owner has to call setSelected().
    EXPECT_TRUE(chip.isSelected()); // the owner decides the selection
}

TEST(PromptTextView, SplitsTextAndPlaceholders) {
    using Piece = PromptTextView::Piece;
    // In a Piece the flag is true for a placeholder, whose string is the name without braces, and
    // false for literal text.
    struct Case {
        QString text;
        QList<Piece> pieces;
    };
    // Names are trimmed at both ends, so "{{ name\t}}" gives "name", but a line break inside one
    // is kept. Neighbouring placeholders have no empty literal between them. Braces with nothing
    // inside, or with a single closing brace inside as in "{{a}b}}", are no placeholder and stay
    // part of one unbroken literal.
    const Case cases[] = {
        {"", {}},
        {"no placeholders", {{false, "no placeholders"}}},
        {"Hi {{ name\t}}!", {{false, "Hi "}, {true, "name"}, {false, "!"}}},
        {"{{a}}{{b}}", {{true, "a"}, {true, "b"}}},
        {"{{}} stays text", {{false, "{{}} stays text"}}},
        {"{{ line\nbreak }}", {{true, "line\nbreak"}}},
        {"{{a}b}}", {{false, "{{a}b}}"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PromptTextView::pieces(c.text), c.pieces) << c.text.toStdString();
}

TEST(PromptTextView, EmptyTextTakesNoHeight) {
    PromptTextView view("");
    // Empty text splits into no pieces, so no widget is made and the layout has nothing to give
    // height to.
    EXPECT_TRUE(view.pieceWidgets().isEmpty());
    EXPECT_EQ(view.layout()->heightForWidth(300), 0);
}

TEST(PromptTextView, LiteralChipLiteralOnOneRowWhenTheyFit) {
    PromptTextView view("Write about {{topic}} today");
    const QList<QWidget*> widgets = view.pieceWidgets();
    ASSERT_EQ(widgets.size(), 3);
    // The chip sits inside the piece's widget and is not that widget itself, hence the search
    // among its children.
    auto* chip = widgets[1]->findChild<VariableChip*>();
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), "{{topic}}");
    // The literals keep their outer spaces. The layout adds no gap, so these spaces are what
    // separates the words from the chip.
    EXPECT_EQ(qobject_cast<QLabel*>(widgets[0])->text(), "Write about ");
    EXPECT_EQ(qobject_cast<QLabel*>(widgets[2])->text(), " today");
    EXPECT_EQ(qobject_cast<QLabel*>(widgets[0])->textFormat(), Qt::PlainText);

    view.resize(800, view.heightForWidth(800));
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(widgets[0]->y(), 0);
    EXPECT_EQ(widgets[1]->y(), 0);
    EXPECT_EQ(widgets[2]->y(), 0);
    // QRect::right() is the last column inside the rectangle, so the next piece starts one further
    // on.
    EXPECT_EQ(widgets[1]->x(), widgets[0]->geometry().right() + 1); // no gap between pieces
    // The widget around the chip is 4 pixels taller than the chip's own hint.
    EXPECT_EQ(widgets[1]->height(), chip->sizeHint().height() + 4);

    // Narrow enough and the last run moves to a row of its own.
    const int narrow = widgets[0]->width() + widgets[1]->width() + 5;
    view.resize(narrow, view.heightForWidth(narrow));
    QApplication::processEvents();
    EXPECT_EQ(widgets[2]->x(), 0);
    // The first row is as tall as the chip's widget, its tallest item, and rows touch, so the
    // second row starts exactly at that height.
    EXPECT_EQ(widgets[2]->y(), widgets[1]->height());
}

TEST(Components, PaletteSwitchRepaintsWithTheOtherVariant) {
    AccentButton button("Go");
    button.setPalette(SystemColors::lightPalette());
    button.resize(button.sizeHint());
    EXPECT_TRUE(samePixel(pixelAtCentre(button), AppColors::accent().light().toRgb()));
    // The dark fill is accentFill(), not the dark variant of accent() used for light above. The
    // same button is painted twice, so a fill cached from the first grab would fail.
    button.setPalette(SystemColors::darkPalette());
    EXPECT_TRUE(samePixel(pixelAtCentre(button), AppColors::accentFill().dark().toRgb()));
}

// The white labels drawn on the accent and on the red read as small text must (4.5:1) in both
// appearances: the sign-in, destructive and empty-state buttons, a chosen filter chip.
TEST(Components, WhiteLabelsOnTheAccentRead) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QPalette palette = SystemColors::palette(appearance);
        // Only used in failure messages, to tell which appearance failed.
        const char* name = appearance == Appearance::dark ? "dark" : "light";

        QWidget container;
        container.setPalette(palette);
        auto* layout = new QVBoxLayout(&container);
        auto* signIn = new QPushButton("Sign In", &container);
        PrimaryButtonStyle::apply(signIn);
        layout->addWidget(signIn);
        container.resize(320, 120);
        container.show();
        QApplication::processEvents();
        // labelContrast() looks at the middle half of the image each way, takes the commonest
        // colour as the fill and the strongest contrast against it as the label. A button painted
        // without its label would score 1 and fail.
        EXPECT_GE(cadrel::test::labelContrast(signIn->grab().toImage()), 4.5) << "primary, " << name;
        // A second apply() on the same button has to replace the plain look with the destructive
        // one.
        PrimaryButtonStyle::apply(signIn, true);
        signIn->update();
        EXPECT_GE(cadrel::test::labelContrast(signIn->grab().toImage()), 4.5) << "destructive, " << name;

        AccentButton action("Create Prompt");
        // This button and the chip below have no parent to inherit from, so each is given the
        // palette directly.
        action.setPalette(palette);
        action.resize(action.sizeHint());
        EXPECT_GE(cadrel::test::labelContrast(action.grab().toImage()), 4.5) << "accent button, " << name;

        // Built already selected, since the white label on the accent belongs to the selected
        // state.
        FilterChip chip("Favorites", std::nullopt, true, [] {});
        chip.setPalette(palette);
        chip.resize(chip.sizeHint());
        EXPECT_GE(cadrel::test::labelContrast(chip.grab().toImage()), 4.5) << "chip, " << name;
    }
}
