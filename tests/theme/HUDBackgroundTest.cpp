#include "theme/HUDBackground.h"

#include <gtest/gtest.h>

#include <QImage>

using cadrel::theme::HUDBackground;

// The settings change the one backdrop in place; the fill is see-through only where a compositor
// blends the window with what lies behind it.
TEST(HUDBackground, SettingsChangeInPlaceAndOpacityFollowsTheCompositor) {
    HUDBackground background(HUDBackground::Material::hudWindow, HUDBackground::BlendingMode::behindWindow,
                             HUDBackground::State::active);
    EXPECT_EQ(background.fillColor().alpha(), 255);
    background.setTranslucent(true);
    EXPECT_LT(background.fillColor().alpha(), 255);
    background.setBlendingMode(HUDBackground::BlendingMode::withinWindow);
    EXPECT_EQ(background.blendingMode(), HUDBackground::BlendingMode::withinWindow);
    EXPECT_EQ(background.fillColor().alpha(), 255);

    const QColor hud = background.fillColor();
    background.setMaterial(HUDBackground::Material::popover);
    EXPECT_EQ(background.material(), HUDBackground::Material::popover);
    EXPECT_NE(background.fillColor(), hud);
    background.setState(HUDBackground::State::inactive);
    EXPECT_EQ(background.state(), HUDBackground::State::inactive);

    background.resize(100, 60);
    QImage image(100, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    background.render(&image, {}, {}, QWidget::DrawChildren); // the backdrop's own painting only
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);                  // the rounded corner is left clear
    EXPECT_EQ(QColor(image.pixel(50, 30)).rgb(), background.fillColor().rgb());
}
