#include "theme/IndicatorStyle.h"
#include "tests/theme/Contrast.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"

#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace cadrel::theme;
using cadrel::test::contrast;

namespace {

struct Indicator {
    const char* name;
    QStyle::PrimitiveElement element;
    QStyle::State state;
};

const Indicator indicators[] = {
    {"check box", QStyle::PE_IndicatorCheckBox, QStyle::State_Enabled | QStyle::State_Off},
    {"checked check box", QStyle::PE_IndicatorCheckBox, QStyle::State_Enabled | QStyle::State_On},
    {"disabled check box", QStyle::PE_IndicatorCheckBox, QStyle::State_Off},
    {"radio button", QStyle::PE_IndicatorRadioButton, QStyle::State_Enabled | QStyle::State_Off},
    {"selected radio button", QStyle::PE_IndicatorRadioButton, QStyle::State_Enabled | QStyle::State_On},
};

// The indicator as the style draws it on the window's background.
QImage render(const QStyle& style, const Indicator& indicator, const QPalette& palette) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(palette.color(QPalette::Window));
    QStyleOptionButton option;
    option.rect = image.rect();
    option.state = indicator.state;
    option.palette = palette;
    if (!(indicator.state & QStyle::State_Enabled))
        option.palette.setCurrentColorGroup(QPalette::Disabled);
    QPainter painter(&image);
    style.drawPrimitive(indicator.element, &option, &painter);
    return image;
}

double strongestContrast(const QImage& image, const QColor& background) {
    double strongest = 1.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, contrast(image.pixelColor(x, y), background));
    return strongest;
}

std::unique_ptr<QStyle> desktopStyle() {
    return std::unique_ptr<QStyle>(QStyleFactory::create(QStringLiteral("fusion")));
}

} // namespace

// The border the dark indicators are drawn with stands clear of the window, as a control's edge
// must (3:1), and stays quieter than text.
TEST(IndicatorStyle, DarkBorderStandsClearOfTheWindow) {
    const QPalette dark = SystemColors::darkPalette();
    const QColor window = dark.color(QPalette::Window);
    const double border = contrast(SystemColors::controlBorder(dark), window);
    EXPECT_GE(border, 3.0);
    EXPECT_LT(border, contrast(dark.color(QPalette::WindowText), window));
}

TEST(IndicatorStyle, DarkIndicatorsAreVisibleOnTheWindow) {
    IndicatorStyle style(desktopStyle().release());
    const QPalette dark = SystemColors::darkPalette();
    for (const Indicator& indicator : indicators) {
        SCOPED_TRACE(indicator.name);
        const bool enabled = indicator.state & QStyle::State_Enabled;
        EXPECT_GE(strongestContrast(render(style, indicator, dark), dark.color(QPalette::Window)),
                  enabled ? 3.0 : 1.5);
    }
}

TEST(IndicatorStyle, LightIndicatorsAreTheDesktopStylesOwn) {
    IndicatorStyle style(desktopStyle().release());
    const std::unique_ptr<QStyle> plain = desktopStyle();
    const QPalette light = SystemColors::lightPalette();
    for (const Indicator& indicator : indicators) {
        SCOPED_TRACE(indicator.name);
        EXPECT_EQ(render(style, indicator, light), render(*plain, indicator, light));
    }
}

// A field made while the window was light keeps a clear button that shows once it goes dark (the
// field asks for the icon only when it is made).
TEST(IndicatorStyle, ClearButtonFollowsTheFieldIntoDarkAppearance) {
    IndicatorStyle style(desktopStyle().release());
    // As the application sets its icon theme for each appearance.
    SymbolImage::useIconTheme(false);
    QLineEdit field;
    field.setStyle(&style);
    field.setPalette(SystemColors::lightPalette());
    field.setClearButtonEnabled(true);
    auto* clear = field.findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
    ASSERT_NE(clear, nullptr);
    // The icon as the field shows it, on the field's background.
    const auto shown = [&] {
        const QColor base = field.palette().color(QPalette::Base);
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(base);
        QPainter(&image).drawPixmap(0, 0, clear->icon().pixmap(16));
        return strongestContrast(image, base);
    };
    EXPECT_GE(shown(), 3.0);
    SymbolImage::useIconTheme(true);
    field.setPalette(SystemColors::darkPalette());
    EXPECT_GE(shown(), 3.0);
    SymbolImage::useIconTheme(false);
}

// A menu bar too narrow for its menus shows its overflow button with the desktop style's icon,
// though the icon is made only once it is drawn.
TEST(IndicatorStyle, ANarrowMenuBarsOverflowButtonShowsTheDesktopStylesIcon) {
    IndicatorStyle style(desktopStyle().release());
    const auto reference = desktopStyle();
    for (const auto which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon icon = style.standardIcon(which);
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32),
                  reference->standardIcon(which).pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32));
    }

    QMenuBar bar;
    bar.setStyle(&style);
    for (const char* title : {"File", "Edit", "View", "Prompt", "Window", "Help"})
        bar.addMenu(QString::fromLatin1(title))->addAction(QStringLiteral("Item"));
    bar.resize(90, bar.sizeHint().height());
    bar.show();
    auto* overflow = bar.findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    ASSERT_NE(overflow, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return overflow->isVisible(); }, 10000));
    const QImage shown = overflow->grab().toImage();
    EXPECT_GT(cadrel::test::colourCounts(shown, shown.rect()).size(), 1) << "the button shows no icon";
}
