#include "theme/BrandLogo.h"
#include "theme/SystemColors.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using cadrel::theme::BrandLogo;

namespace {

// The largest difference of any channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b) {
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

} // namespace

TEST(BrandLogo, FitsTheArtworkWholeInItsSquare) {
    BrandLogo logo(56);
    EXPECT_EQ(logo.size(), QSize(56, 56));
    EXPECT_EQ(logo.accessibleName(), "Cadrel");
    const QRectF art = BrandLogo::artworkRect(56);
    EXPECT_LE(art.width(), 56);
    EXPECT_LE(art.height(), 56);
    EXPECT_DOUBLE_EQ(art.center().x(), 28);
    EXPECT_DOUBLE_EQ(art.center().y(), 28);
    // Drawn in its own colours whatever the palette: the artwork's pixels match in light and dark.
    logo.setPalette(cadrel::theme::SystemColors::lightPalette());
    const QImage inLight = logo.grab().toImage();
    logo.setPalette(cadrel::theme::SystemColors::darkPalette());
    const QImage inDark = logo.grab().toImage();
    for (const QPoint p : {QPoint(28, 28), QPoint(28, 8), QPoint(10, 40), QPoint(45, 45)})
        EXPECT_EQ(inLight.pixel(p), inDark.pixel(p)) << p.x() << "," << p.y();
}

// One mark everywhere: the icon installed in hicolor, the window and tray icon and the logo the
// sign-in screen draws are the same artwork.
TEST(BrandLogo, IsTheInstalledIconAndTheWindowIcon) {
    for (const int size : {16, 48, 256}) {
        const QString path = QStringLiteral(CADREL_BUILD_DIR "/packaging/icons/%1x%1/cadrel.png").arg(size);
        QImage installed;
        ASSERT_TRUE(installed.load(path)) << path.toStdString();
        const QImage drawn = BrandLogo::pixmap(size).toImage();
        ASSERT_EQ(installed.size(), drawn.size());
        EXPECT_LE(largestDifference(installed, drawn), 8) << size;
        EXPECT_EQ(BrandLogo::icon().pixmap(size).toImage(), drawn) << size;
    }
}
